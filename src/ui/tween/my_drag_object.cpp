#include "ui/tween/my_drag_object.h"

#include "engine/objects/transform.h"
#include "lua/bind.h"
#include "ui/tween/ui_root_access.h"

namespace ui {

namespace {
lua::Owned<engine::Vector3> Boxed(const engine::Vector3& v) { return {new engine::Vector3(v)}; }
}  // namespace

engine::Transform* MyDragObject::Cached() {
  if (!cached_) cached_ = engine::Ref<engine::Transform>(transform());
  return cached_.get();
}

bool MyDragObject::OtherFinger(const engine::PointerEventData& e) const {
  return dragging_ && e.pointerId != dragPointer_;
}

void MyDragObject::OnBeginDrag(engine::PointerEventData& e) {
  // A second finger on the card while one drags it begins nothing: its
  // begin would take the card's place mid-drag for the way home.
  if (OtherFinger(e)) return;
  startPos_ = transform()->localPosition();
  dragging_ = true;
  dragPointer_ = e.pointerId;
  if (StartDragFunc.IsAlive()) StartDragFunc.Invoke<void>(StartFuncParam1);
}

void MyDragObject::OnDrag(engine::PointerEventData& e) {
  if (OtherFinger(e)) return;
  engine::Transform* t = Cached();
  if (DragUpFunc.IsAlive()) {
    const float ws = UiRootAccess::WidthScale(), hs = UiRootAccess::HeightScale();
    const engine::Vector3 by(ws != 0.0f ? e.delta.x / ws : 0.0f, hs != 0.0f ? e.delta.y / hs : 0.0f, 0.0f);
    t->SetLocalPosition(t->localPosition() + by);
    currPos = t->localPosition();
  }
  // The object keeps the height the pointer gave it: nothing pins it.
  if (DistanceFunc.IsAlive()) currPos = t->localPosition();
}

void MyDragObject::OnPointerUp(engine::PointerEventData& e) {
  // A second finger lifted from the card while one drags it drops nothing:
  // the drop belongs to the finger the drag began with.
  if (OtherFinger(e)) return;
  if (MouseUpFunc.IsAlive() && !isTrigger) {
    MouseUpFunc.Invoke<void>(MouseUpParam);
    isTrigger = true;
  }
}

void MyDragObject::OnEndDrag(engine::PointerEventData& e) {
  if (OtherFinger(e)) return;
  engine::Ref<MyDragObject> self(this);
  dragging_ = false;
  if (DestroyFunc.IsAlive() && !isTrigger) {
    DestroyFunc.Invoke<void>(DestroyFuncParam1, DestroyFuncParam2);
    if (!self) return;
    isTrigger = true;
  }
  if (DragUpFunc.IsAlive()) {
    DragUpFunc.Invoke<void>(Boxed(currPos));
    if (!self) return;
    if (DragUpFunc.IsAlive()) transform()->SetLocalPosition(startPos_);
  }
  if (DistanceFunc.IsAlive()) {
    DistanceFunc.Invoke<void>(Boxed(currPos), DistanceFuncParam1, DistanceFuncParam2);
    if (!self) return;
    if (DistanceFunc.IsAlive()) transform()->SetLocalPosition(startPos_);
  }
}

void MyDragObject::OnDisable() {
  if (!dragging_) return;
  dragging_ = false;
  // Only a drag that moved the object puts it back, as its end would.
  if (DragUpFunc.IsAlive() || DistanceFunc.IsAlive()) transform()->SetLocalPosition(startPos_);
}

}  // namespace ui
