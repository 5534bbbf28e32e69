#pragma once
// What the message handlers ask of the login layer (net::ILoginLayer): the
// verdicts of the login and game servers, the verification error code, the
// login records, the logout notice, the queue and game-ready notices, and the
// role controller's replies.
#include "net/upper_layers.h"

namespace login {

// The one implementation, registered with net::GetUpperLayers() at start-up.
net::ILoginLayer& NetLayer();

}  // namespace login
