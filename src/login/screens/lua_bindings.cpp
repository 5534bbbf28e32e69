/*
 * Describes the login, server list, queue and logo classes to a Lua state, so that scripts can
 * read their values and call their handlers. BindLoginScreens keeps nothing itself: the calls go
 * straight to the C++ objects, and the few lambdas only convert a value or adapt a signature. The
 * names in quotes are what scripts use, so renaming one here breaks the scripts that use it, even
 * though the C++ still compiles.
 */
#include "login/screens/lua_bindings.h"

#include <functional>
#include <string>

#include "engine/objects/gameobject.h"
#include "launch/logo/ui_logo_panel.h"
#include "login/screens/server_list_entry.h"
#include "login/screens/ui_login_panel_update.h"
#include "login/screens/ui_login_queue_panel_update.h"
#include "login/screens/ui_login_server_option.h"
#include "lua/bind.h"
#include "lua/state.h"

namespace login {

void BindLoginScreens(lua::State& s) {
  using Panel = UI_Login_Panel_Update;
  // The state crosses to scripts as a plain number, and the LoginState table at the end of this
  // chain gives those numbers names. The table is written by hand and must follow the C++ enum.
  // The selected and recommended server ids have a getter alone, so this binding offers no way to
  // assign them.
  s.BindClass<Panel>("UI_Login_Panel_Update")
      .Base<engine::Behaviour>()
      .StaticProperty("Current", [] { return Panel::Current(); })
      .StaticProperty("s_SDKLoginFailed", &Panel::s_SDKLoginFailed)
      // A state set here shows at the next refresh (RefreshLoginState).
      .Property("m_LoginState", [](Panel& p) { return static_cast<std::int32_t>(p.m_LoginState); },
                [](Panel& p, std::int32_t v) {
                  // A number outside the enum is dropped silently and the panel keeps its state: 4
                  // is taken as SDKLOGIN, while 5 or -1 changes nothing. The check relies on
                  // SDKLOGIN being the highest value.
                  if (v >= 0 && v <= static_cast<std::int32_t>(Panel::LoginState::SDKLOGIN))
                    p.m_LoginState = static_cast<Panel::LoginState>(v);
                })
      .Method("RefreshLoginState", &Panel::RefreshLoginState)
      .Property("m_SelectServerId", [](Panel& p) { return p.m_SelectServerId; })
      .Property("m_RecommendServerId", [](Panel& p) { return p.m_RecommendServerId; })
      .Method("OnLoginButtonClick", &Panel::OnLoginButtonClick)
      .Method("OnServerLoginButtonClick", &Panel::OnServerLoginButtonClick)
      .Method("OnSwitchServerButtonClick", &Panel::OnSwitchServerButtonClick)
      .Method("OnBackButtonClick", &Panel::OnBackButtonClick)
      .Method("OnClickLoginRetry", &Panel::OnClickLoginRetry)
      .Method("OnOpenNotice", &Panel::OnOpenNotice)
      .Method("OnResetCache", &Panel::OnResetCache)
      .Method("OnServerItemButtonClick", &Panel::OnServerItemButtonClick)
      .Method("DisplayServerList", &Panel::DisplayServerList)
      .Method("CloseUI", &Panel::CloseUI)
      .Enum("LoginState", {{"INITIAL", 0}, {"SERVER_LOGIN", 1}, {"SERVER_LIST", 2}, {"LOGIN", 3}, {"SDKLOGIN", 4}});

  // serverOptionId is static: one value shared by the options, not one per toggle.
  s.BindClass<UILoginServerOption>("UILoginServerOption")
      .Base<engine::Behaviour>()
      .StaticProperty("serverOptionId", &UILoginServerOption::serverOptionId)
      .Method("OnServerOptionToggleClick", &UILoginServerOption::OnServerOptionToggleClick);
  s.BindClass<UIServerItem>("UIServerItem")
      .Base<engine::Behaviour>()
      .StaticProperty("serverItemId", &UIServerItem::serverItemId)
      .Method("OnToggleServerItemClick", &UIServerItem::OnToggleServerItemClick);

  // Unlike the panels, an entry has no Behaviour base and scripts can construct one; its
  // properties then have getters only.
  s.BindClass<ServerListEntry>("ServerListEntry")
      .Constructor<std::int32_t, std::string, std::int32_t>()
      .Property("serverId", [](ServerListEntry& e) { return e.serverId(); })
      .Property("serverName", [](ServerListEntry& e) { return e.serverName(); })
      .Property("serverState", [](ServerListEntry& e) { return e.serverState(); });

  using Queue = UI_LoginQueue_Panel_Update;
  s.BindClass<Queue>("UI_LoginQueue_Panel_Update")
      .Base<engine::Behaviour>()
      .Method("ShowContent",
              [](Queue& q, const std::string& text, std::function<void(engine::GameObject*)> onClick) {
                // onClick is the lambda's own copy, so it is moved on and must not be used after
                // this call.
                q.ShowContent(text, std::move(onClick));
              })
      .Method("UpdateContent", [](Queue& q, const std::string& text) { q.UpdateContent(text); })
      .Method("CloseUI", &Queue::CloseUI)
      .Method("OnCloseClick", [](Queue& q, engine::GameObject* go) { q.OnCloseClick(go); })
      .Method("ButtonClick", &Queue::ButtonClick);

  // GetInst is bound as a function that scripts call, whereas the login panel's Current is read as
  // a property.
  s.BindClass<launch::UI_Logo_Panel>("UI_Logo_Panel")
      .Base<engine::Behaviour>()
      .Static("GetInst", [] { return launch::UI_Logo_Panel::GetInst(); })
      .Method("CloseUI", &launch::UI_Logo_Panel::CloseUI);
}

}  // namespace login
