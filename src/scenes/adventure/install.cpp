/*
 * Makes the adventure movement component usable from scene data and from scripts. InstallAdventure
 * registers the component under its name and hands BindAdventure to the script manager, which
 * needs it to fill a script state. BindAdventure describes the properties and methods the scripts
 * see, nearly all through small lambdas that forward to the controller. Script functions stored in
 * the controller's callbacks are wrapped on the way in and looked up again on the way out.
 */
#include "scenes/adventure/install.h"

#include <optional>
#include <string>
#include <tuple>

#include "characters/doll_control.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/adventure/script_callback.h"
#include "script/lua_manager.h"
#include "ui/interaction/bubble_info.h"

namespace scenes {

namespace {
using engine::Vector3;
using Fn = std::optional<lua::LuaFunction>;
using P = PlayerMoveController;

}  // namespace

// The controller, the doll's position (a vector of its own for the script)
// and the target object.
struct MoveFuncCall {
  // The position arrives as a reference that may end with the call, while a script can keep its
  // argument. The script therefore gets a heap copy of its own, passed in an owning wrapper.
  void operator()(const lua::LuaFunction& fn, P* c, const Vector3& v, engine::GameObject* t) const {
    fn.Invoke<void>(c, lua::Owned<Vector3>{new Vector3(v)}, t);
  }
};

P::MoveFunc MoveFuncOf(Fn f) { return FromScript<P*, const Vector3&, engine::GameObject*>(std::move(f), MoveFuncCall{}); }
// Looks the script function up by the adapter type and argument list that MoveFuncOf wrapped it
// with. The two functions have to name the same ones, so a change to the callback's signature must
// be made in both and in MoveFuncCall.
std::optional<lua::LuaFunction> ScriptOfMove(const P::MoveFunc& f) {
  return lua::ScriptOfAdapted<MoveFuncCall, P*, const Vector3&, engine::GameObject*>(f);
}

// The strings are the names scripts use, so renaming one breaks the scripts that use it, with no
// error when this code is built. A property given a getter alone, such as PlayerDoll or
// remainingDistance, has no setter here. The start and stop callbacks go through MoveFuncOf
// because of their vector argument; the area callbacks take a collider, the stay callback a bool
// as well, and use FromScript without an adapter.
void BindAdventure(lua::State& s) {
  s.BindClass<P>("PlayerMoveController")
      .Base<engine::Behaviour>()
      .Property("PlayerID", &P::PlayerID)
      .Property("CanClick", &P::CanClick)
      .Property("StartMoveFunc", [](P& p) { return ScriptOfMove(p.StartMoveFunc); },
                [](P& p, Fn f) { p.StartMoveFunc = MoveFuncOf(std::move(f)); })
      .Property("StopMoveFunc", [](P& p) { return ScriptOfMove(p.StopMoveFunc); },
                [](P& p, Fn f) { p.StopMoveFunc = MoveFuncOf(std::move(f)); })
      .Property("EnterAreaFunc", [](P& p) { return lua::ScriptOf(p.EnterAreaFunc); },
                [](P& p, Fn f) { p.EnterAreaFunc = FromScript<engine::Collider*>(std::move(f)); })
      .Property("ExitAreaFunc", [](P& p) { return lua::ScriptOf(p.ExitAreaFunc); },
                [](P& p, Fn f) { p.ExitAreaFunc = FromScript<engine::Collider*>(std::move(f)); })
      .Property("StayAreaFunc", [](P& p) { return lua::ScriptOf(p.StayAreaFunc); },
                [](P& p, Fn f) { p.StayAreaFunc = FromScript<engine::Collider*, bool>(std::move(f)); })
      .Property("PlayerDoll", [](P& p) { return p.PlayerDoll(); })
      .Property("IsJoyStickMode", [](P& p) { return p.IsJoyStickMode(); },
                [](P& p, bool on) { p.SetIsJoyStickMode(on); })
      .Property("IsJoyStickStop", [](P& p) { return p.IsJoyStickStop(); },
                [](P& p, bool on) { p.SetIsJoyStickStop(on); })
      .Property("IsCanJoyStickUntilAutoGoto", [](P& p) { return p.IsCanJoyStickUntilAutoGoto(); },
                [](P& p, bool on) { p.SetIsCanJoyStickUntilAutoGoto(on); })
      .Property("IsWalkingAniPlay", [](P& p) { return p.IsWalkingAniPlay(); })
      .Property("MoveTargetObj", [](P& p) { return p.MoveTargetObj(); })
      .Property("remainingDistance", [](P& p) { return p.remainingDistance(); })
      .Property("PetTarget", [](P& p) { return p.PetTarget(); },
                [](P& p, engine::Transform* t) { p.SetPetTarget(t); })
      .Property("PetMoveCtrl", [](P& p) { return p.PetMoveCtrl(); }, [](P& p, P* pet) { p.SetPetMoveCtrl(pet); })
      .Property("ForwardHalfAngle", [](P& p) { return p.ForwardHalfAngle(); },
                [](P& p, float a) { p.SetForwardHalfAngle(a); })
      .Property("BubblePlayerName", [](P& p) { return p.BubblePlayerName(); })
      .Property("BubbleHeadWord", [](P& p) { return p.BubbleHeadWord(); })
      .Method("Init", [](P& p) { p.Init(); })
      .Method("SetPlayerSpeed", [](P& p, float speed, float acc) { p.SetPlayerSpeed(speed, acc); })
      .Method("SetPlayerMoveInfo", [](P& p, bool useTime, float perFrame) { p.SetPlayerMoveInfo(useTime, perFrame); })
      .Method("SetStopDistance", [](P& p, float d) { p.SetStopDistance(d); })
      .Method("SetIsOwePlayer", [](P& p, bool own) { p.SetIsOwePlayer(own); })
      .Method("SetIsOwePet", [](P& p, bool pet) { p.SetIsOwePet(pet); })
      .Method("SetTagetObj", [](P& p, engine::GameObject* go) { p.SetTagetObj(go); })
      // The out flag comes back as a second result: ok, arrived = c:GotoTarget(v, snap).
      .Method("GotoTarget",
              [](P& p, const Vector3& v, bool snap) {
                // Starts as false, so the script's second result has a defined value even if the
                // call leaves the flag untouched.
                bool arrived = false;
                // A statement of its own, because the order in which function arguments are
                // evaluated is not fixed: inside make_tuple, arrived could be read before the call
                // has set it.
                const bool ok = p.GotoTarget(v, snap, arrived);
                return std::make_tuple(ok, arrived);
              })
      .Method("GotoTargetObj",
              [](P& p, engine::GameObject* go, bool snap) {
                bool arrived = false;
                // Called ahead of make_tuple for the same reason as in GotoTarget, and the script
                // gets the same pair of results.
                const bool ok = p.GotoTargetObj(go, snap, arrived);
                return std::make_tuple(ok, arrived);
              })
      .Method("SetTargetDirection", [](P& p, const Vector3& v) { p.SetTargetDirection(v); })
      .Method("StopMove", [](P& p) { p.StopMove(); })
      .Method("StopWalk", [](P& p) { p.StopWalk(); })
      .Method("StopWalkAni", [](P& p) { p.StopWalkAni(); })
      .Method("UpdateCapsuleCollider", [](P& p) { p.UpdateCapsuleCollider(); })
      .Method("Release", [](P& p, bool delayed) { p.Release(delayed); })
      .Method("SetShowState", [](P& p, bool show) { p.SetShowState(show); })
      .Method("SetPlayerName", [](P& p, const std::string& name, bool atHead, float len,
                                  float bound) { p.SetPlayerName(name, atHead, len, bound); })
      .Method("SetPlayerHeadWord", [](P& p, const std::string& text, float duration, bool rotate, bool lowered,
                                      float len, float bound) {
        p.SetPlayerHeadWord(text, duration, rotate, lowered, len, bound);
      });
}

void InstallAdventure() {
  // The guard is static, so repeated calls share it and the block below is not run again for the
  // same world; otherwise the binder would be added twice.
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<PlayerMoveController>("PlayerMoveController");
    // Only hands the function over; the class is bound when BindAdventure is called with a state.
    script::LuaManager::AddBinder(&BindAdventure);
    InstallAreas();
    InstallMap();
  });
}

}  // namespace scenes
