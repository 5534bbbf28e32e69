/*
 * Registers the doll component kind on each call, queues the script binder under a static
 * once-per-world guard, then runs the projected shadows' own start-up.
 */
#include "characters/install.h"

#include "characters/doll_control.h"
#include "characters/install_shadows.h"
#include "characters/lua_bindings.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"

namespace characters {

void InstallCharacters() {
  engine::ComponentRegistry::Register<DollControl>("DollControl");
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder(&BindCharacters);
  });
  InstallShadows();
}

}  // namespace characters
