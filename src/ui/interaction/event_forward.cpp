#include "ui/interaction/event_forward.h"

#include "engine/ui/selectables.h"
#include "script/delay_lua_fun.h"

namespace ui {

void EventForward::OnPointerClick(engine::PointerEventData& e) {
  // A click dropped here is taken by nobody: a forwarder that handed it to
  // this one must not count it as handled.
  tookLast_ = false;
  engine::GameObject* target = Target.get();
  if (!target || forwarding_ || script::DelayLuaFun::IsInCountDown()) return;
  // The target's handlers may destroy this forwarder: the guard is let go
  // only while it is there.
  const engine::Ref<EventForward> self(this);
  forwarding_ = true;
  // A control that cannot be used just now (not interactable, or held by a
  // canvas group) lets the click go by: it is no handled click. Nor is a
  // click of another mouse button than the primary one, which the controls
  // take no notice of. Nor is a click on a button or toggle going at the
  // frame's end (an earlier click of the frame took it away), which takes
  // no more clicks.
  const bool primary = e.button == engine::InputButton::Left;
  const engine::Ref<engine::GameObject> to(target);
  bool handled = false;
  engine::ExecuteEvents::Execute<engine::IPointerClickHandler>(target, [&e, &handled, primary, &to](engine::IPointerClickHandler& h) {
    // A forwarder there handles the click as far as what it hands it to
    // does: one that dropped it (the click came back to it while it handed
    // it on, or it had nowhere to send it) did not take it.
    if (auto* next = dynamic_cast<EventForward*>(&h)) {
      const engine::Ref<EventForward> held(next);
      h.OnPointerClick(e);
      if (held && held->tookLast_) handled = true;
      return;
    }
    const auto* control = dynamic_cast<const engine::Selectable*>(&h);
    const bool turnedDown = (dynamic_cast<const engine::Button*>(&h) || dynamic_cast<const engine::Toggle*>(&h)) &&
                            (!to || to->goingAway());
    if (!control || (primary && control->IsInteractable() && !turnedDown)) handled = true;
    h.OnPointerClick(e);
  });
  if (!self) return;
  forwarding_ = false;
  tookLast_ = handled;
  // The handler may have replaced or cleared the action: run what is there now.
  if (handled && SuccessAction) {
    const std::function<void()> action = SuccessAction;
    action();
  }
}

}  // namespace ui
