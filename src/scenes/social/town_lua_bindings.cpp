/*
 * Lets scripts drive the town controller: BindTown adds two enum tables and one class to a script
 * state, largely as thin lambdas that forward to the controller. C++ out parameters become extra
 * results behind a success flag, built by PosOf, NumbersOf or a tuple made in place. Optional
 * script functions come in through Callback, or through the same test written out where the
 * callback has an argument, and the function properties are read back through Held.
 */
#include "scenes/social/town_lua_bindings.h"

#include <optional>
#include <string>
#include <tuple>

#include "engine/objects/gameobject.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "scenes/social/game_town_scene_control.h"
#include "ui/interaction/bubble_info.h"

namespace scenes {

namespace {

using engine::Vector3;
using Fn = std::optional<lua::LuaFunction>;

// A script function as a callback without arguments (empty for nil).
std::function<void()> Callback(Fn fn) {
  // A function that is no longer alive is treated like nil. The empty std::function tests false,
  // so the receiver can tell that there is nothing to call; invoking it untested would throw
  // std::bad_function_call.
  if (!fn || !fn->IsAlive()) return {};
  // The function is moved into the lambda, so the callback holds its own reference and can still
  // be invoked after the binding call that supplied it has returned.
  return [f = std::move(*fn)] { f.Invoke<void>(); };
}

// Vectors travel as script-owned copies of the bound Vector3.
lua::Owned<Vector3> Boxed(const Vector3& v) { return lua::Owned<Vector3>{new Vector3(v)}; }

// An operation with an out position as (result, position).
template <class F>
std::tuple<bool, lua::Owned<Vector3>> PosOf(F&& get) {
  // Starts at zero, so a getter that fails without writing gives the script a defined vector.
  // Since (0, 0, 0) can also be a real place, the script has to test the flag and not the
  // position.
  Vector3 pos(0.0f);
  // Kept as a statement of its own because get fills pos. As arguments of one call, such as
  // make_tuple(get(pos), Boxed(pos)), the two could run in either order and the copy could be
  // taken too early.
  const bool ok = get(pos);
  // The copy is made on failure too, so the second result is a vector in both cases, at the price
  // of one allocation per call.
  return {ok, Boxed(pos)};
}

// PosOf without the heap copy: the vector stays on the stack and its components go out as plain
// numbers. A place at (3, 0, 5) arrives as true, 3, 0, 5; a getter that fails and leaves pos alone
// gives false, 0, 0, 0.
template <class F>
std::tuple<bool, float, float, float> NumbersOf(F&& get) {
  Vector3 pos(0.0f);
  const bool ok = get(pos);
  return {ok, pos.x, pos.y, pos.z};
}

// Used by the property getters: a live function is copied into the optional, a dead one becomes
// nullopt, so a script is not handed a function it cannot call. The setters go the other way and
// turn nullopt into a default-constructed LuaFunction with value_or.
Fn Held(const lua::LuaFunction& f) { return f.IsAlive() ? Fn(f) : std::nullopt; }

}  // namespace

// Works only on the state it is given and keeps nothing between calls, so a new state needs its
// own call. The method lambdas capture no controller; it comes in as t each time a script calls.
void BindTown(lua::State& s) {
  using T = GameTownSceneControl;
  // The numbers are written out here and not taken from a C++ enum, so a change to the values on
  // the C++ side has to be repeated in this table, or scripts would compare against the wrong
  // kind.
  lua::Enum(s.L(), "SceneClickObjTypeEnum",
            {{"None", 0}, {"Walk", 1}, {"PointFunc", 2}, {"AreaFunc", 3}, {"OwnPlayer", 4}, {"OwnPet", 5},
             {"OtherPlayer", 6}, {"OtherPet", 7}});
  // Numbered separately from the table above: OtherPlayer is 2 here but 6 there, and 3 means Pet
  // here but AreaFunc there. A value is meaningful only together with its own table.
  lua::Enum(s.L(), "LoadModelType", {{"None", 0}, {"OwnPlayer", 1}, {"OtherPlayer", 2}, {"Pet", 3}, {"Npc", 4}});
  // Properties given as a member pointer, such as PlayerMoveSpeed, let scripts read and write the
  // field with no controller method in between, so a write triggers no other code of the
  // controller. Those given as a single lambda, such as OwnPlayerObj, have no setter.
  s.BindClass<T>("GameTownSceneControl")
      .Base<SceneDollBase>()
      .Static("GetInst", [] { return T::GetInst(); })
      .StaticProperty("s_RandomPointRadius", &T::s_RandomPointRadius)
      .Static("RandomPoint",
              [](const Vector3& center, float range) {
                // The name is registered twice: here with a range, and in the next entry with the
                // centre alone, which calls the C++ overload that takes no range. Both give the
                // same pair of results.
                return PosOf([&](Vector3& p) { return T::RandomPoint(center, range, p); });
              })
      .Static("RandomPoint", [](const Vector3& center) { return PosOf([&](Vector3& p) { return T::RandomPoint(center, p); }); })
      .Static("ChangeGameObjectNameToSceneObjEnum",
              [](const std::string& name) {
                // Preset, so a name that is not recognised gives (false, 0) when the call leaves
                // value alone.
                int value = 0;
                const bool ok = T::ChangeGameObjectNameToSceneObjEnum(name, value);
                return std::make_tuple(ok, value);
              })
      // ---- scene ----
      .Method("LoadSceneNode", [](T& t) { t.LoadSceneNode(); })
      .Method("Release", [](T& t) { t.Release(); })
      .Method("SetClickObjCallbackLuaFunc",
              [](T& t, lua::LuaTable self, lua::LuaFunction onClickObj, lua::LuaFunction onClickEnd,
                 lua::LuaFunction onArrive, lua::LuaFunction onSyncPos, lua::LuaFunction onClickAction) {
                // The five functions share one type, so two of them swapped would still compile;
                // the order here must match the controller's. They are not the optional Fn, so nil
                // gets no special treatment at this point as it does in Callback.
                t.SetClickObjCallbackLuaFunc(std::move(self), std::move(onClickObj), std::move(onClickEnd),
                                             std::move(onArrive), std::move(onSyncPos), std::move(onClickAction));
              })
      .Method("SetLoadModelOkFunc", [](T& t, std::function<void(int, int)> fn) { t.SetLoadModelOkFunc(std::move(fn)); })
      .Method("GetSceneObjPos", [](T& t, int objId) { return PosOf([&](Vector3& p) { return t.GetSceneObjPos(objId, p); }); })
      .Method("GetSceneObj",
              [](T& t, int objId) {
                // Null until the look-up writes it. The object itself is passed on by pointer,
                // with no copy made as Boxed does for vectors.
                engine::GameObject* obj = nullptr;
                const bool ok = t.GetSceneObj(objId, obj);
                return std::make_tuple(ok, obj);
              })
      .Method("GetSceneBubbleInfo",
              [](T& t, int objId) {
                ui::BubbleInfo* info = nullptr;
                const bool ok = t.GetSceneBubbleInfo(objId, info);
                return std::make_tuple(ok, info);
              })
      .Method("SetSceneObjHeadLookCameraTarget",
              [](T& t, int objId, bool set) { t.SetSceneObjHeadLookCameraTarget(objId, set); })
      .Method("SetAllDollShowState", [](T& t, bool show) { t.SetAllDollShowState(show); })
      .Method("SetCanHideObjShowState",
              [](T& t, bool show, bool keepRoots, bool canClick) { t.SetCanHideObjShowState(show, keepRoots, canClick); })
      .Method("SetNpcShowState", [](T& t, int npcId, bool show) { t.SetNpcShowState(npcId, show); })
      .Method("ResetModelShadowCaster", [](T& t) { t.ResetModelShadowCaster(); })
      .Method("AddHologramMaterial", [](T& t, engine::GameObject* target) { t.AddHologramMaterial(target); })
      .Method("RemoveHologramMaterial", [](T& t, engine::GameObject* target) { t.RemoveHologramMaterial(target); })
      .Method("CreateGroundEffect", [](T& t, const Vector3& pos) { t.CreateGroundEffect(pos); })
      .Method("DeleteGroundEffect", [](T& t) { t.DeleteGroundEffect(); })
      .Method("WorldToScreenPoint", [](T& t, const Vector3& pos) { return Boxed(t.WorldToScreenPoint(pos)); })
      .Property("OwnPlayerObj", [](T& t) { return t.OwnPlayerObj(); })
      .Property("OwnPetObj", [](T& t) { return t.OwnPetObj(); })
      // ---- characters ----
      .Method("CreateOwnPlayer",
              [](T& t, const std::string& model, int scale, int id, const std::string& name, const Vector3& pos,
                 bool isReCreate, bool castShadow, int hpOffsetY) {
                // Scripts pass these by position, so the order is part of the interface. The
                // seventh argument is castShadow here but randomMove in CreateOtherPlayer; both
                // are bool, so a mix-up raises no type error.
                t.CreateOwnPlayer(model, scale, id, name, pos, isReCreate, castShadow, hpOffsetY);
              })
      .Method("ReCreateOwnPlayer",
              [](T& t, const std::string& model, int scale, int id, const std::string& name, bool hide,
                 bool castShadow, int hpOffsetY) { t.ReCreateOwnPlayer(model, scale, id, name, hide, castShadow, hpOffsetY); })
      .Method("CreateOtherPlayer",
              [](T& t, const std::string& model, int scale, int id, const std::string& name, const Vector3& pos,
                 bool isReCreate, bool randomMove, int hpOffsetY) {
                t.CreateOtherPlayer(model, scale, id, name, pos, isReCreate, randomMove, hpOffsetY);
              })
      .Method("CreatePet",
              [](T& t, const std::string& model, int scale, int ownerId, const Vector3& pos, bool castShadow) {
                // The pet is addressed by its owner's id, the same key that ReCreatePet,
                // RemoveOnePet, GetPetPos and GetPetObj take.
                t.CreatePet(model, scale, ownerId, pos, castShadow);
              })
      .Method("ReCreatePet", [](T& t, const std::string& model, int scale, int ownerId,
                                bool castShadow) { t.ReCreatePet(model, scale, ownerId, castShadow); })
      .Method("CreateNPC", [](T& t, const std::string& model, int scale, int npcId, const std::string& name,
                              int hpOffsetY) { t.CreateNPC(model, scale, npcId, name, hpOffsetY); })
      .Method("RemoveOnePlayer", [](T& t, int id, bool removePet) { t.RemoveOnePlayer(id, removePet); })
      .Method("RemoveOnePet", [](T& t, int ownerId) { t.RemoveOnePet(ownerId); })
      .Method("RemoveAllPlayer", [](T& t) { t.RemoveAllPlayer(); })
      .Method("RemoveOneNpc", [](T& t, int npcId) { t.RemoveOneNpc(npcId); })
      .Method("RemoveAllNpc", [](T& t) { t.RemoveAllNpc(); })
      .Method("SetOnePlayerHeadWord", [](T& t, int id, const std::string& word, float duration,
                                         bool rotate) { t.SetOnePlayerHeadWord(id, word, duration, rotate); })
      .Method("SetOwnHeadWord",
              [](T& t, const std::string& word, float duration, bool rotate) { t.SetOwnHeadWord(word, duration, rotate); })
      .Method("SetOneNPCHeadWord", [](T& t, int id, const std::string& word, float duration,
                                      bool rotate) { t.SetOneNPCHeadWord(id, word, duration, rotate); })
      .Method("ModifyPlayerNickName", [](T& t, int id, const std::string& name) { t.ModifyPlayerNickName(id, name); })
      .Method("LetNPCPlayAni", [](T& t, int npcId, int animType) { t.LetNPCPlayAni(npcId, animType); })
      .Method("OwnPlayerGoto", [](T& t, const Vector3& pos) { return t.OwnPlayerGoto(pos); })
      .Method("OnePlayerGoto", [](T& t, int id, const Vector3& pos) { return t.OnePlayerGoto(id, pos); })
      .Method("OwnPlayerGotoObj", [](T& t, engine::GameObject* obj) { return t.OwnPlayerGotoObj(obj); })
      .Method("SetOwnPlayerTargetObj", [](T& t, engine::GameObject* obj) { t.SetOwnPlayerTargetObj(obj); })
      .Method("StopOwnPlayerWalk", [](T& t) { t.StopOwnPlayerWalk(); })
      .Method("SetCanUseJoyStick", [](T& t, bool on) { t.SetCanUseJoyStick(on); })
      .Method("SetOwnPlayerCanRunState", [](T& t, bool on) { t.SetOwnPlayerCanRunState(on); })
      .Method("SyncOwnPlayerPos", [](T& t, const Vector3& pos) { t.SyncOwnPlayerPos(pos); })
      .Method("GetOnePlayerPos", [](T& t, int id) { return PosOf([&](Vector3& p) { return t.GetOnePlayerPos(id, p); }); })
      .Method("GetOwnPlayerPos", [](T& t) { return PosOf([&](Vector3& p) { return t.GetOwnPlayerPos(p); }); })
      // The same two with the place as numbers (found, x, y, z): a script
      // that asks every frame gets no new vector each time.
      .Method("GetOnePlayerPosXYZ", [](T& t, int id) { return NumbersOf([&](Vector3& p) { return t.GetOnePlayerPos(id, p); }); })
      .Method("GetOwnPlayerPosXYZ", [](T& t) { return NumbersOf([&](Vector3& p) { return t.GetOwnPlayerPos(p); }); })
      .Method("GetPetPos", [](T& t, int ownerId) { return PosOf([&](Vector3& p) { return t.GetPetPos(ownerId, p); }); })
      .Method("GetOwnPetPos", [](T& t) { return PosOf([&](Vector3& p) { return t.GetOwnPetPos(p); }); })
      .Method("GetPetObj", [](T& t, int ownerId) { return t.GetPetObj(ownerId); })
      .Method("GetOwnPlayerObj", [](T& t) { return t.GetOwnPlayerObj(); })
      // ---- camera, door, entry ----
      .Method("ResetCameraTarget", [](T& t) { t.ResetCameraTarget(); })
      .Method("CameraAniState", [](T& t, bool playing) { t.CameraAniState(playing); })
      .Method("GetHeadLookCameraYawAngle", [](T& t) { return t.GetHeadLookCameraYawAngle(); })
      .Method("EnterTownWithFirstEnterTownAni",
              [](T& t, Fn onFinish) { t.EnterTownWithFirstEnterTownAni(Callback(std::move(onFinish))); })
      .Method("EnterTownWithLeaveHomeAni",
              [](T& t, Fn onFinish) { t.EnterTownWithLeaveHomeAni(Callback(std::move(onFinish))); })
      .Method("EnterTownWithNoAni", [](T& t) { t.EnterTownWithNoAni(); })
      .Method("TryPlayLeaveHome", [](T& t) { t.TryPlayLeaveHome(); })
      .Method("TryPlayGoHome", [](T& t, float delay, Fn onFinish) { t.TryPlayGoHome(delay, Callback(std::move(onFinish))); })
      .Method("SetHomeDoorObstacleState", [](T& t, bool active) { t.SetHomeDoorObstacleState(active); })
      // ---- touch ----
      .Method("SetOwnPlayerCanClick", [](T& t, bool on) { t.SetOwnPlayerCanClick(on); })
      .Method("SetJoyStickUIPenetrateArea", [](T& t, float w, float h) { t.SetJoyStickUIPenetrateArea(w, h); })
      .Method("SetPanCheckMoveValue", [](T& t, float px, float cm) { t.SetPanCheckMoveValue(px, cm); })
      // The start point reaches the script as one Vector2 of its own.
      .Method("SetPanLeftCallbackFunc",
              [](T& t, Fn fn) {
                // Callback does not fit here because this function receives a point. The early
                // return also keeps the move below from dereferencing an empty optional.
                if (!fn || !fn->IsAlive()) {
                  t.SetPanLeftCallbackFunc({});
                  return;
                }
                t.SetPanLeftCallbackFunc([f = std::move(*fn)](const engine::Vector2& p) {
                  // The script may keep the point after the callback returns, while p is only a
                  // reference to the caller's value; hence a new Vector2 for each call.
                  f.Invoke<void>(lua::Owned<engine::Vector2>{new engine::Vector2(p)});
                });
              })
      .Method("AddExcludeOnUIModuleList", [](T& t, const std::string& name) { t.AddExcludeOnUIModuleList(name); })
      // ---- variables ----
      .Property("PlayerMoveSpeed", &T::PlayerMoveSpeed)
      .Property("MoveIsUseTimeDelta", &T::MoveIsUseTimeDelta)
      .Property("MoveDisPerFrame", &T::MoveDisPerFrame)
      .Property("PlayerMoveAcceleration", &T::PlayerMoveAcceleration)
      .Property("PlayerMoveAniSpeed", &T::PlayerMoveAniSpeed)
      .Property("OffsetOfDesAndMaster", &T::OffsetOfDesAndMaster)
      .Property("OffsetOfPetAndMaster", &T::OffsetOfPetAndMaster)
      .Property("m_fSyncPosTime", &T::m_fSyncPosTime)
      .Property("IsCanJoyStickUntilAutoGoto", &T::IsCanJoyStickUntilAutoGoto)
      .Property("CheckCameraCanViewLength", &T::CheckCameraCanViewLength)
      .Property("CheckCameraCanViewBound", &T::CheckCameraCanViewBound)
      .Property("OwnPlayerLeaveHomeDoorOpenTime", &T::OwnPlayerLeaveHomeDoorOpenTime)
      .Property("OwnPlayerLeaveHomeAniTime", &T::OwnPlayerLeaveHomeAniTime)
      .Property("CanClick", &T::CanClick)
      .Property("ClickObjFunc", [](const T& t) { return Held(t.ClickObjFunc); },
                [](T& t, Fn fn) { t.ClickObjFunc = fn.value_or(lua::LuaFunction{}); })
      .Property("PanLeftCallback", [](const T& t) { return Held(t.PanLeftCallback); },
                [](T& t, Fn fn) { t.PanLeftCallback = fn.value_or(lua::LuaFunction{}); });
}

}  // namespace scenes
