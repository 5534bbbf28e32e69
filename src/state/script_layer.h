#pragma once
// What the script helpers ask of the state layer (script::IStateLayer): the
// records' script facades and the server clock.
#include "script/upper_layers.h"

namespace state {

// The one implementation, registered by InstallState.
script::IStateLayer& ScriptLayer();

}  // namespace state
