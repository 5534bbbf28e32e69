/*
 * Registers the engine's UI components and then the script layer's own under their string names,
 * at most once per world however often it is called.
 */
#include "script/components.h"

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/ui/ui.h"
#include "script/auto_adjust_all_screen.h"
#include "script/delay_time_remove.h"
#include "script/long_press_event_trigger.h"
#include "script/lua_behaviour.h"
#include "script/lua_looper_component.h"

namespace script {

void RegisterComponents() {
  static engine::OncePerWorld once;
  if (!once.First()) return;
  engine::RegisterUiComponents();
  using engine::ComponentRegistry;
  ComponentRegistry::Register<LuaBehaviour>("LuaBehaviour");
  ComponentRegistry::Register<DelayTimeRemove>("DelayTimeRemove");
  ComponentRegistry::Register<LuaLooperComponent>("LuaLooper");
  // The lambda hands over the property name with a reference to the member, so the string must
  // stay the same as the one templates use.
  ComponentRegistry::Register<AutoAdjustAllScreen>("AutoAdjustAllScreen", [](auto& f, auto& a) { f("Align", a.Align); });
  ComponentRegistry::Register<LongPressEventTrigger>("LongPressEventTrigger", [](auto& f, auto& t) {
    f("TimeInterval", t.TimeInterval);
    f("TimeDelay", t.TimeDelay);
    f("IsRepeat", t.IsRepeat);
  });
}

}  // namespace script
