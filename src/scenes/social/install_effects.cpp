/*
 * Registers three component kinds under the names that scene data uses, and adds BindSceneEffects
 * to the script manager. A OncePerWorld guard covers only those two steps; the two installers
 * after it run on every call.
 */
#include "scenes/social/install_effects.h"

#include <memory>
#include <string>

#include "effects/install.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/scene_ref.h"
#include "scenes/social/game_town_shader_control.h"
#include "scenes/social/hologram_field.h"
#include "scenes/social/hp_bar_follow.h"
#include "scenes/social/lua_bindings_effects.h"
#include "scenes/social/town_shader_lookup.h"
#include "script/lua_manager.h"

namespace scenes {

namespace {

using engine::ComponentRegistry;

void RegisterKinds() {
  ComponentRegistry::Register<GameTownShaderControl>(
      "GameTownShaderControl", [](auto& f, auto& c) { f("hologramMat", Hologram(c.hologramMat)); });
  ComponentRegistry::Register<HpBarFollow3DGameObject>("HpBarFollow3DGameObject", [](auto& f, auto& h) {
    // The value is read from the field but written through SetTransformOffset, so loaded data goes
    // through the setter instead of a bare store.
    f("m_Offset", engine::Prop(h, &HpBarFollow3DGameObject::offset, &HpBarFollow3DGameObject::SetTransformOffset));
  });
  ComponentRegistry::Register<HighLightHelper>(
      "HighLightHelper", [](auto& f, auto& c) { f("highlight_obj", engine::SceneRef(c.highlight_obj)); });
}

}  // namespace

void InstallSceneEffects() {
  static engine::OncePerWorld once;
  once([] {
    RegisterKinds();
    script::LuaManager::AddBinder(&BindSceneEffects);
  });
  // The underwater fog the scenes carry.
  effects::InstallEffects();
  // Not behind the guard above, so a repeated InstallSceneEffects reaches it again.
  InstallTownShaderLookup();
}

}  // namespace scenes
