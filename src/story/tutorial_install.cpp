#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "script/lua_manager.h"
#include "story/install.h"
#include "story/lua_bindings_tutorial.h"
#include "story/tutorial_look_at.h"
#include "story/tutorial_nav.h"

namespace story {

void InstallTutorial() {
  static const bool once = [] {
    engine::ComponentRegistry::Register<TutorialNav>(
        "TutorialNav",
        [](const TutorialNav& n, nlohmann::json& j) {
          j["Distance"] = n.Distance;
          j["ArrowHeight"] = n.ArrowHeight;
        },
        [](TutorialNav& n, const nlohmann::json& j) {
          if (auto it = j.find("Distance"); it != j.end() && it->is_number()) n.Distance = it->get<float>();
          if (auto it = j.find("ArrowHeight"); it != j.end() && it->is_number()) n.ArrowHeight = it->get<float>();
        });
    engine::ComponentRegistry::Register<TutorialLookAt>("TutorialLookAt");
    script::LuaManager::AddBinder(&BindTutorial);
    return true;
  }();
  (void)once;
}

}  // namespace story
