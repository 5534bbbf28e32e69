#pragma once
// What the script helpers ask of the state layer (script::IStateLayer): the
// server clock.
#include "script/upper_layers.h"

namespace state {

// The one implementation, registered by the client's wiring.
script::IStateLayer& ScriptLayer();

}  // namespace state
