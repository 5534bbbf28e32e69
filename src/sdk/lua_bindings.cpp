#include "sdk/lua_bindings.h"

#include <optional>
#include <string>

#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "sdk/sdk_manager.h"

namespace sdk {

namespace {

// A script function as a platform callback (nothing when absent).
std::function<void()> Callback(std::optional<lua::LuaFunction> f) {
  if (!f || !*f) return {};
  return [fn = std::move(*f)] { fn.Invoke<void>(); };
}

}  // namespace

void BindSdk(lua::State& state) {
  lua_State* L = state.L();
  using M = SDKManager;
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
        m.OnRoleCreate(id, nickname, createTime);
      })
      .Method("OnRoleLogin", [](M& m) { m.OnRoleLogin(); })
      .Method("OnPlyerLogin", [](M& m, std::uint64_t createTime) { m.OnPlyerLogin(createTime); })
      .Method("OnValueChanged", [](M& m, std::uint32_t key, std::int64_t delta, std::int32_t source) {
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

  // The stand-in platform: a tag class that holds only static members.
  struct StandIn {};
  lua::Class<StandIn>(L, "SDKStandIn")
      .Static("PostInitResult", [](bool ok) { M::PostInitResult(ok); })
      .Static("PostLoginSuccess", [](const std::string& info) { M::PostLoginSuccess(info); })
      .Static("PostLoginFailure", [] { M::PostLoginFailure(); })
      .Static("PostLogout", [] { M::PostLogout(); })
      .Static("PostSwitchAccount", [](std::optional<std::string> info) { M::PostSwitchAccount(std::move(info)); })
      .Static("Calls", [] { return M::Instance().Calls(); })
      .Static("ClearCalls", [] { M::Instance().ClearCalls(); })
      .Static("SetPlatformData",
              [](const std::string& key, const std::string& value) { M::platformConfig.SetData(key, value); })
      .Static("GetPlatformData", [](const std::string& key) { return M::platformConfig.GetData(key); })
      .StaticProperty("AutoInitSucceeds", &M::AutoInitSucceeds)
      .StaticProperty("AutoAnswerLogout", &M::AutoAnswerLogout)
      .StaticProperty("AutoLoginInfo", [] { return M::AutoLoginInfo; },
                      [](std::optional<std::string> info) { M::AutoLoginInfo = std::move(info); });
}

}  // namespace sdk
