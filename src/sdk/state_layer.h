#pragma once
// What the player record reports to the SDK (state::ISdkLayer): every
// changed player value (the SDK acts on the role's level).
#include "state/upper_layers.h"

namespace sdk {

// The one implementation, registered by the client's wiring.
state::ISdkLayer& StateLayer();

}  // namespace sdk
