#pragma once
// What the login layer asks of the SDK (login::ISdkLayer): that the
// client's own logout needs no reply.
#include "login/upper_layers.h"

namespace sdk {

// The one implementation, registered with login::GetUpperLayers() at start-up.
login::ISdkLayer& LoginLayer();

}  // namespace sdk
