#include "ui/text/re_scroll_rect.h"

#include "engine/core/resets.h"
#include "engine/ui/ui_fields.h"

namespace ui {

namespace {
// The base has run; a target may destroy the view, which ends the report.
template <class Plain, class WithParam>
void Report(ReScrollRect* self, Plain& plain, WithParam& withParam, engine::PointerEventData& e) {
  const engine::Ref<ReScrollRect> keep(self);
  plain.Invoke();
  if (keep) withParam.Invoke(e);
}
}  // namespace

void ReScrollRect::OnBeginDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnBeginDrag(e);
  endTold_ = false;
  dragAt_ = engine::PointerEventData();
  dragAt_.pointerId = e.pointerId;
  dragAt_.button = e.button;
  dragAt_.pressPosition = e.pressPosition;
  dragAt_.position = e.position;
  dragAt_.dragging = true;
  Report(this, OnPointerDown, OnPointerDownWithParam, e);
}

void ReScrollRect::OnDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnDrag(e);
  dragAt_.position = e.position;
  Report(this, OnPointerDrag, OnPointerDragWithParam, e);
}

void ReScrollRect::OnEndDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnEndDrag(e);
  if (endTold_) {
    endTold_ = false;
    return;
  }
  dragAt_.position = e.position;
  Report(this, OnPointerUp, OnPointerUpWithParam, e);
}

void ReScrollRect::OnPointerExit(engine::PointerEventData& e) { Report(this, OnExit, OnExitWithParam, e); }

void ReScrollRect::OnDisable() {
  const bool dragging = isDragging();
  engine::ScrollRect::OnDisable();
  if (!dragging) return;
  endTold_ = true;
  engine::PointerEventData end = dragAt_;
  end.canceled = true;
  Report(this, OnPointerUp, OnPointerUpWithParam, end);
}

void ReScrollRect::Register() {
  static engine::OncePerWorld once;
  once([] {
    // The fields are the scroll view's own.
    engine::ComponentRegistry::Register<ReScrollRect>("ReScrollRect",
                                                      [](auto& f, auto& c) { engine::ScrollRectFields(f, c); });
  });
}

}  // namespace ui
