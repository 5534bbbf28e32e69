#pragma once
// What the application core asks of the SDK layer (core::ISdkLayer): the logout
// and account-switch requests the game manager follows.
#include "core/services.h"

namespace sdk {

// The one implementation, registered with core::GetLayers() at start-up.
core::ISdkLayer& CoreLayer();

}  // namespace sdk
