#include "ui/interaction/event_forward.h"

#include "engine/ui/selectables.h"
#include "script/delay_lua_fun.h"

namespace ui {

void EventForward::OnPointerClick(engine::PointerEventData& e) {
  engine::GameObject* target = Target.get();
  if (!target || forwarding_ || script::DelayLuaFun::IsInCountDown()) return;
  // The target's handlers may destroy this forwarder: the guard is let go
  // only while it is there.
  const engine::Ref<EventForward> self(this);
  forwarding_ = true;
  // A control that cannot be used just now (not interactable, or held by a
  // canvas group) lets the click go by: it is no handled click.
  bool handled = false;
  engine::ExecuteEvents::Execute<engine::IPointerClickHandler>(target, [&e, &handled](engine::IPointerClickHandler& h) {
    const auto* control = dynamic_cast<const engine::Selectable*>(&h);
    if (!control || control->IsInteractable()) handled = true;
    h.OnPointerClick(e);
  });
  if (!self) return;
  forwarding_ = false;
  // The handler may have replaced or cleared the action: run what is there now.
  if (handled && SuccessAction) {
    const std::function<void()> action = SuccessAction;
    action();
  }
}

}  // namespace ui
