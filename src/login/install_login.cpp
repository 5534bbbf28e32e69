#include "login/install_login.h"

#include "config/upper_layers.h"
#include "engine/core/resets.h"
#include "login/config_layer.h"
#include "login/lua_bindings.h"
#include "login/net_layer.h"
#include "net/upper_layers.h"
#include "script/lua_manager.h"

namespace login {

void InstallLogin() {
  net::GetUpperLayers().login = &NetLayer();
  config::GetUpperLayers().login = &ConfigLayer();
  // Binders are added once per world (again after each reset).
  static engine::OncePerWorld once;
  once([] {
    script::LuaManager::AddBinder(&BindLogin);
  });
}

}  // namespace login
