/*
 * Exposes the island controller and its screen class to scripts through thin lambdas that forward
 * to the C++ members. Instance methods act on the object the script holds, while the class-wide
 * Lua_ entries look up the live controller themselves and throw when there is none. Callbacks a
 * script may omit pass through OrEmpty on the way.
 */
#include "scenes/social/island_lua_bindings.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "lua/bind.h"
#include "lua/script_callable.h"
#include "lua/state.h"
#include "scenes/social/isle_of_conquest_scene_control.h"
#include "scenes/social/ui_isle_ctrl.h"

namespace scenes {

namespace {

// Turns an absent callback into an empty std::function, the form the controller tests for before
// it calls or registers one.
template <class F>
F OrEmpty(std::optional<F> f) {
  return f ? std::move(*f) : F{};
}

// Player ids are strings in CreatePlayer and MovePlayer but an int in PlayPlayerAnime, which looks
// up the decimal text: 7 finds the player created as "7", not one created as "07".
void BindIsleOfConquest(lua::State& s) {
  using C = IsleOfConquestSceneControl;
  using AnimType = C::AnimType;
  using TapFn = std::function<void(engine::GameObject*)>;
  using PanFn = std::function<void(float, float)>;
  s.BindClass<C>("IsleOfConquestSceneControl")
      .Base<SceneCharCtrl>()
      .StaticProperty("Instance", [] { return C::Instance; })
      .Property("UiCamera", [](C& c) { return c.UiCamera(); })
      .Property("UpdateFun", [](C& c) { return lua::ScriptOf(c.UpdateFun); },
                [](C& c, std::optional<lua::LuaFunction> fn) { c.UpdateFun = lua::FromScript<>(std::move(fn)); })
      .Method("CreatePlayer",
              [](C& c, const std::string& id, const std::string& model, float scale, std::optional<TapFn> loaded) {
                // Without a function the doll is still created. A given one is called once when
                // the doll arrives, with null if the doll came without a model.
                c.CreatePlayer(id, model, scale, OrEmpty(std::move(loaded)));
              })
      .Method("PlayPlayerAnime", [](C& c, int id, AnimType anim) { c.PlayPlayerAnime(id, anim); })
      .Method("PlayPlayerAnime",
              [](C& c, int id, AnimType anim, bool stopDieFirst) { c.PlayPlayerAnime(id, anim, stopDieFirst); })
      .Method("MovePlayer",
              [](C& c, const std::string& id, const std::vector<float>& path,
                 std::optional<std::function<void()>> done) { c.MovePlayer(id, path, OrEmpty(std::move(done))); })
      .Method("Clear", [](C& c) { c.Clear(); })
      .Method("IsInFrustum", [](C& c, engine::Transform* target) { return c.IsInFrustum(target); })
      .Method("SetPointerRot",
              [](C& c, engine::Transform* target, engine::Transform* pointer) { c.SetPointerRot(target, pointer); })
      .Static("Lua_CameraFollowTarget", [](engine::Transform* target) { C::Lua_CameraFollowTarget(target); })
      .Static("Lua_InitSceneBound", [](const std::vector<float>& points) { C::Lua_InitSceneBound(points); })
      .Static("Lua_GetRandomHeight", [] { return C::Lua_GetRandomHeight(); })
      .Static("Lua_RegisterGestureEventHandlers",
              [](std::optional<TapFn> tap, std::optional<PanFn> pan, std::optional<PanFn> panEnd) {
                // An empty function leaves its slot as it was: registering only tap keeps earlier
                // pan and panEnd handlers. Lua_ClearGestureEventHandlers drops all three.
                C::Lua_RegisterGestureEventHandlers(OrEmpty(std::move(tap)), OrEmpty(std::move(pan)),
                                                    OrEmpty(std::move(panEnd)));
              })
      .Static("Lua_ClearGestureEventHandlers", [] { C::Lua_ClearGestureEventHandlers(); });
}

// CellScrolledAction is a single slot: assigning a function replaces the previous one instead of
// adding a listener beside it.
void BindUIIsleCtrl(lua::State& s) {
  using U = UIIsleCtrl;
  s.BindClass<U>("UIIsleCtrl")
      .Base<engine::Behaviour>()
      .Method("GetPointer", [](U& u) { return u.GetPointer(); })
      .Method("ReleasePointer", [](U& u, engine::GameObject* pointer) { u.ReleasePointer(pointer); })
      .Property("CellScrolledAction", [](U& u) { return lua::ScriptOf(u.CellScrolledAction); },
                [](U& u, std::optional<lua::LuaFunction> fn) { u.CellScrolledAction = lua::FromScript<>(std::move(fn)); });
}

}  // namespace

void BindIsland(lua::State& state) {
  BindIsleOfConquest(state);
  BindUIIsleCtrl(state);
}

}  // namespace scenes
