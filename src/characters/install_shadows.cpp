#include "characters/install_shadows.h"

#include "characters/lua_bindings_shadows.h"
#include "characters/shadow_projector.h"
#include "script/lua_manager.h"

namespace characters {

void InstallShadows() {
  static const bool once = [] {
    RegisterShadowComponents();
    script::LuaManager::AddBinder(&BindShadows);
    return true;
  }();
  (void)once;
}

}  // namespace characters
