#include "ui/scroll/scroll_view_layout.h"

#include <algorithm>
#include <limits>

#include "lua/stack.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace ui {

using engine::Vector3;

namespace {
// The longest frame a snap step is judged by, in seconds (a frame at 10 per second).
constexpr float kLongestSnapFrame = 0.1f;
}  // namespace

engine::RectTransform* ScrollViewLayout::Content() const {
  engine::ScrollRect* sr = scroll.get(this);
  return sr ? sr->content() : nullptr;
}

engine::GameObject* ScrollViewLayout::MakeItem(engine::GameObject* source, bool first) {
  if (!source) return nullptr;
  engine::GameObject* go = engine::Object::Instantiate(source);
  if (!go) return nullptr;
  go->transform()->SetPositionAndRotation(Vector3(0.0f), engine::kIdentity);
  go->transform()->SetParent(LayoutParent.get(this), true);
  if (first) go->transform()->SetAsFirstSibling();
  go->transform()->SetLocalScale(engine::vec::one);
  if (!first) go->transform()->SetAsLastSibling();
  go->transform()->SetLocalPosition(Vector3(0.0f));
  return go;
}

void ScrollViewLayout::Create(const lua::LuaFunction& onCreated) {
  engine::GameObject* go = MakeItem(itemPrefab.get(this) ? itemPrefab.get(this)->gameObject() : nullptr, false);
  if (go && onCreated.IsAlive()) onCreated.Invoke(go);
}

void ScrollViewLayout::CreateWithGameobject(engine::GameObject* source, const lua::LuaFunction& onCreated) {
  engine::GameObject* go = MakeItem(source, true);
  if (!go) return;
  if (onCreated.IsAlive()) onCreated.Invoke(go);
  StartRoutine(Reposition());
}

engine::Routine ScrollViewLayout::Reposition() {
  co_await engine::WaitForSeconds{0.05f};
  if (engine::ScrollRect* sr = scroll.get(this)) sr->set_verticalNormalizedPosition(1.0f);
  LerpToIndex(lerpTargetIndex);
}

void ScrollViewLayout::LerpToIndex(std::int32_t index) {
  engine::RectTransform* ct = Content();
  engine::Transform* anchor = anchorObject.get(this);
  // Refused before anything moves or is stored.
  if (!ct || !anchor || index < 0 || index >= ct->childCount()) return;
  lerpTargetIndex = index;
  Vector3 d = anchor->position() - ct->GetChild(index)->position();
  // Only the layout's own axes move.
  if (lerpType == LerpType::Horizontal) d.y = 0.0f;
  else if (lerpType == LerpType::Vertical) d.x = 0.0f;
  Vector3 p = ct->position() + d;
  p.z = 0.0f;
  // The item stays on the mark: a glide the finger left ends here, or it
  // would carry the content on from the item and the pull would bring
  // whatever item it came to onto the mark.
  if (engine::ScrollRect* sr = scroll.get(this)) sr->StopMovement();
  ct->SetPosition(p);
  ForgetPull();
}

std::int32_t ScrollViewLayout::Nearest(Vector3& offset) const {
  offset = Vector3(0.0f);
  engine::RectTransform* ct = Content();
  engine::Transform* anchor = anchorObject.get(this);
  if (!ct || ct->childCount() == 0 || !anchor) return -1;
  float best = std::numeric_limits<float>::infinity();
  std::int32_t index = -1;
  const Vector3 a = anchor->position();
  for (int i = 0; i < ct->childCount(); ++i) {
    const Vector3 d = a - ct->GetChild(i)->position();
    const float len = glm::length(d);
    if (len < best) {
      best = len;
      index = i;
      offset = d;
    }
  }
  return index;
}

std::int32_t ScrollViewLayout::getClosestIndex() const {
  Vector3 d;
  return Nearest(d);
}

void ScrollViewLayout::OnBeginDrag(engine::PointerEventData&) {
  isDragging_ = true;
  isSettling_ = false;
  ForgetPull();
  if (startDragFunc.IsAlive()) startDragFunc.Invoke();
}

void ScrollViewLayout::OnDrag(engine::PointerEventData&) {
  if (onDraggingFunc.IsAlive()) onDraggingFunc.Invoke();
}

