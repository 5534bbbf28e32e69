/*
 * Makes the login manager and the role controller available to Lua and converts script values into
 * what the C++ side takes. A handler set by a script is wrapped in a C++ callable and put in its
 * slot together with the Lua function, so reading the property gives that function back. A role
 * list from a script is checked and rebuilt as a protobuf reply before the controller gets it.
 * BindLogin is the entry point and registers both classes.
 */
#include "login/lua_bindings.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "core/game_module.h"
#include "login/login_manager.h"
#include "login/role_controller.h"

namespace login {

namespace {

// A slot's script value: the function the script set, handed back as it came.
template <class Slot>
std::optional<lua::LuaFunction> ScriptFunction(const Slot& slot) {
  // The slot holds the script value without its type, and the cast below is not checked. It relies
  // on SetAction and SetBoolAction storing a shared lua::LuaFunction here; a value of another type
  // would make it undefined behaviour.
  const auto& held = slot.ScriptValue();
  if (!held) return std::nullopt;
  return *std::static_pointer_cast<lua::LuaFunction>(held);
}

void SetAction(ActionSlot& slot, std::optional<lua::LuaFunction> fn) {
  // An absent value and a LuaFunction that tests false both clear the script's handler, so an
  // empty function is not wrapped as if it could be called.
  if (!fn || !*fn) {
    slot.SetScript(nullptr);
    return;
  }
  // The callable and the stored script value share this one object, so the Lua function lives as
  // long as the slot keeps either of them.
  auto held = std::make_shared<lua::LuaFunction>(std::move(*fn));
  slot.SetScript([held] { held->Invoke<void>(); }, held);
}

// Works like SetAction, except that the verdict is passed on to the script as its one argument.
void SetBoolAction(BoolSlot& slot, std::optional<lua::LuaFunction> fn) {
  if (!fn || !*fn) {
    slot.SetScript(nullptr);
    return;
  }
  auto held = std::make_shared<lua::LuaFunction>(std::move(*fn));
  slot.SetScript([held](bool ok) { held->Invoke<void>(ok); }, held);
}

// The index is the role's position in the Lua array, counted from 1. Because this does not return,
// the default case in RoleIdOf needs no value.
[[noreturn]] void BadList(int index, const char* what) {
  throw std::invalid_argument("invalid arguments to method: RoleController.OnListRoleResponse (role " +
                              std::to_string(index) + ": " + what + ")");
}

std::uint64_t RoleIdOf(const lua::Value& v, int index) {
  switch (v.kind()) {
    case lua::Value::Kind::Number: return lua::UInt64FromNumber(v.AsNumber());
    case lua::Value::Kind::Int64:
    // Both 64-bit kinds take the signed route. The cast back works modulo 2^64, so the bits are
    // kept: a signed result of -1 becomes 18446744073709551615.
    case lua::Value::Kind::UInt64: return static_cast<std::uint64_t>(v.AsInt64());
    default: BadList(index, "id is not a number");
  }
}

// The script's array of role tables as a role list reply of success. Every
// entry is checked before the controller is called.
std::shared_ptr<Packet::ListRoleRep> RoleListOf(const lua::LuaTable& list) {
  auto rep = std::make_shared<Packet::ListRoleRep>();
  // An empty table gives 0 and so a reply without roles, which is still passed to the controller.
  const int n = static_cast<int>(list.Length());
  for (int i = 1; i <= n; ++i) {
    // A gap within the counted length reads as nil and is refused as not being a role table.
    const lua::Value entry = list.Get<lua::Value>(i);
    if (entry.kind() != lua::Value::Kind::Table) BadList(i, "not a role table");
    const lua::LuaTable role = entry.AsTable();
    // The reply owns the new entry. If a later check throws, the partly built reply is released
    // with everything in it.
    Packet::ListRoleRep::RoleInfo* info = rep->add_rolelist();
    info->set_id(RoleIdOf(role.Get<lua::Value>("id"), i));
    const lua::Value nickname = role.Get<lua::Value>("nickname");
    // The nickname may be missing, which leaves the field unset, but a value of another type is
    // refused rather than converted: {id = 7, nickname = 42} raises an error.
    if (nickname.kind() == lua::Value::Kind::String) {
      info->set_nickname(nickname.AsString());
    } else if (!nickname.IsNil()) {
      BadList(i, "nickname is not text");
    }
    const lua::Value kind = role.Get<lua::Value>("role");
    // Optional like the nickname. Here just the plain number kind is accepted, whereas the id may
    // also be one of the 64-bit kinds.
    if (kind.kind() == lua::Value::Kind::Number) {
      info->set_role(static_cast<std::int32_t>(lua::Int64FromNumber(kind.AsNumber())));
    } else if (!kind.IsNil()) {
      BadList(i, "role is not a number");
    }
  }
  return rep;
}

// The three response methods let a script deliver a reply itself. The create and remove ones pass
// the id straight on; the list one goes through RoleListOf, whose error leaves the controller
// uncalled.
void BindRoleController(lua_State* L) {
  lua::Class<RoleController>(L, "RoleController")
      .Base<core::GameModule>()
      .StaticProperty("Instance", []() -> RoleController* { return &RoleController::Instance(); })
      .Method("ListRole", [](RoleController& rc) { rc.ListRole(); })
      .Method("CreateRole", [](RoleController& rc, const std::string& nickname, std::int32_t role) {
        rc.CreateRole(nickname, role);
      })
      .Method("RemoveRole", [](RoleController& rc, std::uint64_t roleid) { rc.RemoveRole(roleid); })
      .Method("OnListRoleResponse",
              [](RoleController& rc, lua::LuaTable list) { rc.OnListRoleResponse(RoleListOf(list)); })
      .Method("OnCreateRoleResponse", [](RoleController& rc, std::uint64_t roleid) { rc.OnCreateRoleResponse(roleid); })
      .Method("OnRemoveRoleResponse",
              [](RoleController& rc, std::uint64_t roleid) { rc.OnRemoveRoleResponse(roleid); });
}

}  // namespace

// Instance is looked up on each read and is null before the start-up, so scripts should not assume
// a manager. The error codes cross as plain integers, and the setters cast without a range check:
// code that reads those fields must allow for a value with no enumerator, such as 3 in
// errorcode_verify. The enum tables repeat the numbers of the C++ enums by hand, so a change to
// one has to be made in the other.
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
      // The login screen's scripts hand the typed password in; no script reads it back.
      .WriteOnlyProperty("Password", [](M& m, std::optional<std::string> v) { m.SetPassword(std::move(v)); })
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
  // BindRoleController is local to this source, so without this call its RoleController class
  // would not be registered.
  BindRoleController(L);
}

}  // namespace login
