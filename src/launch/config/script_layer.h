#pragma once
// What the script helpers ask of the launch configuration
// (script::ILaunchConfigLayer): server names from the server list.
#include "script/upper_layers.h"

namespace launch {

// The one implementation; InstallLaunchConfig registers it.
script::ILaunchConfigLayer& LaunchConfigScriptLayer();

}  // namespace launch
