/*
 * Makes the login screens usable by panel templates and scripts: one guarded block registers their
 * components and hands BindLoginScreens to the script manager.
 */
#include "login/screens/install_screens.h"

#include "engine/core/resets.h"
#include "login/screens/lua_bindings.h"
#include "login/screens/ui_login_notice_panel_update.h"
#include "login/screens/ui_login_panel_update.h"
#include "login/screens/ui_login_queue_panel_update.h"
#include "login/screens/ui_login_server_option.h"
#include "script/components.h"
#include "script/lua_manager.h"

namespace login {

void InstallLoginScreens() {
  // Static, so calls from different places share one guard and a repeat within the same world adds
  // no second binder.
  static engine::OncePerWorld once;
  once([] {
    script::RegisterComponents();
    UI_Login_Panel_Update::Register();
    UI_LoginQueue_Panel_Update::Register();
    // The notice window of the launcher's and the login screen's notices.
    UI_LoginNotice_Panel_Update::Register();
    RegisterServerListViews();
    script::LuaManager::AddBinder(&BindLoginScreens);
  });
}

}  // namespace login
