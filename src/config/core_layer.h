#pragma once
// What the application core asks of the configuration layer (core::IConfigLayer):
// the clears of the localised and launcher texts in the game's reset.
#include "core/services.h"

namespace config {

// The one implementation, registered with core::GetLayers() at start-up.
core::IConfigLayer& CoreLayer();

}  // namespace config
