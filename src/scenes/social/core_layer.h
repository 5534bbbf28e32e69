#pragma once
// What the application core asks of the scene layer (core::IScenesLayer): the
// home scene's first-arrival flag, set again by the game's reset.
#include "core/services.h"

namespace scenes {

// The one implementation, registered with core::GetLayers() at start-up.
core::IScenesLayer& CoreLayer();

}  // namespace scenes
