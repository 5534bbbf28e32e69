#pragma once
// What the debug configuration asks of the login layer (config::ILoginLayer):
// the login scene's object group to show.
#include "config/upper_layers.h"

namespace login {

// The one implementation, registered with config::GetUpperLayers() at start-up.
config::ILoginLayer& ConfigLayer();

}  // namespace login
