#include "ui/interaction/event_forward.h"

#include "script/delay_lua_fun.h"

namespace ui {

void EventForward::OnPointerClick(engine::PointerEventData& e) {
  engine::GameObject* target = Target.get();
  if (!target || script::DelayLuaFun::IsInCountDown()) return;
  const bool handled = engine::ExecuteEvents::Execute<engine::IPointerClickHandler>(
      target, [&e](engine::IPointerClickHandler& h) { h.OnPointerClick(e); });
  // The handler may have replaced or cleared the action: run what is there now.
  if (handled && SuccessAction) {
    const std::function<void()> action = SuccessAction;
    action();
  }
}

}  // namespace ui
