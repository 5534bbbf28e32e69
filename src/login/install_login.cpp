#include "login/install_login.h"

#include "config/upper_layers.h"
#include "login/config_layer.h"
#include "login/lua_bindings.h"
#include "login/net_layer.h"
#include "net/upper_layers.h"
#include "script/lua_manager.h"

namespace login {

void InstallLogin() {
  net::GetUpperLayers().login = &NetLayer();
  config::GetUpperLayers().login = &ConfigLayer();
  // Binders are kept for the process.
  static const bool once = [] {
    script::LuaManager::AddBinder(&BindLogin);
    return true;
  }();
  (void)once;
}

}  // namespace login
