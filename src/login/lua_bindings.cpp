#include "login/lua_bindings.h"

#include <memory>
#include <optional>

#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "login/login_manager.h"

namespace login {

namespace {

// A slot's script value: the function the script set, handed back as it came.
template <class Slot>
std::optional<lua::LuaFunction> ScriptFunction(const Slot& slot) {
  const auto& held = slot.ScriptValue();
  if (!held) return std::nullopt;
  return *std::static_pointer_cast<lua::LuaFunction>(held);
}

void SetAction(ActionSlot& slot, std::optional<lua::LuaFunction> fn) {
  if (!fn || !*fn) {
    slot.SetScript(nullptr);
    return;
  }
  auto held = std::make_shared<lua::LuaFunction>(std::move(*fn));
  slot.SetScript([held] { held->Invoke<void>(); }, held);
}

void SetBoolAction(BoolSlot& slot, std::optional<lua::LuaFunction> fn) {
  if (!fn || !*fn) {
    slot.SetScript(nullptr);
    return;
  }
  auto held = std::make_shared<lua::LuaFunction>(std::move(*fn));
  slot.SetScript([held](bool ok) { held->Invoke<void>(ok); }, held);
}

}  // namespace

void BindLogin(lua::State& state) {
  lua_State* L = state.L();
  using M = LoginManager;
  lua::Class<M>(L, "LoginManager")
      .Base<core::Manager>()
      .Base<core::Base>()
      .Method("ShowLoginPanel", &M::ShowLoginPanel)
      .Method("LoginVerifyReq", &M::LoginVerifyReq)
      .Method("GameVerifyReq", &M::GameVerifyReq)
      .Method("Logout", &M::Logout)
      .Method("UnLogin", &M::UnLogin)
      .Method("Login", &M::Login)
      .Method("Relogin", &M::Relogin)
      .Method("JumpToCheckUpdate", &M::JumpToCheckUpdate)
      .Method("CloseLogin", &M::CloseLogin)
      .Method("SwitchAccount", &M::SwitchAccount)
      .Method("ExitGame", &M::ExitGame)
      .Method("IsInGame", &M::IsInGame)
      .Method("ForceLogOut", &M::ForceLogOut)
      .Method("CheckIsSupportThirdPay", &M::CheckIsSupportThirdPay)
      .Method("TestClientException", [](M& m) { m.TestClientException(); })
      .Property(
          "LoginSuccessHandler", [](const M& m) { return ScriptFunction(m.LoginSuccessHandler); },
          [](M& m, std::optional<lua::LuaFunction> f) { SetAction(m.LoginSuccessHandler, std::move(f)); })
      .Property(
          "GameReadyHandler", [](const M& m) { return ScriptFunction(m.GameReadyHandler); },
          [](M& m, std::optional<lua::LuaFunction> f) { SetAction(m.GameReadyHandler, std::move(f)); })
      .Property(
          "LoginVerifiedHandler", [](const M& m) { return ScriptFunction(m.LoginVerifiedHandler); },
          [](M& m, std::optional<lua::LuaFunction> f) { SetBoolAction(m.LoginVerifiedHandler, std::move(f)); })
      .Property(
          "GameVerifiedHandler", [](const M& m) { return ScriptFunction(m.GameVerifiedHandler); },
          [](M& m, std::optional<lua::LuaFunction> f) { SetBoolAction(m.GameVerifiedHandler, std::move(f)); })
      .Property(
          "Account", [](const M& m) { return m.Account(); },
          [](M& m, std::optional<std::string> v) { m.SetAccount(std::move(v)); })
      .Property(
          "Password", [](const M& m) { return m.Password(); },
          [](M& m, std::optional<std::string> v) { m.SetPassword(std::move(v)); })
      .Property(
          "errorcode_connect", [](const M& m) { return static_cast<std::int32_t>(m.errorcode_connect); },
          [](M& m, std::int32_t v) { m.errorcode_connect = static_cast<M::ErrorCodeConnect>(v); })
      .Property(
          "errorcode_verify", [](const M& m) { return static_cast<std::int32_t>(m.errorcode_verify); },
          [](M& m, std::int32_t v) { m.errorcode_verify = static_cast<M::ErrorCodeVerify>(v); })
      .Property("Accid", [](const M& m) { return m.Accid(); })
      .StaticProperty("Instance", []() -> M* { return M::Instance(); })
      .Enum("ErrorCodeConnect",
            {{"CONNECT_ERROR_NONE", 0}, {"CONNECT_ERROR_UNUSUAL", 1}, {"CONNECT_ERROR_TIMEOUT", 2}})
      .Enum("ErrorCodeVerify", {{"VERIFY_ERROR_NONE", 0},
                                {"VERIFY_ERROR_LOGIN_PARAM", 1},
                                {"VERIFY_ERROR_LOGIN_PASSWORD", 2},
                                {"VERIFY_ERROR_LOGIN_FIRSTCREATE", 4},
                                {"VERIFY_ERROR_GAME_VERIFY", 5},
                                {"VERIFY_ERROR_GAME_OVERLOAD", 6}});
}

}  // namespace login
