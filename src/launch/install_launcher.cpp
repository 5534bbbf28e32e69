#include "launch/install_launcher.h"

#include "config/upper_layers.h"
#include "launch/config_layer.h"
#include "launch/core_layer.h"
#include "launch/logo/ui_logo_panel.h"
#include "launch/script_layer.h"

namespace launch {

void InstallLauncher() {
  RegisterLogoPanelComponent();

  core::GetLayers().launch = &CoreLayer();

  script::GetUpperLayers().launch = &ScriptLayer();
  // The debug switches set the review mode.
  config::GetUpperLayers().launch = &ConfigLayer();
}

}  // namespace launch