void ScrollViewLayout::OnEndDrag(engine::PointerEventData&) {
  isDragging_ = false;
  isSettling_ = true;
  ForgetPull();
}

void ScrollViewLayout::OnDisable() {
  ForgetPull();
  if (!isDragging_) return;
  isDragging_ = false;
  isSettling_ = true;
}

void ScrollViewLayout::Start() {
  engine::RectTransform* ct = Content();
  contentPos_ = lastContentPos_ = ct ? ct->position() : Vector3(0.0f);
  isDragging_ = false;
  isSettling_ = true;
  ForgetPull();
  if (engine::ScrollRect* sr = scroll.get(this)) sr->set_verticalNormalizedPosition(1.0f);
}

bool ScrollViewLayout::PullHeld(const Vector3& at) const {
  if (!pulled_) return false;
  const Vector3 step = pulledTo_ - pulledFrom_;
  const float moved = glm::dot(step, step);
  if (!(moved > 0.0f)) return false;
  // Nothing but the view moves the content between two steps of a pull:
  // the part of the step it took back, along the step.
  const float back = -glm::dot(at - pulledTo_, step);
  return back > 0.5f * moved;
}

void ScrollViewLayout::LateUpdate() {
  if (!CanLerp) return;
  engine::RectTransform* ct = Content();
  if (!ct) return;
  // A frame that passed no time at all (the clock read the same tick twice)
  // moves no glide: the content standing still in it says nothing of its
  // speed, and a snap step taken on it would switch the scroll view's
  // inertia off and end the flick where it stood. The motion is measured
  // over the next frame that passes time, from where it stood before this.
  if (!(engine::Time::unscaledDeltaTime() > 0.0f)) return;
  contentPos_ = ct->position();
  contentDelta_ = contentPos_ - lastContentPos_;
  if (!isDragging_ && isSettling_) {
    Vector3 d;
    anchorIndex = Nearest(d);
    if (glm::length(contentDelta_) < 0.5f) LerpToAnchor(d);
  }
  lastContentPos_ = contentPos_;
}

void ScrollViewLayout::LerpToAnchor(Vector3 offset) {
  if (lerpType == LerpType::Horizontal) offset.y = 0.0f;
  else if (lerpType == LerpType::Vertical) offset.x = 0.0f;
  engine::RectTransform* ct = Content();
  engine::ScrollRect* sr = scroll.get(this);
  if (!ct) return;
  // One step covers the same share of the way whatever the frame's length;
  // only the speed it reports, which tells when the pull has settled, grows
  // as the frame shortens. A longer frame than kLongestSnapFrame (a load's
  // hitch) is taken as one of that length, so that it does not report a
  // pull still well off its mark as settled and leave the item there.
  const float dt = std::min(engine::Time::deltaTime(), kLongestSnapFrame);
  // A frame of no scaled time (the game paused by its time scale) moves
  // nothing, and its speed of 0 says nothing of the pull: it is not settled,
  // and the list does not coast on its own unscaled clock meanwhile.
  if (!(dt > 0.0f)) {
    if (sr) sr->inertia = false;
    return;
  }
  const Vector3 p = ct->position();
  // A mark the nearest item cannot reach (no room past it at an end of the
  // content): the view holds the content at its end against the pull, which
  // would keep it there (an elastic view: past it) for good, never settle
  // and leave the view without its glide. The pull ends where the view holds
  // it, as a settled one does, and the view brings the content onto its end.
  heldSteps_ = PullHeld(p) ? heldSteps_ + 1 : 0;
  const bool held = heldSteps_ >= 2;
  Vector3 velocity(0.0f);
  if (!held) {
    const Vector3 to = engine::SmoothDamp(p, p + offset, velocity, dt * 2.0f, dt);
    ct->SetPosition(to);
    pulledFrom_ = p;
    pulledTo_ = to;
    pulled_ = true;
  }
  if (held || glm::length(velocity) < 0.5f) {
    ForgetPull();
    if (sr) sr->inertia = true;
    isSettling_ = false;
    if (refreshFunc.IsAlive()) refreshFunc.Invoke();
  } else if (sr) {
    sr->inertia = false;
  }
}

}  // namespace ui
