#include "launch/install_launcher.h"

#include "config/debug_config.h"
#include "launch/core_layer.h"
#include "launch/logo/ui_logo_panel.h"
#include "launch/resource_update_module.h"
#include "launch/script_layer.h"

namespace launch {

void InstallLauncher() {
  RegisterLogoPanelComponent();

  core::GetLayers().launch = &CoreLayer();

  script::GetUpperLayers().launch = &ScriptLayer();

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
