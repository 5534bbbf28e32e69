#pragma once
// What the login flow and the login screens ask of the SDK
// (login::ISdkLayer): sign-in with its flags, sign-out, exit, the payment
// platform's offer and the platform configuration.
#include "login/upper_layers.h"

namespace sdk {

// The one implementation, registered with login::GetUpperLayers() at start-up.
login::ISdkLayer& LoginLayer();

}  // namespace sdk
