/*
 * Makes the home and guild controllers known to the engine and to scripts: their component kinds
 * with the fields a scene asset holds, their Lua binder, and a look-up layer for LuaHelper. The
 * layer goes in front of whatever layer held the scenes slot and keeps that one as its successor,
 * so look-ups of the town's controllers still reach it. Registration is guarded per world, while
 * the slot is checked on every call.
 */
#include "scenes/social/home_guild_install.h"

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "scenes/social/game_guild_scene_control.h"
#include "scenes/social/game_home_scene_control.h"
#include "scenes/social/home_guild_lua_bindings.h"
#include "lua/stack.h"
#include "script/lua_manager.h"
#include "script/upper_layers.h"

namespace scenes {

namespace {

void RegisterComponents() {
  using engine::RefPath;
  // The string keys are the names stored in scene assets, so renaming one cuts existing assets off
  // from the field. Object references pass through RefPath, plain values go as they are.
  engine::ComponentRegistry::Register<GameHomeSceneControl>("GameHomeSceneControl", [](auto& f, auto& h) {
    f("m_TapMaxDuration", h.m_TapMaxDuration);
    f("m_TapMaxMovement", h.m_TapMaxMovement);
    f("m_OwnHeroRoot", RefPath(h.m_OwnHeroRoot));
    f("m_SceneObjsRoot", RefPath(h.m_SceneObjsRoot));
  });
  engine::ComponentRegistry::Register<GameGuildSceneControl>("GameGuildSceneControl", [](auto& f, auto& g) {
    f("m_TapMaxDuration", g.m_TapMaxDuration);
    f("m_TapMaxMovement", g.m_TapMaxMovement);
    f("m_PanMinDistance", g.m_PanMinDistance);
    f("m_JoyStickAreaWidthRate", g.m_JoyStickAreaWidthRate);
    f("m_JoyStickAreaHeightRate", g.m_JoyStickAreaHeightRate);
    f("PlayerMoveSpeed", g.PlayerMoveSpeed);
    f("PlayerMoveAcceleration", g.PlayerMoveAcceleration);
    f("PlayerMoveAniSpeed", g.PlayerMoveAniSpeed);
    f("IsCanJoyStickUntilAutoGoto", g.IsCanJoyStickUntilAutoGoto);
    f("m_OtherHeroRoot", RefPath(g.m_OtherHeroRoot));
  });
}

// LuaHelper's look-ups of the home and guild controllers; the town's are
// handed on to the layer registered before this one, if any.
class ScriptScenes final : public script::IScenesLayer {
 public:
  script::IScenesLayer* next = nullptr;

  script::ScriptObject TownSceneControl() override { return next ? next->TownSceneControl() : script::ScriptObject{}; }
  script::ScriptObject TownShaderControl() override {
    return next ? next->TownShaderControl() : script::ScriptObject{};
  }
  script::ScriptObject HomeSceneControl() override {
    // GetInst runs when the object is pushed to Lua, not when this look-up returns, so the script
    // gets the instance current at that moment.
    return script::ScriptObject{[](lua_State* L) { lua::Convert<GameHomeSceneControl*>::Push(L, GameHomeSceneControl::GetInst()); }};
  }
  script::ScriptObject GuildSceneControl() override {
    return script::ScriptObject{[](lua_State* L) { lua::Convert<GameGuildSceneControl*>::Push(L, GameGuildSceneControl::GetInst()); }};
  }
};

}  // namespace

void InstallHomeAndGuild() {
  static engine::OncePerWorld once;
  once([] {
    RegisterComponents();
    script::LuaManager::AddBinder(&BindHomeAndGuild);
  });
  static ScriptScenes scenes;
  script::IScenesLayer*& slot = script::GetUpperLayers().scenes;
  // Without this test a second call would make next point at the object itself, and a town look-up
  // would then call itself without end.
  if (slot != &scenes) {
    scenes.next = slot;
    slot = &scenes;
  }
}

}  // namespace scenes
