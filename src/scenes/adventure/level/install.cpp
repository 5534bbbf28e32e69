/*
 * Makes the level component known on two sides: to the component registry, with the fields a scene
 * may set, and to Lua, as a class whose methods forward to the C++ ones. InstallAdventureLevel
 * registers the fields and hands BindAdventureLevel to the script manager, which supplies the Lua
 * state. The lambdas in the binding do the translating: script functions become C++ callbacks, out
 * parameters become extra results, and vectors go out as copies the script owns. The field list
 * and the binding are separate, so a field meant for both scenes and scripts has to be added to
 * both.
 */
#include "scenes/adventure/level/install.h"

#include <optional>
#include <string>
#include <tuple>

#include "characters/actor_ctrl_base.h"
#include "characters/animation_ctrl.h"
#include "engine/core/resets.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene_ref.h"
#include "engine/objects/transform.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "scenes/adventure/install.h"
#include "scenes/adventure/level/adventure_level_ctrl.h"
#include "scenes/adventure/script_callback.h"
#include "script/lua_manager.h"
#include "ui/interaction/joystick_axes.h"

namespace scenes {

namespace {

using engine::GameObject;
using engine::Vector3;
using Fn = std::optional<lua::LuaFunction>;
using L = AdventureLevelCtrl;

// Allocates a copy and gives it to the script, which may keep it as long as it likes. Nothing the
// script does to it reaches the vector it was copied from.
lua::Owned<Vector3> Boxed(const Vector3& v) { return lua::Owned<Vector3>{new Vector3(v)}; }

// Fn is optional, so a script may pass nil for a callback and it arrives here as nullopt. The
// wrapper's type list has to match what the level passes when it calls back.
std::function<void()> Plain(Fn f) { return FromScript<>(std::move(f)); }
// For callbacks that receive one scene object: the enter and exit range reports and the tap
// report.
L::ObjFunc ObjFn(Fn f) { return FromScript<GameObject*>(std::move(f)); }
// The arguments are the node's id, its model object and its doll's object, in the order LoadNode
// and NodeChangeModel pass them. The last two have the same type, so swapping them would compile
// without complaint.
L::NodeFunc NodeFn(Fn f) { return FromScript<std::int32_t, GameObject*, GameObject*>(std::move(f)); }

// An animation type as scripts pass it (AnimType's numbers); none outside.
std::optional<characters::AnimType> AnimOf(int t) {
  // NONE is the last number let through, and is itself allowed. Both -1 and NONE + 1 are logged
  // and give nullopt; without the test the cast below would make an enum value that names no
  // animation.
  if (t < 0 || t > static_cast<int>(characters::AnimType::NONE)) {
    engine::Debug::LogError("AdventureLevelCtrl: no animation type " + std::to_string(t));
    return std::nullopt;
  }
  return static_cast<characters::AnimType>(t);
}

// A public vector field, read as a script vector of its own and written whole.
template <Vector3 L::*M>
void VectorField(lua::Class<L>& b, const char* name) {
  // A script that reads the field and changes x on the result has changed only its own copy. To
  // move the level's value it must assign the whole vector back: v = l.m_CameraRot, v.x = 10,
  // l.m_CameraRot = v. The member is a template argument, so the lambdas need no capture.
  b.Property(name, [](L& l) { return Boxed(l.*M); }, [](L& l, const Vector3& v) { l.*M = v; });
}

// A public object field.
template <engine::Ref<GameObject> L::*M>
void ObjectField(lua::Class<L>& b, const char* name) {
  // The field is a Ref, so reading it after the object was destroyed gives the script nil, not a
  // dead pointer. Assigning nil clears it.
  b.Property(name, [](L& l) { return (l.*M).get(); }, [](L& l, GameObject* go) { l.*M = go; });
}

}  // namespace

// Scripts see the string names, so renaming a C++ method is free while renaming a string breaks
// the scripts that call it. Arguments are matched by position to each lambda's parameters.
void BindAdventureLevel(lua::State& s) {
  // Kept in a variable, not only chained, because the VectorField and ObjectField helpers further
  // down add to the same class.
  auto b = s.BindClass<L>("AdventureLevelCtrl");
  b.Base<SceneDollBase>()
      // ---- level ----
      .Method("ResetAll", [](L& l) { l.ResetAll(); })
      .Method("DelayCallLuaFunction", [](L& l, float delay, Fn f) { l.DelayCallLuaFunction(delay, Plain(std::move(f))); })
      .Method("SetEventRangeFunc",
              [](L& l, Fn enter, Fn exit, Fn stay) {
                // Enter, exit and stay are set together in one call, so a script that wants to
                // change one has to pass the other two again. Stay differs from the others in its
                // second argument, the front flag that OnStayRange takes.
                l.SetEventRangeFunc(ObjFn(std::move(enter)), ObjFn(std::move(exit)),
                                    FromScript<GameObject*, bool>(std::move(stay)));
              })
      .Method("OnEnterRange", [](L& l, engine::Collider* c) { l.OnEnterRange(c); })
      .Method("OnExitRange", [](L& l, engine::Collider* c) { l.OnExitRange(c); })
      .Method("OnStayRange", [](L& l, engine::Collider* c, bool front) { l.OnStayRange(c, front); })
      // ---- own player and pet ----
      .Method("CreateOwnPlayer",
              [](L& l, const std::string& model, int scale, int id, const std::string& name, const Vector3& pos,
                 float f, bool flag, bool shadow) { l.CreateOwnPlayer(model, scale, id, name, pos, f, flag, shadow); })
      .Method("CreatePet", [](L& l, const std::string& model, int scale, int id, const Vector3& pos,
                              bool shadow) { l.CreatePet(model, scale, id, pos, shadow); })
      .Method("SetOwePlayerStopDistance", [](L& l, float d) { l.SetOwePlayerStopDistance(d); })
      .Method("SetOwnPlayerCanRunState", [](L& l, bool on) { l.SetOwnPlayerCanRunState(on); })
      .Method("SetCanUseJoyStick", [](L& l, bool on) { l.SetCanUseJoyStick(on); })
      .Method("OwnPlayerPlayAnim",
              [](L& l, int type, float fade) {
                // A number outside the enum ends here, after AnimOf has logged it, and the
                // animation now playing goes on.
                if (auto t = AnimOf(type)) l.OwnPlayerPlayAnim(*t, fade);
              })
      .Method("SetOwnPlayerShowState", [](L& l, bool show, bool player, bool pet) { l.SetOwnPlayerShowState(show, player, pet); })
      .Method("SetOwnPlayerCustomPosRot", [](L& l, const Vector3& pos, const engine::Quaternion& rot,
                                             bool keepOff) { l.SetOwnPlayerCustomPosRot(pos, rot, keepOff); })
      .Method("LetOwnPlayerAutoGoTo", [](L& l, const Vector3& pos, Fn f) { l.LetOwnPlayerAutoGoTo(pos, MoveFuncOf(std::move(f))); })
      .Method("StopOwnPlayerAutoGoTo", [](L& l) { l.StopOwnPlayerAutoGoTo(); })
      .Method("GetOwnActorCtrl", [](L& l) { return l.GetOwnActorCtrl(); })
      .Method("GetOwnPetActorCtrl", [](L& l) { return l.GetOwnPetActorCtrl(); })
      // ---- event nodes ----
      .Method("LoadNode",
              [](L& l, const std::string& model, int scale, engine::Transform* anchor, int id, bool flag, bool agent,
                 Fn loaded) { l.LoadNode(model, scale, anchor, id, flag, agent, NodeFn(std::move(loaded))); })
      .Method("NodeChangeModel", [](L& l, const std::string& model, int scale, int id,
                                    Fn changed) { l.NodeChangeModel(model, scale, id, NodeFn(std::move(changed))); })
      .Method("SetNodeShowState", [](L& l, int id, bool show) { l.SetNodeShowState(id, show); })
      .Method("SetAllNodeObjShowState", [](L& l, bool show, int except) { l.SetAllNodeObjShowState(show, except); })
      .Method("LetNodeStopMove", [](L& l, int id) { l.LetNodeStopMove(id); })
      .Method("LetNodeCanMove", [](L& l, int id) { l.LetNodeCanMove(id); })
      .Method("LetNodeStartMonsterEvent", [](L& l, int id) { l.LetNodeStartMonsterEvent(id); })
      .Method("CallNodeStartMonsterEvent", [](L& l, int id) { l.CallNodeStartMonsterEvent(id); })
      // The out flag comes back as a second result: ok, arrived = l:NodeMonsterMoveToPlayer(id).
      .Method("NodeMonsterMoveToPlayer",
              [](L& l, int id) {
                // The local stands in for the reference parameter, which Lua has no equal for. A
                // missing node therefore returns false, false, and a script that reads only the
                // first result can't tell whether the walk has arrived.
                bool arrived = false;
                const bool ok = l.NodeMonsterMoveToPlayer(id, arrived);
                return std::make_tuple(ok, arrived);
              })
      .Method("NodeDie", [](L& l, int id, bool gold, Fn died) { l.NodeDie(id, gold, FromScript<std::int32_t>(std::move(died))); })
      .Method("RemoveNode", [](L& l, int id) { l.RemoveNode(id); })
      .Method("GetNodeObj", [](L& l, int id) { return l.GetNodeObj(id); })
      .Method("GetNodeModelObj", [](L& l, int id) { return l.GetNodeModelObj(id); })
      .Method("GetNodeActorCtrl", [](L& l, int id) { return l.GetNodeActorCtrl(id); })
      .Method("SetNodeModelCustomPosRot", [](L& l, int id, const Vector3& pos, const engine::Quaternion& rot,
                                             bool keepOff) { l.SetNodeModelCustomPosRot(id, pos, rot, keepOff); })
      // found, point = l:RandomPoint(centre, range)
      .Method("RandomPoint",
              [](L& l, const Vector3& center, float range) {
                // RandomPoint fills this on a miss too, with the centre it was given. The script
                // gets a vector either way and has to test the first result before it uses the
                // second.
                Vector3 p(0.0f);
                const bool ok = l.RandomPoint(center, range, p);
                return std::make_tuple(ok, Boxed(p));
              })
      .Method("LetNpcRandomWalk", [](L& l, int id, const Vector3& c, float range) { l.LetNpcRandomWalk(id, c, range); })
      .Method("LetNpcFaceToPlayer", [](L& l, int id) { l.LetNpcFaceToPlayer(id); })
      .Method("LetPlayerFaceToNpc", [](L& l, int id) { l.LetPlayerFaceToNpc(id); })
      // ---- camera and screen switch ----
      .Method("InitLevel", [](L& l) { l.InitLevel(); })
      .Method("SetUseSubCamera", [](L& l, bool on) { l.SetUseSubCamera(on); })
      .Method("AddCameraLayerNames", [](L& l, const std::string& name) { l.AddCameraLayerNames(name); })
      .Method("ResetCameraPos", [](L& l, const Vector3& focus) { l.ResetCameraPos(focus); })
      .Method("SetUpdateCameraPosState", [](L& l, bool on) { l.SetUpdateCameraPosState(on); })
      .Method("SetCameraPosLimit", [](L& l, const Vector3& a, const Vector3& z) { l.SetCameraPosLimit(a, z); })
      .Method("SetCameraPosLeftLimit", [](L& l, const Vector3& v) { l.SetCameraPosLeftLimit(v); })
      .Method("SetCameraPosRightLimit", [](L& l, const Vector3& v) { l.SetCameraPosRightLimit(v); })
      .Method("SetCameraPosLeftLimitObj", [](L& l, GameObject* go) { l.SetCameraPosLeftLimitObj(go); })
      .Method("SetCameraPosRightLimitObj", [](L& l, GameObject* go) { l.SetCameraPosRightLimitObj(go); })
      .Method("ResetLastOkCameraPos", [](L& l) { l.ResetLastOkCameraPos(); })
      .Method("GetSubCamera", [](L& l) { return l.GetSubCamera(); })
      .Method("GetUICamera", [](L& l) { return l.GetUICamera(); })
      .Method("SetSwitchScreenParam", [](L& l, int depth, int height) { l.SetSwitchScreenParam(depth, height); })
      .Method("DoSwitchScreen", [](L& l, float a, float z, bool mode, Fn done) { l.DoSwitchScreen(a, z, mode, Plain(std::move(done))); })
      .Method("SetSwitchScreenBlackBGShow", [](L& l, bool show) { l.SetSwitchScreenBlackBGShow(show); })
      .Method("SetSwitchScreenPrefabName",
              [](L& l, const std::string& a, const std::string& z) { l.SetSwitchScreenPrefabName(a, z); })
      .Method("ReleaseSwitchScreen", [](L& l) { l.ReleaseSwitchScreen(); })
      // ---- touch ----
      .Method("SetTapCallbackFunc", [](L& l, Fn f) { l.SetTapCallbackFunc(ObjFn(std::move(f))); })
      // The start point reaches the script as a Vector2 of its own.
      .Method("SetPanLeftCallbackFunc",
              [](L& l, Fn f) {
                // The second argument replaces the plain call FromScript would make. The point
                // comes as a const reference to the start position kept in the level's touch
                // state, so the script must not be given that object itself.
                l.SetPanLeftCallbackFunc(FromScript<const engine::Vector2&>(
                    std::move(f), [](const lua::LuaFunction& fn, const engine::Vector2& p) {
                      // A fresh copy for each report: a script may store the point, and a later
                      // touch that moves the start position doesn't change it.
                      fn.Invoke<void>(lua::Owned<engine::Vector2>{new engine::Vector2(p)});
                    }));
              })
      .Method("SetPanCheckMoveValue", [](L& l, float v, float cm) { l.SetPanCheckMoveValue(v, cm); })
      .Method("AddExcludeOnKyrelGUIModuleList", [](L& l, const std::string& name) { l.AddExcludeOnKyrelGUIModuleList(name); })
      // ---- fields ----
      .Property("PlayerMoveSpeed", &L::PlayerMoveSpeed)
      .Property("MoveIsUseTimeDelta", &L::MoveIsUseTimeDelta)
      .Property("MoveDisPerFrame", &L::MoveDisPerFrame)
      .Property("PetMoveIsUseTimeDelta", &L::PetMoveIsUseTimeDelta)
      .Property("PetMoveDisPerFrame", &L::PetMoveDisPerFrame)
      .Property("PetMoveSpeed", &L::PetMoveSpeed)
      .Property("IsPetUseJoystickMode", &L::IsPetUseJoystickMode)
      .Property("PlayerMoveAcceleration", &L::PlayerMoveAcceleration)
      .Property("PlayerMoveAniSpeed", &L::PlayerMoveAniSpeed)
      .Property("OffsetOfDesAndMaster", &L::OffsetOfDesAndMaster)
      .Property("OffsetOfPetAndMaster", &L::OffsetOfPetAndMaster)
      .Property("NpcForwardHalfAngle", &L::NpcForwardHalfAngle)
      .Property("IsCanJoyStickUntilAutoGoto", &L::IsCanJoyStickUntilAutoGoto)
      .Property("NodeMoveSpeed", &L::NodeMoveSpeed)
      .Property("NodeMoveAcceleration", &L::NodeMoveAcceleration)
      .Property("CanClick", &L::CanClick)
      .Property("PanLeftCallback",
                [](L& l) { return l.PanLeftCallback.IsAlive() ? Fn(l.PanLeftCallback) : std::nullopt; },
                [](L& l, Fn f) { l.PanLeftCallback = f.value_or(lua::LuaFunction{}); });
  // These can't be bound by member pointer as the numbers and flags above are, since a vector has
  // to be copied out for the script. The template argument and the string name the same field and
  // must be kept in step by hand.
  VectorField<&L::m_MainCameraOrginPos>(b, "m_MainCameraOrginPos");
  VectorField<&L::m_CameraAndPlayerOffset>(b, "m_CameraAndPlayerOffset");
  VectorField<&L::m_CameraPosOffset>(b, "m_CameraPosOffset");
  VectorField<&L::m_CameraRot>(b, "m_CameraRot");
  VectorField<&L::m_CameraOriginPos>(b, "m_CameraOriginPos");
  // A script may put its own objects here. LoadNode hangs new dolls under EventRoot, and
  // NodeMonsterMoveToPlayer walks towards PlayerMoveObj, so both use what was assigned last.
  ObjectField<&L::SceneObj>(b, "SceneObj");
  ObjectField<&L::PlayerRoot>(b, "PlayerRoot");
  ObjectField<&L::EventRoot>(b, "EventRoot");
  ObjectField<&L::PlayerMoveObj>(b, "PlayerMoveObj");
  ObjectField<&L::PlayerPetMoveObj>(b, "PlayerPetMoveObj");
  ObjectField<&L::PlayerModelObj>(b, "PlayerModelObj");
  ObjectField<&L::PlayerPetModelObj>(b, "PlayerPetModelObj");

  // The virtual joystick's axes, as the joystick widget writes them.
  s.BindClass<ui::JoystickAxes>("JoystickAxes")
      .Static("GetAxis", [](const std::string& name) { return ui::JoystickAxes::GetAxis(name); })
      .Static("SetAxis", [](const std::string& name, float v) { ui::JoystickAxes::SetAxis(name, v); })
      .Static("Reset", [] { ui::JoystickAxes::Reset(); });
}

// May be called again: the static guard lets the registration run once per world, so neither the
// component nor the binder is added twice in the same one.
void InstallAdventureLevel() {
  static engine::OncePerWorld once;
  once([] {
    // The generic parameters let one list serve whatever visitor the registry passes: f gets each
    // field's name together with the field itself. The strings are the keys, so they have to stay
    // as they are even if a member is renamed.
    engine::ComponentRegistry::Register<L>("AdventureLevelCtrl", [](auto& f, auto& c) {
      // The public fields a level scene may set, in the class's order: the
      // camera's vectors, the scene objects and the tuning values.
      f("m_MainCameraOrginPos", c.m_MainCameraOrginPos);
      f("m_CameraAndPlayerOffset", c.m_CameraAndPlayerOffset);
      // The three roots are stored as paths, in members apart from the Ref fields scripts use.
      // They still have to be resolved before use, which is why LoadNode calls ResolveSceneRefs
      // before it reads EventRoot.
      f("SceneObj", engine::RefPath(c.SceneObjPath));
      f("PlayerRoot", engine::RefPath(c.PlayerRootPath));
      f("EventRoot", engine::RefPath(c.EventRootPath));
      // Unlike the roots, these four go straight into the Ref fields that the script binding
      // exposes under the same names.
      f("PlayerMoveObj", engine::SceneRef(c.PlayerMoveObj));
      f("PlayerPetMoveObj", engine::SceneRef(c.PlayerPetMoveObj));
      f("PlayerModelObj", engine::SceneRef(c.PlayerModelObj));
      f("PlayerPetModelObj", engine::SceneRef(c.PlayerPetModelObj));
      f("m_CameraPosOffset", c.m_CameraPosOffset);
      f("m_CameraRot", c.m_CameraRot);
      f("m_CameraOriginPos", c.m_CameraOriginPos);
      // The same numbers and flags are bound as script properties, so what a scene sets here is a
      // starting value that a script may overwrite.
      f("PlayerMoveSpeed", c.PlayerMoveSpeed);
      f("MoveDisPerFrame", c.MoveDisPerFrame);
      f("PetMoveDisPerFrame", c.PetMoveDisPerFrame);
      f("PetMoveSpeed", c.PetMoveSpeed);
      f("PlayerMoveAcceleration", c.PlayerMoveAcceleration);
      f("PlayerMoveAniSpeed", c.PlayerMoveAniSpeed);
      f("OffsetOfDesAndMaster", c.OffsetOfDesAndMaster);
      f("OffsetOfPetAndMaster", c.OffsetOfPetAndMaster);
      f("NpcForwardHalfAngle", c.NpcForwardHalfAngle);
      // LoadNode hands this and the acceleration to a node's controller while loading it, so
      // scripts should set both before they load the nodes meant to use them.
      f("NodeMoveSpeed", c.NodeMoveSpeed);
      f("NodeMoveAcceleration", c.NodeMoveAcceleration);
      f("MoveIsUseTimeDelta", c.MoveIsUseTimeDelta);
      f("PetMoveIsUseTimeDelta", c.PetMoveIsUseTimeDelta);
      f("IsPetUseJoystickMode", c.IsPetUseJoystickMode);
      f("IsCanJoyStickUntilAutoGoto", c.IsCanJoyStickUntilAutoGoto);
      // When false, taps are dropped before they start the click throttle and touch-pad moves
      // aren't reported. The end of a touch is still handled, so the touch state is reset even
      // while clicks are off.
      f("CanClick", c.CanClick);
    });
    // Only the function is handed over here; the class is bound when the manager calls it with a
    // Lua state. It sits inside the guard with the component's registration, so the two are made
    // together.
    script::LuaManager::AddBinder(&BindAdventureLevel);
  });
}

}  // namespace scenes
