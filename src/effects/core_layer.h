#pragma once
// What the application core asks of the effects layer (core::IEffectsLayer): the
// kept screen resolution, restored on the return from the background.
#include "core/services.h"

namespace effects {

// The one implementation, registered with core::GetLayers() at start-up.
core::IEffectsLayer& CoreLayer();

}  // namespace effects
