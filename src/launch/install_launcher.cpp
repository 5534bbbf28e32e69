#include "launch/install_launcher.h"

#include "assets/upper_layers.h"
#include "config/upper_layers.h"
#include "launch/assets_layer.h"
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
  // They also set up and start the update screen's loading pictures.
  config::GetUpperLayers().updateScreen = &ConfigUpdateScreenLayer();
  // The bundle system pauses the pictures while a failed download waits
  // for the player, and plays them again on the retry.
  assets::GetUpperLayers().updateScreen = &AssetsUpdateScreenLayer();
}

}  // namespace launch
