#include "launch/install_launcher.h"

#include "config/debug_config.h"
#include "core/services.h"
#include "launch/launch_manager.h"
#include "launch/logo/ui_logo_panel.h"
#include "launch/resource_update_module.h"
#include "script/lua_helper.h"

namespace launch {

void InstallLauncher() {
  RegisterLogoPanelComponent();

  auto& s = core::GetServices();
  s.checkAppState = [](std::function<void()> done) {
    return LaunchManager::Instance().CheckAppState(std::move(done));
  };
  s.checkFunctionState = [](std::string name, std::function<void(bool)> done) {
    return LaunchManager::Instance().CheckFunctionState(std::move(name), std::move(done));
  };
  s.isIOSSPMode = [] { return ResourceUpdateModule::IsIOSSPMode; };

  auto& helper = script::LuaHelper::Hooks();
  helper.debugFilePath = [] { return LaunchManager::Instance().DebugFilePath(); };
  helper.isIOSSPMode = [] { return ResourceUpdateModule::IsIOSSPMode; };

  // The debug switches set the review mode and restart the loading pictures
  // of the update screen through the module.
  auto& d = config::DebugConfig::Hooks();
  d.isIOSSPMode = [] { return ResourceUpdateModule::IsIOSSPMode; };
  d.setIOSSPMode = [] { ResourceUpdateModule::IsIOSSPMode = true; };
  d.startPlayLoadingImage = [](bool keepStartTime) {
    if (ResourceUpdateModule* ru = ResourceUpdateModule::GetInst()) ru->StartPlayLoadingImage(keepStartTime);
  };
}

}  // namespace launch
