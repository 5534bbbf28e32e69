#include "script/components.h"

#include "engine/objects/component_registry.h"
#include "engine/ui/ui.h"
#include "script/auto_adjust_all_screen.h"
#include "script/delay_time_remove.h"
#include "script/long_press_event_trigger.h"
#include "script/lua_behaviour.h"
#include "script/lua_looper_component.h"

namespace script {

void RegisterComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::RegisterUiComponents();
  using engine::ComponentRegistry;
  using nlohmann::json;
  ComponentRegistry::Register<LuaBehaviour>("LuaBehaviour");
  ComponentRegistry::Register<DelayTimeRemove>("DelayTimeRemove");
  ComponentRegistry::Register<LuaLooperComponent>("LuaLooper");
  ComponentRegistry::Register<AutoAdjustAllScreen>(
      "AutoAdjustAllScreen", [](const AutoAdjustAllScreen& a, json& j) { j["Align"] = static_cast<int>(a.Align); },
      [](AutoAdjustAllScreen& a, const json& j) {
        if (j.contains("Align") && j["Align"].is_number_integer())
          a.Align = static_cast<AllScreenAlignment>(j["Align"].get<int>());
      });
  ComponentRegistry::Register<LongPressEventTrigger>(
      "LongPressEventTrigger",
      [](const LongPressEventTrigger& t, json& j) {
        j["TimeInterval"] = t.TimeInterval;
        j["TimeDelay"] = t.TimeDelay;
        j["IsRepeat"] = t.IsRepeat;
      },
      [](LongPressEventTrigger& t, const json& j) {
        if (j.contains("TimeInterval") && j["TimeInterval"].is_number()) t.TimeInterval = j["TimeInterval"].get<float>();
        if (j.contains("TimeDelay") && j["TimeDelay"].is_number()) t.TimeDelay = j["TimeDelay"].get<float>();
        if (j.contains("IsRepeat") && j["IsRepeat"].is_boolean()) t.IsRepeat = j["IsRepeat"].get<bool>();
      });
}

}  // namespace script
