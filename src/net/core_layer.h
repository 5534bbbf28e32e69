#pragma once
// What the application core asks of the session layer (core::INetLayer): the
// message dispatch module the game manager ticks.
#include "core/services.h"

namespace net {

// The one implementation, registered with core::GetLayers() at start-up.
core::INetLayer& CoreLayer();

}  // namespace net
