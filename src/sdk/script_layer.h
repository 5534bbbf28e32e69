#pragma once
// What the script helpers ask of the SDK (script::ISdkLayer): the share
// manager, the server's payment and web switches, payments, analytics
// events, the tutorial's end and the language change.
#include "script/upper_layers.h"

namespace sdk {

// The one implementation, registered by the client's wiring.
script::ISdkLayer& ScriptLayer();

}  // namespace sdk
