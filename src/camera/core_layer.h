#pragma once
// What the application core asks of the camera layer (core::ICameraLayer): a
// camera module for each game manager.
#include "core/services.h"

namespace camera {

// The one implementation, registered with core::GetLayers() at start-up.
core::ICameraLayer& CoreLayer();

}  // namespace camera
