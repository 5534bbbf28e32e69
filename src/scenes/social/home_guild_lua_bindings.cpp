/*
 * Gives scripts the home and guild controllers as Lua classes, both on top of SceneDollBase. Thin
 * lambdas stand between the two sides and reshape what differs: collider lists become raycast
 * hits, a missing function becomes an empty LuaFunction, and C++ out parameters become extra
 * return values. BindHomeAndGuild is the entry point, which InstallHomeAndGuild hands to the Lua
 * manager as a binder.
 */
#include "scenes/social/home_guild_lua_bindings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "scenes/social/game_guild_scene_control.h"
#include "scenes/social/game_home_scene_control.h"

namespace scenes {

namespace {

using engine::Vector3;
using Fn = std::optional<lua::LuaFunction>;

// The scripts' hit list (colliders, nearest first) as hits in that order.
std::vector<engine::RaycastHit> HitsOf(const std::vector<engine::Collider*>& colliders) {
  std::vector<engine::RaycastHit> hits;
  hits.reserve(colliders.size());
  float order = 0.0f;
  for (engine::Collider* c : colliders) {
    // Null entries are dropped and take no rank: {A, null, B} gives A the distance 0 and B the
    // distance 1.
    if (!c) continue;
    engine::RaycastHit h;
    h.collider = c;
    // The distance is a rank, not a length. It rises by one per kept collider, so sorting by
    // distance leaves the scripts' order as it was. The other fields of the hit, its point among
    // them, keep their defaults.
    h.distance = order++;
    hits.push_back(h);
  }
  return hits;
}

// Reads a click function back for scripts. One that is not alive comes back as nullopt instead of
// a dead reference; the setters do the reverse and turn nullopt into an empty LuaFunction, which
// is how a script clears the handler.
template <class C>
Fn ClickFun(const C& c) {
  return c.GetClickObjFun.IsAlive() ? Fn(c.GetClickObjFun) : std::nullopt;
}

void BindHome(lua::State& s) {
  using H = GameHomeSceneControl;
  // ClickObjParam is an optional string in both directions, so a script can tell no value from an
  // empty string.
  s.BindClass<H>("GameHomeSceneControl")
      .Base<SceneDollBase>()
      .Static("GetInst", [] { return H::GetInst(); })
      .StaticProperty("isFirstEnterHome", &H::isFirstEnterHome)
      .Method("CreateHomePlayer",
              [](H& h, const std::string& modelName, int modelScale, int playerId, const std::string& playerName,
                 const Vector3& position) { h.CreateHomePlayer(modelName, modelScale, playerId, playerName, position); })
      .Method("ReleaseObj", [](H& h) { h.ReleaseObj(); })
      .Method("OnClickObjFunc", [](H& h, const std::vector<engine::Collider*>& hits) { h.OnClickObjFunc(HitsOf(hits)); })
      .Method("SetCanHideObjShowState", [](H& h, bool show, bool includeOwnPlayer) {
        h.SetCanHideObjShowState(show, includeOwnPlayer);
      })
      .Method("ResetModelShadowCaster", [](H& h) { h.ResetModelShadowCaster(); })
      .Method("AddExcludeOnUIModuleList", [](H& h, const std::string& name) { h.AddExcludeOnUIModuleList(name); })
      .Property("GetClickObjFun", [](const H& h) { return ClickFun(h); },
                [](H& h, Fn fn) { h.GetClickObjFun = fn.value_or(lua::LuaFunction{}); })
      .Property("ClickObjParam", [](const H& h) { return h.ClickObjParam; },
                [](H& h, std::optional<std::string> name) { h.ClickObjParam = std::move(name); });
}

void BindGuild(lua::State& s) {
  using G = GameGuildSceneControl;
  using Id = std::int32_t;
  // Setters that take an Fn, here the pan callback and GetClickObjFun, accept a missing function
  // and store or pass on an empty one. The movement settings at the end are bound as member
  // pointers: a script's write lands straight in the field, with no setter in between to react to
  // it.
  s.BindClass<G>("GameGuildSceneControl")
      .Base<SceneDollBase>()
      .Static("GetInst", [] { return G::GetInst(); })
      .Static("RandomPoint",
              [](const Vector3& center, float range) {
                // The call gets a statement of its own because C++ leaves the order of function
                // arguments open: inside make_tuple, the vector could be copied before RandomPoint
                // had filled it. The copy is made with new since result ends with the lambda.
                Vector3 result(0.0f);
                const bool ok = G::RandomPoint(center, range, result);
                return std::make_tuple(ok, lua::Owned<Vector3>{new Vector3(result)});
              })
      .Static("RandomPoint",
              [](const Vector3& center) {
                // The same script name once more, for calls that give only a centre; they go to
                // the C++ overload without a range.
                Vector3 result(0.0f);
                const bool ok = G::RandomPoint(center, result);
                return std::make_tuple(ok, lua::Owned<Vector3>{new Vector3(result)});
              })
      .Method("CreateOtherPlayer",
              [](G& g, const std::string& modelName, int modelScale, Id playerId, const std::string& playerName,
                 const Vector3& position, bool isRandomMove, int hpOffsetY, bool isOwnPlayer) {
                g.CreateOtherPlayer(modelName, modelScale, playerId, playerName, position, isRandomMove, hpOffsetY,
                                    isOwnPlayer);
              })
      .Method("RemoveOnePlayer", [](G& g, Id playerId) { g.RemoveOnePlayer(playerId); })
      .Method("RemoveAllPlayer", [](G& g) { g.RemoveAllPlayer(); })
      .Method("OnePlayerGoto", [](G& g, Id playerId, const Vector3& target) { return g.OnePlayerGoto(playerId, target); })
      .Method("SetOnePlayerHeadWord",
              [](G& g, Id playerId, const std::string& word, float duration, bool rotateWithCamera) {
                g.SetOnePlayerHeadWord(playerId, word, duration, rotateWithCamera);
              })
      .Method("ModifyPlayerNickName",
              [](G& g, Id playerId, const std::string& name) { g.ModifyPlayerNickName(playerId, name); })
      .Method("SetSceneObjPos", [](G& g, Id objId, engine::Transform* trans) { g.SetSceneObjPos(objId, trans); })
      .Method("GetSceneObjPos",
              [](G& g, Id objId) {
                // Starts at zero so that the script gets a defined vector even if the look-up
                // writes nothing. A zero vector is also a valid position, so scripts must go by
                // the first result, not by the vector.
                Vector3 pos(0.0f);
                const bool ok = g.GetSceneObjPos(objId, pos);
                return std::make_tuple(ok, lua::Owned<Vector3>{new Vector3(pos)});
              })
      .Method("OnClickObjFunc", [](G& g, const std::vector<engine::Collider*>& hits) { g.OnClickObjFunc(HitsOf(hits)); })
      .Method("SetPanLeftCallbackFunc", [](G& g, Fn fn) { g.SetPanLeftCallbackFunc(fn.value_or(lua::LuaFunction{})); })
      .Method("SetJoyStickUIPenetrateArea",
              [](G& g, float widthRate, float heightRate) { g.SetJoyStickUIPenetrateArea(widthRate, heightRate); })
      .Method("AddExcludeOnUIModuleList", [](G& g, const std::string& name) { g.AddExcludeOnUIModuleList(name); })
      .Method("Release", [](G& g) { g.Release(); })
      .Property("GetClickObjFun", [](const G& g) { return ClickFun(g); },
                [](G& g, Fn fn) { g.GetClickObjFun = fn.value_or(lua::LuaFunction{}); })
      .Property("ClickObjParam", [](const G& g) { return g.ClickObjParam; },
                [](G& g, std::optional<std::string> name) { g.ClickObjParam = std::move(name); })
      .Property("PlayerMoveSpeed", &G::PlayerMoveSpeed)
      .Property("PlayerMoveAcceleration", &G::PlayerMoveAcceleration)
      .Property("PlayerMoveAniSpeed", &G::PlayerMoveAniSpeed)
      .Property("IsCanJoyStickUntilAutoGoto", &G::IsCanJoyStickUntilAutoGoto);
}

}  // namespace

// The two calls may change places, as neither class refers to the other. What they share is the
// base SceneDollBase, whose own methods are bound by BindSocial.
void BindHomeAndGuild(lua::State& state) {
  BindHome(state);
  BindGuild(state);
}

}  // namespace scenes
