/*
 * Exposes the two overlay services to scripts through counted boxes. GetInstance and GetInst
 * return a Shared, which the Convert specialisation passes to PushShared; the two Push functions
 * at the end call PushShared directly. Either way a script's box holds the service until it is
 * collected.
 */
#include "ui/root/overlays/lua_bindings.h"

#include <functional>
#include <optional>

#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "ui/root/overlays/ui_fade_in_out_manager.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace ui {
namespace {

// A service handed to a script: the box counts as one more holder of it.
template <class T>
struct Shared {
  T* service = nullptr;
};

template <class T>
void PushShared(lua_State* L, T* service) {
  if (!service) {
    lua_pushnil(L);
    return;
  }
  // Counted before the box exists, so the drop on collection has a hold to match. With two boxes
  // the count is 2; if the service is then retired, the first collection leaves 1 and the second
  // reaches 0 and deletes it.
  service->AddScriptRef();
  lua::PushObject(L, lua::KeyOf<T>(), nullptr, nullptr, service, service->life(),
                  [](void* p) { static_cast<T*>(p)->DropScriptRef(); });
}

}  // namespace
}  // namespace ui

namespace lua {
// Must be declared before BindOverlays, whose accessors return Shared, and must sit in namespace
// lua; hence the ui namespace is closed and reopened around it.
template <class T>
struct Convert<ui::Shared<T>> {
  static void Push(lua_State* L, const ui::Shared<T>& s) { ui::PushShared(L, s.service); }
};
}  // namespace lua

namespace ui {
namespace {

using Waiting = UI_Waiting_Panel_Manager;
using Fade = UI_FadeInOut_Manager;

// An absent callback becomes an empty function, which the fade view tests for before calling.
std::function<void()> NativeCallback(std::optional<std::function<void()>> cb) {
  return cb ? std::move(*cb) : std::function<void()>{};
}

}  // namespace

void BindOverlays(lua::State& state) {
  lua_State* L = state.L();
  // These numbers are written by hand and have to stay in step with the native FloatType that
  // ShowUI and HideUI take.
  lua::Enum(L, "FloatType", {{"NETCONNECTING", 0}, {"NORMALWAITTING", 1}});

  lua::Class<Waiting>(L, "UI_Waiting_Panel_Manager")
      .Constructor<>()
      .Enum("NetConnectingState", {{"NONE", 0}, {"SHOW", 1}, {"HIDE", 2}, {"CLOSED", 3}})
      .Static("GetInstance", [] { return Shared<Waiting>{&Waiting::GetInstance()}; })
      .Method("ShowImageBG", [](Waiting& w) { return w.ShowImageBG(); })
      .Method("SetSilentMode", [](Waiting& w, bool on) { w.SetSilentMode(on); })
      .Method("SetForceSilentMode", [](Waiting& w, bool on) { w.SetForceSilentMode(on); })
      .Method("ShowUI", [](Waiting& w, FloatType t) { w.ShowUI(t); })
      .Method("ShowUI", [](Waiting& w, FloatType t, float delay) { w.ShowUI(t, delay); })
      .Method("HideUI", [](Waiting& w, FloatType t) { w.HideUI(t); })
      .Method("CheckAndHideFloatUI", [](Waiting& w) { w.CheckAndHideFloatUI(); })
      .Method("ClosedUI", [](Waiting& w) { w.ClosedUI(); })
      .Property("_netConnectingState", &Waiting::_netConnectingState);

  // No constructor is bound here, unlike the waiting class. GetInst creates the service and
  // requests its panel when there is none; IsExist only looks.
  lua::Class<Fade>(L, "UI_FadeInOut_Manager")
      .Static("GetInst", [] { return Shared<Fade>{&Fade::GetInst()}; })
      .Static("IsExist", [] { return Fade::IsExist(); })
      .Method("FadeIn",
              [](Fade& f, float duration, std::optional<lua::LuaFunction> fn,
                 std::optional<std::function<void()>> cb) {
                // An absent script function turns into an empty LuaFunction, which the view skips
                // because it is not alive.
                f.FadeIn(duration, fn.value_or(lua::LuaFunction{}), NativeCallback(std::move(cb)));
              })
      .Method("FadeOut",
              [](Fade& f, float duration, std::optional<lua::LuaFunction> fn,
                 std::optional<std::function<void()>> cb) {
                f.FadeOut(duration, fn.value_or(lua::LuaFunction{}), NativeCallback(std::move(cb)));
              })
      .Method("CloseUI", [](Fade& f) { f.CloseUI(); });
}

void PushWaitingOverlay(lua_State* L) { PushShared(L, &Waiting::GetInstance()); }

void PushFadeOverlay(lua_State* L) { PushShared(L, &Fade::GetInst()); }

}  // namespace ui
