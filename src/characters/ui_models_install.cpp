#include "characters/ui_models_install.h"

#include "characters/lua_bindings_ui_models.h"
#include "characters/material_tool.h"
#include "characters/role_expression_ctrl.h"
#include "characters/script_layer_ui_models.h"
#include "characters/zorvik_rotate_controller.h"
#include "script/lua_manager.h"

namespace characters {

void InstallUIModels() {
  static const bool once = [] {
    RegisterMaterialComponents();
    RegisterExpressionComponents();
    RegisterRotateComponents();
    script::LuaManager::AddBinder(&BindUIModels);
    return true;
  }();
  (void)once;
  script::GetUpperLayers().characters = &ScriptLayer();
}

}  // namespace characters
