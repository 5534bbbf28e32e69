#pragma once
// What the debug configuration asks of the launcher: the store-review mode of
// the resource update (config::ILaunchLayer) and the update screen's loading
// pictures (config::IUpdateScreenLayer).
#include "config/upper_layers.h"

namespace launch {

// The one implementation; InstallLauncher registers it.
config::ILaunchLayer& ConfigLayer();
config::IUpdateScreenLayer& ConfigUpdateScreenLayer();

}  // namespace launch
