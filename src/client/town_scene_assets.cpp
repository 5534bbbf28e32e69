/*
 * Turns three path strings read from scene JSON into transforms and stores them on the town
 * controller that sits on the same object. Registration supplies the JSON reader and writer, and
 * Awake does the lookup once the paths are filled in.
 */
#include "client/town_scene_assets.h"

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/debug.h"
#include "engine/gameobject.h"
#include "engine/transform.h"
#include "scenes/social/game_town_scene_control.h"

namespace client {

void TownSceneAssets::Awake() {
  auto* town = gameObject()->GetComponent<scenes::GameTownSceneControl>();
  if (!town) {
    engine::Debug::LogError("TownSceneAssets: no GameTownSceneControl on " + gameObject()->name());
    return;
  }
  // An empty path gives null silently; a path that matches nothing gives null too, but is logged,
  // and the remaining roots are still looked up.
  const auto root = [this](const std::string& path) -> engine::Transform* {
    if (path.empty()) return nullptr;
    engine::Transform* t = transform()->Find(path);
    if (!t) engine::Debug::LogError("TownSceneAssets: no object '" + path + "' below " + gameObject()->name());
    return t;
  };
  // Assigned even when the lookup gave null, so a root set earlier is overwritten.
  town->m_OwnHeroRoot = engine::Ref<engine::Transform>(root(ownHeroRoot));
  town->m_OtherHeroRoot = engine::Ref<engine::Transform>(root(otherHeroRoot));
  town->m_SceneObjsRoot = engine::Ref<engine::Transform>(root(sceneObjsRoot));
}

void InstallTownSceneAssets() {
  // A function-local static is initialised once, so repeated calls register nothing again.
  static const bool once = [] {
    using nlohmann::json;
    engine::ComponentRegistry::Register<scenes::GameTownSceneControl>("GameTownSceneControl");
    engine::ComponentRegistry::Register<TownSceneAssets>(
        "TownSceneAssets",
        [](const TownSceneAssets& a, json& j) {
          j["m_OwnHeroRoot"] = a.ownHeroRoot;
          j["m_OtherHeroRoot"] = a.otherHeroRoot;
          j["m_SceneObjsRoot"] = a.sceneObjsRoot;
        },
        [](TownSceneAssets& a, const json& j) {
          const auto text = [&j](const char* key, std::string& out) {
            // A missing key or non-string value leaves the field unchanged: with "m_OwnHeroRoot":
            // 5, a new component keeps an empty path and gets a null root.
            if (auto it = j.find(key); it != j.end() && it->is_string()) out = it->get<std::string>();
          };
          text("m_OwnHeroRoot", a.ownHeroRoot);
          text("m_OtherHeroRoot", a.otherHeroRoot);
          text("m_SceneObjsRoot", a.sceneObjsRoot);
        });
    return true;
  }();
  (void)once;
}

}  // namespace client
