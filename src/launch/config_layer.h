#pragma once
// What the debug configuration asks of the launcher (config::ILaunchLayer):
// the store-review mode of the resource update.
#include "config/upper_layers.h"

namespace launch {

// The one implementation; InstallLauncher registers it.
config::ILaunchLayer& ConfigLayer();

}  // namespace launch
