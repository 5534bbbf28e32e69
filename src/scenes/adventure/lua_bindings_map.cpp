// Script names of the map cameras (MapCameraCtrl, AdventureMapCtrl) and the
// challenge control (AdvChallengeCtrl), and their component kinds with the
// settings scene data saves for them.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "camera/lerp_move_camera.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene_ref.h"
#include "engine/objects/transform.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "scenes/adventure/adv_challenge_ctrl.h"
#include "scenes/adventure/adventure_map_ctrl.h"
#include "scenes/adventure/install.h"
#include "scenes/adventure/map_camera_ctrl.h"
#include "scenes/adventure/script_callback.h"
#include "script/lua_manager.h"

namespace scenes {

namespace {
using engine::Quaternion;
using engine::Vector3;
using Fn = std::optional<lua::LuaFunction>;

// The quoted strings are the keys under which scene data keeps each setting, so changing one cuts
// existing scenes off from their value, while the C++ member can be renamed freely.
void RegisterMapComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<MapCameraCtrl>("MapCameraCtrl", [](auto& f, auto& c) {
    // A bit mask handed to the tap's raycast: layer 3 alone is 8, layers 0 and 3 together are 9.
    // Left at 0, a tap hits nothing and OnTapAction gets null.
    f("EventLayer", engine::IntegerOnly(c.EventLayer));
    // Multiplies the negated pan delta: at the default 0.008, a step of 100 pixels to the right
    // gives x = -0.8 before the turn by the configuration's yaw.
    f("DragSpeed", c.DragSpeed);
    f("_playerLookPoint", c._playerLookPoint);
    // Read only while InitSceneBound runs, so a later change moves nothing until the bounds are
    // set again. Points (0, 0) and (10, 20) with an offset of x 1, z 2 give corners (1, 2) and
    // (11, 22).
    f("BoundsOffset", c.BoundsOffset);
    // Pans, offset moves and CameraFollowTarget all reach the look offset through this reference.
    // When it is null they log an error and leave the offset alone, though the pan and move
    // callbacks still come.
    f("_headLookObj", engine::SceneRef(c._headLookObj));
    f("_camFollow", engine::SceneRef(c._camFollow));
    // Pans clamp this transform's position plus the look offset, then store the difference back as
    // the offset. Without a target a pan is only reported to OnPanAction.
    f("Target", engine::SceneRef(c.Target));
  });
  ComponentRegistry::Register<AdventureMapCtrl>("AdventureMapCtrl",
                                                [](auto& f, auto& c) { f("IsCanMoveCamera", c.IsCanMoveCamera); });
  // Only the references come from scene data; LuaSelf and TapAction are not saved, so a script has
  // to set them each time.
  ComponentRegistry::Register<AdvChallengeCtrl>("AdvChallengeCtrl", [](auto& f, auto& c) {
    f("m_kMapCtrl", engine::SceneRef(c.m_kMapCtrl));
    f("m_kMapFuncEnter", engine::SceneRef(c.m_kMapFuncEnter));
    f("m_kBossAnchors", engine::SceneRef(c.m_kBossAnchors));
    f("m_kCamLerp", engine::SceneRef(c.m_kCamLerp));
  });
}

void BindMapCamera(lua::State& s) {
  using M = MapCameraCtrl;
  s.BindClass<M>("MapCameraCtrl")
      .Base<engine::Component>()
      // A controller of its own object, with the defaults only (no follow
      // camera or configuration: it can neither begin nor follow).
      .Static("New",
              [] {
                engine::GameObject* go = engine::GameObject::Create("MapCameraCtrl");
                return go->AddComponent<M>();
              })
      .Method("Begin", [](M& m) { m.Begin(); })
      .Method("End", [](M& m) { m.End(); })
      .Method("CameraFollowTarget", [](M& m, engine::Transform* node) { m.CameraFollowTarget(node); })
      // The completion callback gets the finished tween (a Tween handle).
      .Method("MoveCameraOffset",
              [](M& m, const Vector3& offset, float duration, Fn onComplete) {
                // The goal is relative to the present look offset: (0, 1, 0) moved by (2, 0, 0)
                // ends at (2, 1, 0). It may lie outside the bounds, and the next pan then pulls it
                // back in.
                m.MoveCameraOffset(offset, duration, FromScript<const ui::TweenPtr&>(std::move(onComplete)));
              })
      .Method("MoveCameraOffset", [](M& m, const Vector3& offset, float duration) {
        // The empty callback makes MoveCameraOffset skip its completion hook.
        m.MoveCameraOffset(offset, duration, {});
      })
      .Method("InitSceneBound", [](M& m, const std::vector<float>& points) { m.InitSceneBound(points); })
      .Property("OnTapAction", [](M& m) { return ScriptOf(m.OnTapAction); },
                [](M& m, Fn f) { m.OnTapAction = FromScript<engine::GameObject*>(std::move(f)); })
      .Property("OnPanAction", [](M& m) { return ScriptOf(m.OnPanAction); },
                [](M& m, Fn f) { m.OnPanAction = FromScript<float, float>(std::move(f)); });
}

void BindAdventureMap(lua::State& s) {
  using A = AdventureMapCtrl;
  s.BindClass<A>("AdventureMapCtrl")
      .Base<engine::Behaviour>()
      .Property("IsCanMoveCamera", &A::IsCanMoveCamera)
      .Property("CurvePect", [](A& a) { return a.CurvePect(); }, [](A& a, float p) { a.SetCurvePect(p); })
      .Method("InitCallback",
              [](A& a, lua::LuaFunction callback, lua::LuaTable table) {
                a.InitCallback(std::move(callback), std::move(table));
              })
      // The out values come back as results: pos, rot = map:GetCurrentCamPosAndRot(Vector3.zero, Quaternion.identity)
      // gives a rotation, the same with a Vector3 second gives Euler angles.
      .Method("GetCurrentCamPosAndRot",
              [](A& a, const Vector3&, const Quaternion&) {
                // The script's two arguments only select the overload by type; their values are
                // ignored, and the results start from zero and identity here.
                Vector3 pos(0.0f);
                Quaternion rot = engine::kIdentity;
                a.GetCurrentCamPosAndRot(pos, rot);
                // The locals end with this call, so the script is handed heap copies.
                return std::make_tuple(lua::Owned<Vector3>{new Vector3(pos)}, lua::Owned<Quaternion>{new Quaternion(rot)});
              })
      .Method("GetCurrentCamPosAndRot", [](A& a, const Vector3&, const Vector3&) {
        Vector3 pos(0.0f), angles(0.0f);
        a.GetCurrentCamPosAndRot(pos, angles);
        return std::make_tuple(lua::Owned<Vector3>{new Vector3(pos)}, lua::Owned<Vector3>{new Vector3(angles)});
      });

  using C = AdvChallengeCtrl;
  // EnableCtrl is assigned like a field, but the assignment runs the method; with no getter bound,
  // a script cannot read the state back.
  s.BindClass<C>("AdvChallengeCtrl")
      .Base<engine::Behaviour>()
      .Method("Focus", [](C& c, int index, bool immediately) { c.Focus(index, immediately); })
      .Method("Back", [](C& c) { c.Back(); })
      .Method("Reset", [](C& c) { c.Reset(); })
      .Method("GetBossAnchor", [](C& c, int index) { return c.GetBossAnchor(index); })
      .WriteOnlyProperty("EnableCtrl", [](C& c, bool on) { c.EnableCtrl(on); })
      .Property("LuaSelf", [](C& c) { return c.LuaSelf; }, [](C& c, lua::LuaTable t) { c.LuaSelf = std::move(t); })
      .Property("TapAction", [](C& c) { return c.TapAction; },
                [](C& c, lua::LuaFunction f) { c.TapAction = std::move(f); });
}
}  // namespace

void BindMap(lua::State& s) {
  BindMapCamera(s);
  BindAdventureMap(s);
}

// Component kinds are registered at once, whereas the script names wait until BindMap is run with
// a script state.
void InstallMap() {
  RegisterMapComponents();
  script::LuaManager::AddBinder(&BindMap);
}

}  // namespace scenes
