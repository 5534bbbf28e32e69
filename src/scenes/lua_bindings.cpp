/*
 * Exposes the scene scheduler's static operations to Lua as one class, through lambdas that
 * capture nothing and forward to the scheduler. Parameters that may be nil arrive as std::optional
 * and become plain defaults before the forward, so the scheduler never sees an optional. GCMode
 * goes through a getter, so a read asks for the present value instead of one copied while binding.
 */
#include "scenes/lua_bindings.h"

#include <optional>
#include <string>

#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "scenes/scene_scheduler_native.h"

namespace scenes {

void BindScenes(lua::State& state) {
  using S = SceneSchedulerNative;
  using Fn = std::optional<lua::LuaFunction>;
  state.BindClass<S>("ClientFramework.SceneSchedulerNative")
      .Enum("SceneSchedulerGCMode", {{"ALWAYS", 0}, {"ON_CHANGE_SCENE", 1}, {"TIME_INTERVAL", 2}})
      // A nil name is no binding error: it reads as the empty name, which
      // AddScene refuses with its own error line and no group has.
      .Static("AddScene", [](int id, std::optional<std::string> name) { S::AddScene(id, name.value_or("")); })
      .Static("SetMainScene",
              [](int id, std::optional<std::string> name) { S::SetMainScene(id, name.value_or("")); })
      .Static("SetPreloadScene", [](int id) { S::SetPreloadScene(id); })
      .Static("SetNeedLoading", [](bool need, bool keep) { S::SetNeedLoading(need, keep); })
      .Static("SetFadeDuration", [](float seconds) { S::SetFadeDuration(seconds); })
      .Static("SetForceGC", [](bool force) { S::SetForceGC(force); })
      .Static("NextGotoGC", [] { S::NextGotoGC(); })
      .Static("Goto",
              [](int id, Fn loaded, Fn finished, Fn check, std::optional<float> weight, Fn failed) {
                // A nil callback is passed on as an empty LuaFunction and a nil weight as 0.0f, so
                // Goto gets all six arguments. With id 7 and only the finished callback, it
                // receives 7, an empty function, that callback, an empty function, 0.0f and an
                // empty function.
                S::Goto(id, loaded.value_or(lua::LuaFunction{}), finished.value_or(lua::LuaFunction{}),
                        check.value_or(lua::LuaFunction{}), weight.value_or(0.0f),
                        failed.value_or(lua::LuaFunction{}));
              })
      .Static("IsBusy", [] { return S::IsBusy(); })
      .Static("GetLoadProgress", [] { return S::GetLoadProgress(); })
      .Static("ClearScene", [] { S::ClearScene(); })
      .Static("ClearScene", [](int id) { S::ClearScene(id); })
      .Static("Find", [](const std::string& name) { return S::Find(name); })
      .Static("IsInLoading", [] { return S::IsInLoading(); })
      .Static("IsGCInThisLoading", [] { return S::IsGCInThisLoading(); })
      // The collection policy chosen from the device's memory (SceneSchedulerGCMode).
      .StaticProperty("GCMode", [] { return static_cast<int>(S::GCMode); });
}

}  // namespace scenes
