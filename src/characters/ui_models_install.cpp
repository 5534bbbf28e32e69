/*
 * Makes the UI models' components and script functions known, then links the script layer to them.
 */
#include "characters/ui_models_install.h"

#include "characters/lua_bindings_ui_models.h"
#include "characters/material_tool.h"
#include "characters/role_expression_ctrl.h"
#include "characters/script_layer_ui_models.h"
#include "characters/zorvik_rotate_controller.h"
#include "engine/core/resets.h"
#include "script/lua_manager.h"

namespace characters {

void InstallUIModels() {
  static engine::OncePerWorld once;
  once([] {
    RegisterMaterialComponents();
    RegisterExpressionComponents();
    RegisterRotateComponents();
    script::LuaManager::AddBinder(&BindUIModels);
  });
  // Stays outside the guard, so a further call in the same world puts the entry back if it was
  // replaced.
  script::GetUpperLayers().characters = &ScriptLayer();
}

}  // namespace characters
