/*
 * Registers the shadow components and adds their script binder under one static guard, so a
 * repeated call within a world adds nothing.
 */
#include "characters/install_shadows.h"

#include "characters/lua_bindings_shadows.h"
#include "characters/shadow_projector.h"
#include "engine/core/resets.h"
#include "script/lua_manager.h"

namespace characters {

void InstallShadows() {
  static engine::OncePerWorld once;
  once([] {
    RegisterShadowComponents();
    script::LuaManager::AddBinder(&BindShadows);
  });
}

}  // namespace characters
