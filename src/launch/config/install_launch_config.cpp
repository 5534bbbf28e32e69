#include "launch/config/install_launch_config.h"

#include "engine/core/resets.h"
#include "launch/config/lua_bindings.h"
#include "launch/config/script_layer.h"
#include "script/components.h"
#include "script/lua_manager.h"

namespace launch {

void InstallLaunchConfig() {
  static engine::OncePerWorld once;
  once([] {
    // The panel templates carry the engine's UI kinds and the script bridge's
    // (the notice window's own kind comes with the login screens).
    script::RegisterComponents();
    script::LuaManager::AddBinder(&BindLaunchConfig);
  });
  script::GetUpperLayers().launchConfig = &LaunchConfigScriptLayer();
}

}  // namespace launch
