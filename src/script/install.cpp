/*
 * Registers the components first, then the two manager types by name, and last points the core's
 * script layer at the object from CoreLayer.
 */
#include "script/install.h"

#include "core/manager_types.h"
#include "core/names.h"
#include "core/services.h"
#include "script/components.h"
#include "script/core_layer.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"

namespace script {

void InstallScriptBridge() {
  RegisterComponents();
  core::ManagerTypes::Install<LuaManager>(core::ManagerName::Lua);
  core::ManagerTypes::Install<PanelManager>(core::ManagerName::Panel);
  core::GetLayers().script = &CoreLayer();
}

}  // namespace script
