#include "launch/config/install_launch_config.h"

#include "launch/config/lua_bindings.h"
#include "launch/config/notice_panel.h"
#include "launch/config/script_layer.h"
#include "script/components.h"
#include "script/lua_manager.h"

namespace launch {

void InstallLaunchConfig() {
  static const bool once = [] {
    // The panel templates also carry the engine's UI kinds and the script bridge's.
    script::RegisterComponents();
    RegisterNoticePanelComponents();
    script::LuaManager::AddBinder(&BindLaunchConfig);
    return true;
  }();
  (void)once;
  script::GetUpperLayers().launchConfig = &LaunchConfigScriptLayer();
}

}  // namespace launch
