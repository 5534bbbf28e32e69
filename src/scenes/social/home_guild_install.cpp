#include "scenes/social/home_guild_install.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "scenes/social/controller_fields.h"
#include "scenes/social/game_guild_scene_control.h"
#include "scenes/social/game_home_scene_control.h"
#include "scenes/social/home_guild_lua_bindings.h"
#include "lua/stack.h"
#include "script/lua_manager.h"
#include "script/upper_layers.h"

namespace scenes {

namespace {

void RegisterComponents() {
  using H = GameHomeSceneControl;
  RegisterControllerFields<H>("GameHomeSceneControl",
              {{{"m_TapMaxDuration", &H::m_TapMaxDuration}, {"m_TapMaxMovement", &H::m_TapMaxMovement}},
               {},
               {{"m_OwnHeroRoot", &H::m_OwnHeroRoot}, {"m_SceneObjsRoot", &H::m_SceneObjsRoot}}});
  using G = GameGuildSceneControl;
  RegisterControllerFields<G>("GameGuildSceneControl",
              {{{"m_TapMaxDuration", &G::m_TapMaxDuration},
                {"m_TapMaxMovement", &G::m_TapMaxMovement},
                {"m_PanMinDistance", &G::m_PanMinDistance},
                {"m_JoyStickAreaWidthRate", &G::m_JoyStickAreaWidthRate},
                {"m_JoyStickAreaHeightRate", &G::m_JoyStickAreaHeightRate},
                {"PlayerMoveSpeed", &G::PlayerMoveSpeed},
                {"PlayerMoveAcceleration", &G::PlayerMoveAcceleration},
                {"PlayerMoveAniSpeed", &G::PlayerMoveAniSpeed}},
               {{"IsCanJoyStickUntilAutoGoto", &G::IsCanJoyStickUntilAutoGoto}},
               {{"m_OtherHeroRoot", &G::m_OtherHeroRoot}}});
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
    return script::ScriptObject{[](lua_State* L) { lua::Convert<GameHomeSceneControl*>::Push(L, GameHomeSceneControl::GetInst()); }};
  }
  script::ScriptObject GuildSceneControl() override {
    return script::ScriptObject{[](lua_State* L) { lua::Convert<GameGuildSceneControl*>::Push(L, GameGuildSceneControl::GetInst()); }};
  }
};

}  // namespace

void InstallHomeAndGuild() {
  static const bool once = [] {
    RegisterComponents();
    script::LuaManager::AddBinder(&BindHomeAndGuild);
    return true;
  }();
  (void)once;
  static ScriptScenes scenes;
  script::IScenesLayer*& slot = script::GetUpperLayers().scenes;
  if (slot != &scenes) {
    scenes.next = slot;
    slot = &scenes;
  }
}

}  // namespace scenes
