#include "characters/install.h"

#include "characters/doll_control.h"
#include "characters/install_shadows.h"
#include "characters/lua_bindings.h"
#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"

namespace characters {

void InstallCharacters() {
  engine::ComponentRegistry::Register<DollControl>("DollControl");
  static const bool bound = [] {
    script::LuaManager::AddBinder(&BindCharacters);
    return true;
  }();
  (void)bound;
  InstallShadows();
}

}  // namespace characters
