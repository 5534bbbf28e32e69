#pragma once
// What the script helpers ask of the launcher (script::ILaunchLayer): the
// server's debug file and the store-review mode.
#include "script/upper_layers.h"

namespace launch {

// The one implementation; InstallLauncher registers it.
script::ILaunchLayer& ScriptLayer();

}  // namespace launch
