#pragma once
// What the application core asks of the launcher (core::ILaunchLayer): the
// review mode and the remote checks the game manager runs.
#include "core/services.h"

namespace launch {

// The one implementation, registered with core::GetLayers() at start-up.
core::ILaunchLayer& CoreLayer();

}  // namespace launch
