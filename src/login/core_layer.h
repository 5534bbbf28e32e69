#pragma once
// What the application core asks of the login layer (core::ILoginLayer): whether
// the player is in the game, the logout, the return to the launcher's update
// check and the role controller module.
#include "core/services.h"

namespace login {

// The one implementation, registered with core::GetLayers() at start-up.
core::ILoginLayer& CoreLayer();

}  // namespace login
