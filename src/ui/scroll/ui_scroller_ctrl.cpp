/*
 * Turns arrow clicks into clamped, tweened moves of the content, and scrollbar changes into
 * showing or hiding the arrows. Start hooks up both paths: a click calls MoveContent with its
 * button's direction number, a scrollbar's new value calls the handler of its axis. The listeners
 * hold a Ref to the controller and test it first, so an event that comes after the controller is
 * gone does nothing.
 */
#include "ui/scroll/ui_scroller_ctrl.h"

#include <algorithm>

#include "engine/objects/transform.h"
#include "ui/tween/ui_tween_local_position.h"

namespace ui {

using engine::Vector3;

void UI_ScrollerCtrl::Start() {
  engine::ScrollRect* sr = gameObject()->GetComponent<engine::ScrollRect>();
  if (!sr || !obj_Content.get(this)) return;
  scrollbar_H = engine::Ref<engine::Scrollbar>(sr->horizontalScrollbar());
  scrollbar_V = engine::Ref<engine::Scrollbar>(sr->verticalScrollbar());
  const engine::Ref<UI_ScrollerCtrl> self(this);
  // A handle that nearly fills its bar leaves next to nothing to scroll, so that axis gets no
  // listener. The size is read once, here; a later change in content size does not add one.
  if (engine::Scrollbar* h = scrollbar_H.get(); h && h->size() < 0.98f)
    h->onValueChanged.AddListener([self](float v) {
      if (self) self->OnHorizontalScroll(v);
    });
  if (engine::Scrollbar* v = scrollbar_V.get(); v && v->size() < 0.99f)
    v->onValueChanged.AddListener([self](float value) {
      if (self) self->OnVerticalScroll(value);
    });
  const struct {
    engine::Button* button;
    int direction;
  } arrows[] = {{button_L.get(this), 1}, {button_R.get(this), 2}, {button_U.get(this), 3}, {button_D.get(this), 4}};
  for (const auto& a : arrows) {
    if (!a.button) continue;
    const int d = a.direction;
    a.button->onClick.AddListener([self, d] {
      if (self) self->MoveContent(d);
    });
  }
}

void UI_ScrollerCtrl::MoveContent(int direction) {
  if (direction < 1 || direction > 4) return;
  engine::Transform* content = obj_Content.get(this);
  if (!content) return;
  const Vector3 p = content->localPosition();
  Vector3 to = p;
  // The content moves against its arrow: left adds move_offset to x, which brings what lies to the
  // left into view.
  switch (direction) {
    case 1: to.x += move_offset; break;
    case 2: to.x -= move_offset; break;
    case 3: to.y -= move_offset; break;
    case 4: to.y += move_offset; break;
  }
  // The move ends within the range the view can scroll: never past an end
  // of the content.
  engine::ScrollRect* sr = gameObject()->GetComponent<engine::ScrollRect>();
  engine::RectTransform* view = sr ? sr->viewport() : nullptr;
  auto* ct = dynamic_cast<engine::RectTransform*>(content);
  if (view && ct) {
    const engine::Rect v = view->rect();
    const engine::Rect c = ct->rect();
    const engine::Vector2 scale(ct->localScale());
    // Content 1000 wide in a view 400 wide hides 600. Content smaller than the view hides 0, which
    // also keeps the clamp's lower bound from passing its upper one.
    const float hiddenX = std::max(c.width * scale.x - v.width, 0.0f);
    const float hiddenY = std::max(c.height * scale.y - v.height, 0.0f);
    // Where the content's left and top edges may stand, in the view's space.
    const Vector3 here = view->InverseTransformPoint(ct->TransformPoint(Vector3(c.x, c.yMax(), 0.0f)));
    const float dx = to.x - p.x, dy = to.y - p.y;
    const float left = here.x + dx, top = here.y + dy;
    // With v.x at 0 and 600 hidden, a left edge at -500 sent to -700 is held at -600, so the
    // content moves by 100 instead of 200.
    const float clampedLeft = std::clamp(left, v.x - hiddenX, v.x);
    const float clampedTop = std::clamp(top, v.yMax(), v.yMax() + hiddenY);
    if (direction <= 2) to.x = p.x + dx + (clampedLeft - left);
    else to.y = p.y + dy + (clampedTop - top);
  }
  // The content's local-position tween restarts from where the content stands.
  UiTweenLocalPosition::Begin(content->gameObject(), p, to, 0.5f, 0.0f);
}

void UI_ScrollerCtrl::OnHorizontalScroll(float value) {
  if (engine::Button* r = button_R.get(this)) r->gameObject()->SetActive(value < 1.0f);
  if (engine::Button* l = button_L.get(this)) l->gameObject()->SetActive(value > 0.0f);
}

void UI_ScrollerCtrl::OnVerticalScroll(float value) {
  if (engine::Button* u = button_U.get(this)) u->gameObject()->SetActive(value < 1.0f);
  if (engine::Button* d = button_D.get(this)) d->gameObject()->SetActive(value > 0.0f);
}


}  // namespace ui
