/*
 * Points three lower layers at this layer's static objects and adds BindState as a binder for
 * script states.
 */
#include "state/install_state.h"

#include "engine/core/resets.h"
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
  // Binders are added once per world (again after each reset).
  static engine::OncePerWorld once;
  // The pointer stores above can repeat, as each accessor returns the same object; adding the
  // binder needs this guard.
  once([] {
    script::LuaManager::AddBinder(&BindState);
  });
}

}  // namespace state
