/*
 * Registers four SDK classes with the script state: the manager, the native SDK wrapper, the
 * sharing manager and the push service. Scripts reach the first two through a property that
 * returns the singleton; the last two are bound as core::Manager types. The wrappers mainly
 * forward; what they add is turning an optional script function into a std::function and an
 * optional list into a pointer. The manager's flags are bound by address, so scripts and the C++
 * layers work on the same variables.
 */
#include "sdk/lua_bindings.h"

#include <optional>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/objects/gameobject.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "sdk/sdk_manager.h"
#include "sdk/services/sdk_push_service.h"
#include "sdk/services/vask_share_manager.h"

namespace sdk {

namespace {

// A script function as a platform callback (nothing when absent).
std::function<void()> Callback(std::optional<lua::LuaFunction> f) {
  // An absent argument and a handle that tests false both give an empty std::function. Calling
  // that would throw std::bad_function_call, so whoever receives the result has to test it first.
  if (!f || !*f) return {};
  // The closure takes over the handle, which therefore lives as long as a copy of the callback
  // does. The script function gets no arguments and its results are dropped.
  return [fn = std::move(*f)] { fn.Invoke<void>(); };
}

}  // namespace

void BindSdk(lua::State& state) {
  lua_State* L = state.L();
  using M = SDKManager;
  // Flags given by address share the manager's storage; the lambdas, such as those for
  // loginSDKCBInfo and ChannelId, produce the value on each read. Login and SetLoginFailedListener
  // pass no owner object here, unlike the login layer, and accept a missing function; PayItem and
  // Pay take a plain LuaFunction. Initialize goes straight to the manager's own Initialize,
  // whereas the core layer calls InitializeAfterSignOut and then puts loginSDKCBInfo back. The
  // UploadType numbers, 0 to 6, are literals here, so C++ code that relies on the same values has
  // to be kept equal by hand.
  lua::Class<M>(L, "SDKManager")
      .StaticProperty("Instance", []() -> M* { return &M::Instance(); })
      .StaticProperty("isLogoutSucc", &M::isLogoutSucc)
      .StaticProperty("isSwitchAcc", &M::isSwitchAcc)
      .StaticProperty("logoutDoNotNeedRep", &M::logoutDoNotNeedRep)
      .StaticProperty("SupportThirdPay", &M::SupportThirdPay)
      .StaticProperty("SupportWebActivity", &M::SupportWebActivity)
      .StaticProperty("hasReceiveRelogin", &M::hasReceiveRelogin)
      .StaticProperty("isShouldRelogin", &M::isShouldRelogin)
      .StaticProperty("hasCallSDKLogin", &M::hasCallSDKLogin)
      .StaticProperty("hasCallInitialize", &M::hasCallInitialize)
      .StaticProperty("loginSDKCBInfo", [] { return M::loginSDKCBInfo; })
      .StaticProperty("ChannelId", [] { return M::ChannelId(); })
      .StaticProperty("ChannelName", [] { return M::ChannelName(); })
      .StaticProperty("isInitSucc", &M::isInitSucc)
      .StaticProperty("isInitRetry", &M::isInitRetry)
      .Method("GetGroupChannel", [](M&) { return M::GetGroupChannel(); })
      .Method("Init", [](M& m) { m.Init(); })
      .Method("InitSDK", [](M& m) { m.InitSDK(); })
      .Method("InvokeLoginFailCallback", [](M& m) { m.InvokeLoginFailCallback(); })
      .Method("OnExitGame", [](M& m) { m.OnExitGame(); })
      .Method("OnPaySuccess", [](M& m, const std::string& bill) { m.OnPaySuccess(bill); })
      .Method("PayItem", [](M& m, const std::string& json, lua::LuaFunction fn) { m.PayItem(json, std::move(fn)); })
      .Method("Pay", [](M& m, const std::string& json, lua::LuaFunction fn) { m.Pay(json, std::move(fn)); })
      .Method("Initialize", [](M& m) { m.Initialize(); })
      .Method("Login", [](M& m, std::optional<lua::LuaFunction> onSuccess) { m.Login(Callback(std::move(onSuccess))); })
      .Method("SetLoginFailedListener",
              [](M& m, std::optional<lua::LuaFunction> onFailed) { m.SetLoginFailedListener(Callback(std::move(onFailed))); })
      .Method("Logout", [](M& m) { m.Logout(); })
      .Method("LogoutDoNotNeedRep", [](M& m) { m.LogoutDoNotNeedRep(); })
      .Method("ExitGame", [](M& m, std::optional<lua::LuaFunction> exitGame) { m.ExitGame(Callback(std::move(exitGame))); })
      .Method("OnSDKLoginGame", [](M& m, const std::string& id, const std::string& name, const std::string& token) {
        m.OnSDKLoginGame(id, name, token);
      })
      .Method("OnRoleCreate", [](M& m, std::uint64_t id, const std::string& nickname, std::uint64_t createTime) {
        // The id and the creation time are unsigned 64-bit; a narrower parameter type in the
        // lambda would cut off large values.
        m.OnRoleCreate(id, nickname, createTime);
      })
      .Method("OnRoleLogin", [](M& m) { m.OnRoleLogin(); })
      .Method("OnPlyerLogin", [](M& m, std::uint64_t createTime) { m.OnPlyerLogin(createTime); })
      .Method("OnValueChanged", [](M& m, std::uint32_t key, std::int64_t delta, std::int32_t source) {
        // The delta is signed, so a decrease can be passed as a negative number, such as -5.
        m.OnValueChanged(key, delta, source);
      })
      .Method("OnTutorialComplete", [](M& m) { m.OnTutorialComplete(); })
      .Method("OnChangeLanguage", [](M& m, const std::string& language) { m.OnChangeLanguage(language); })
      .Enum("UploadType", {{"CreateRole", 0},
                           {"EnterGame", 1},
                           {"RoleLevelUp", 2},
                           {"ExitGame", 3},
                           {"CompleteTutorial", 4},
                           {"PaySuccess", 5},
                           {"ChangeLanguage", 6}});

  using V = VaskSDKMgr;
  lua::Class<V>(L, "VaskSDKMgr")
      .StaticProperty("Inst", []() -> V* { return &V::Inst(); })
      .StaticProperty("SDK_RECEIVER", [] { return std::string(V::SDK_RECEIVER); })
      .Method("Init", [](V& v) { v.Init(); })
      .Method("Login", [](V& v) { v.Login(); })
      .Method("Logout", [](V& v) { v.Logout(); })
      .Method("SwitchAccount", [](V& v) { v.SwitchAccount(); })
      .Method("ExitGame", [](V& v) { v.ExitGame(); })
      .Method("GetChannel", [](V& v) { return v.GetChannel(); })
      .Method("GetSdkVersion", [](V& v) { return v.GetSdkVersion(); })
      .Method("GetVipInfo", [](V& v, const std::string& t) { v.GetVipInfo(t); })
      .Method("OnExitGame", [](V& v) { v.OnExitGame(); })
      .Method("ShowToolBar", [](V& v, bool on) { v.ShowToolBar(on); })
      .Method("SetListener", [](V& v) { v.SetListener(); })
      .Method("channelId", [](V& v) { return v.channelId(); })
      .Method("LogEvents", [](V& v, const std::string& id, const std::string& data) { v.LogEvents(id, data); })
      .Method("LogEventsByDataType", [](V& v, const std::string& code) { v.LogEventsByDataType(code); });

  lua::Class<VaskShareManager>(L, "VaskShareManager")
      .Base<core::Manager>()
      .Method("OpenSomeChange",
              [](VaskShareManager& m, std::optional<std::vector<std::int32_t>> hidden, const std::string& text,
                 std::optional<lua::LuaFunction> before, std::optional<lua::LuaFunction> after) {
                // A missing list arrives as nullptr and an empty one as a pointer to an empty
                // vector, so the callee can tell them apart. The pointer refers to this lambda's
                // own parameter and is valid only until the lambda returns: anything needed later,
                // for instance in the two callbacks, has to be copied.
                m.OpenSomeChange(hidden ? &*hidden : nullptr, text, Callback(std::move(before)),
                                 Callback(std::move(after)));
              })
      .Method("OnShareResultHandler", [](VaskShareManager& m, int requestId, int state, int platform) {
        // The form below shares this name and passes on the same three values, so a change to one
        // belongs in the other too.
        m.OnShareResultHandler(requestId, state, platform);
      })
      // With the SDK's result table, which the outcome does not read.
      .Method("OnShareResultHandler",
              [](VaskShareManager& m, int requestId, int state, int platform, std::optional<lua::LuaTable>) {
                m.OnShareResultHandler(requestId, state, platform);
              })
      .Method("EditorImpl", [](VaskShareManager& m, engine::GameObject* receiver) { m.EditorImpl(receiver); });

  lua::Class<SDKPushService>(L, "SDKPushService")
      .Base<core::Manager>()
      .Method("DisableDebug", [](SDKPushService& p, bool off) { p.DisableDebug(off); })
      .Method("ShowNotifyDelay", [](SDKPushService& p, std::int32_t uid, std::int64_t second, std::int32_t from,
                                    std::int32_t to, const std::string& title, const std::string& content) {
        p.ShowNotifyDelay(uid, second, from, to, title, content);
      })
      .Method("ShowNotifyWhenRepeat", [](SDKPushService& p, std::int32_t uid, const std::string& text,
                                         std::int64_t v1, std::int64_t v2) { p.ShowNotifyWhenRepeat(uid, text, v1, v2); })
      .Method("CancelNotify", [](SDKPushService& p, std::int32_t uid) { p.CancelNotify(uid); })
      .Method("TogglePushSets", [](SDKPushService& p, std::int32_t v, bool flag) { p.TogglePushSets(v, flag); })
      .Method("ToggleOnBootUpAuto", [](SDKPushService& p) { p.ToggleOnBootUpAuto(); });
}

}  // namespace sdk
