#pragma once
// What the application core asks of the script bridge beyond the script state
// (core::IScriptLayer): the panels' clear in the game's reset.
#include "core/services.h"

namespace script {

// The one implementation, registered with core::GetLayers() at start-up.
core::IScriptLayer& CoreLayer();

}  // namespace script
