#pragma once
// What the message handlers report to the platform SDK (net::ISdkLayer): the
// user of a login, a created role, the role's entry and creation time, and
// the sign-out after a refused entry.
#include "net/upper_layers.h"

namespace sdk {

// The one implementation, registered by the client's wiring.
net::ISdkLayer& NetLayer();

}  // namespace sdk
