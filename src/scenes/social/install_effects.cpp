#include "scenes/social/install_effects.h"

#include <memory>
#include <string>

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

// The hologram material named in scene data with its shader under
// "hologramShader" ("Standard" when absent); a name always makes a new one.
template <class M>
struct HologramField {
  static constexpr bool kFieldAdapter = true;
  M& m;
  void Save(engine::FieldSaver& f, const char* key) const {
    if (!m) return;
    f.out()[key] = m->name();
    f.out()["hologramShader"] = m->shaderName();
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* it = f.Find(key);
    if (!it || !it->is_string()) return false;
    const nlohmann::json* shader = f.Find("hologramShader");
    m = std::make_shared<engine::Material>(it->template get<std::string>(),
                                           shader ? shader->template get<std::string>() : std::string("Standard"));
    return true;
  }
};
template <class M>
HologramField<M> Hologram(M& m) {
  return {m};
}

void RegisterKinds() {
  ComponentRegistry::Register<GameTownShaderControl>(
      "GameTownShaderControl", [](auto& f, auto& c) { f("hologramMat", Hologram(c.hologramMat)); });
  ComponentRegistry::Register<HpBarFollow3DGameObject>("HpBarFollow3DGameObject", [](auto& f, auto& h) {
    f("m_Offset", engine::Prop(h, &HpBarFollow3DGameObject::offset, &HpBarFollow3DGameObject::SetTransformOffset));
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
