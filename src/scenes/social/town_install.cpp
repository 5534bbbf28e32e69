/*
 * Connects the town to the component registry, to the binders of the script state and to the chain
 * of scene layers that LuaHelper asks for controllers. The layer answers for the town controller
 * itself and passes the other three look-ups along next, with an empty ScriptObject at the end of
 * the chain.
 */
#include "scenes/social/town_install.h"

#include "engine/animation/animation.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/scene_ref.h"
#include "lua/bind.h"
#include "scenes/social/area_effect_config.h"
#include "scenes/social/game_town_scene_control.h"
#include "scenes/social/hologram_field.h"
#include "scenes/social/town_lua_bindings.h"
#include "script/lua_manager.h"
#include "script/upper_layers.h"

namespace scenes {

namespace {

// LuaHelper's look-up of the town's controller; the other scenes' are
// handed on to the layer registered before this one, if any.
class Layer final : public script::IScenesLayer {
 public:
  script::IScenesLayer* next = nullptr;

  script::ScriptObject TownSceneControl() override {
    // GetInst runs inside the lambda, when the value is pushed, so the script gets the controller
    // of that moment and not the one that existed when the ScriptObject was made.
    return script::ScriptObject{[](lua_State* L) { lua::PushBorrowed(L, GameTownSceneControl::GetInst()); }};
  }
  script::ScriptObject TownShaderControl() override { return next ? next->TownShaderControl() : script::ScriptObject{}; }
  script::ScriptObject HomeSceneControl() override { return next ? next->HomeSceneControl() : script::ScriptObject{}; }
  script::ScriptObject GuildSceneControl() override {
    return next ? next->GuildSceneControl() : script::ScriptObject{};
  }
};

// A function-local static, so ScriptLayer and InstallTown share one object, and the raw pointer
// left in the slot outlives the call.
Layer& TheLayer() {
  static Layer layer;
  return layer;
}

}  // namespace

script::IScenesLayer& ScriptLayer() { return TheLayer(); }

namespace {
// The controller as the scene asset carries it.
void RegisterTownComponent() {
  // The quoted keys are independent of the C++ names: renaming a member does not rename its key in
  // the asset.
  engine::ComponentRegistry::Register<GameTownSceneControl>("GameTownSceneControl", [](auto& f, auto& c) {
    f("PlayerMoveSpeed", c.PlayerMoveSpeed);
    f("MoveDisPerFrame", c.MoveDisPerFrame);
    f("PlayerMoveAcceleration", c.PlayerMoveAcceleration);
    f("PlayerMoveAniSpeed", c.PlayerMoveAniSpeed);
    f("OffsetOfDesAndMaster", c.OffsetOfDesAndMaster);
    f("OffsetOfPetAndMaster", c.OffsetOfPetAndMaster);
    f("m_fSyncPosTime", c.m_fSyncPosTime);
    f("CheckCameraCanViewLength", c.CheckCameraCanViewLength);
    f("CheckCameraCanViewBound", c.CheckCameraCanViewBound);
    f("OwnPlayerLeaveHomeDoorOpenTime", c.OwnPlayerLeaveHomeDoorOpenTime);
    f("OwnPlayerLeaveHomeAniTime", c.OwnPlayerLeaveHomeAniTime);
    f("MoveIsUseTimeDelta", c.MoveIsUseTimeDelta);
    f("IsCanJoyStickUntilAutoGoto", c.IsCanJoyStickUntilAutoGoto);
    f("m_OwnHeroRoot", engine::RefPath(c.m_OwnHeroRoot));
    f("m_OtherHeroRoot", engine::RefPath(c.m_OtherHeroRoot));
    f("m_SceneObjsRoot", engine::RefPath(c.m_SceneObjsRoot));
    f("m_CabHideSceneRoot", engine::SceneRefList(c.m_CabHideSceneRoot));
    f("m_CameraMoveAnimator", engine::SceneRef(c.m_CameraMoveAnimator));
    f("m_HomeDoorAnimator", engine::SceneRef(c.m_HomeDoorAnimator));
    f("m_RuntimeAnimatorController", c.m_RuntimeAnimatorController);
    f("hologramMat", Hologram(c.hologramMat));
  });
}
}  // namespace

void InstallTown() {
  static engine::OncePerWorld once;
  once([] {
    RegisterTownComponent();
    AreaEffectConfigObj::RegisterComponent();
    // Only hands the function over; the script names appear when BindTown is run with a state.
    script::LuaManager::AddBinder(&BindTown);
  });
  script::IScenesLayer*& slot = script::GetUpperLayers().scenes;
  if (slot != &TheLayer()) {
    // The old slot value is saved before the slot is overwritten; in the other order the earlier
    // layer would be lost and next would point back at this one.
    TheLayer().next = slot;
    slot = &TheLayer();
  }
}

}  // namespace scenes
