#include "scenes/social/install_effects.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "effects/install.h"
#include "engine/objects/component_registry.h"
#include "scenes/social/game_town_shader_control.h"
#include "scenes/social/hp_bar_follow.h"
#include "scenes/social/lua_bindings_effects.h"
#include "scenes/social/town_shader_lookup.h"
#include "script/lua_manager.h"

namespace scenes {

namespace {

using engine::ComponentRegistry;
using nlohmann::json;

template <int N, class V>
void Arr(const json& j, const char* key, V& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != N) return;
  for (int i = 0; i < N; ++i)
    if ((*it)[i].is_number()) out[i] = (*it)[i].template get<float>();
}

template <int N, class V>
json ArrOf(const V& v) {
  json a = json::array();
  for (int i = 0; i < N; ++i) a.push_back(v[i]);
  return a;
}

void RegisterKinds() {
  ComponentRegistry::Register<GameTownShaderControl>(
      "GameTownShaderControl",
      [](const GameTownShaderControl& c, json& j) {
        if (c.hologramMat) {
          j["hologramMat"] = c.hologramMat->name();
          j["hologramShader"] = c.hologramMat->shaderName();
        }
      },
      [](GameTownShaderControl& c, const json& j) {
        auto it = j.find("hologramMat");
        if (it == j.end() || !it->is_string()) return;
        c.hologramMat = std::make_shared<engine::Material>(it->get<std::string>(),
                                                           j.value("hologramShader", std::string("Standard")));
      });
  ComponentRegistry::Register<HpBarFollow3DGameObject>(
      "HpBarFollow3DGameObject", [](const HpBarFollow3DGameObject& h, json& j) { j["m_Offset"] = ArrOf<3>(h.offset()); },
      [](HpBarFollow3DGameObject& h, const json& j) {
        engine::Vector3 v = h.offset();
        Arr<3>(j, "m_Offset", v);
        h.SetTransformOffset(v);
      });
  ComponentRegistry::Register<HighLightHelper>("HighLightHelper");
}

}  // namespace

void InstallSceneEffects() {
  static const bool once = [] {
    RegisterKinds();
    script::LuaManager::AddBinder(&BindSceneEffects);
    return true;
  }();
  (void)once;
  // The underwater fog the scenes carry.
  effects::InstallEffects();
  InstallTownShaderLookup();
}

}  // namespace scenes
