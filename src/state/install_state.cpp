#include "state/install_state.h"

#include "login/upper_layers.h"
#include "net/upper_layers.h"
#include "script/lua_manager.h"
#include "script/upper_layers.h"
#include "state/login_layer.h"
#include "state/lua_bindings.h"
#include "state/net_layer.h"
#include "state/script_layer.h"

namespace state {

void InstallState() {
  net::GetUpperLayers().state = &NetLayer();
  script::GetUpperLayers().state = &ScriptLayer();
  login::GetUpperLayers().state = &LoginLayer();
  // Binders are kept for the process.
  static const bool once = [] {
    script::LuaManager::AddBinder(&BindState);
    return true;
  }();
  (void)once;
}

}  // namespace state
