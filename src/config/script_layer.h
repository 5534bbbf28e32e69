#pragma once
// What the script helpers ask of the configuration layer
// (script::IConfigLayer): the settled client language and the languages on
// offer.
#include "script/upper_layers.h"

namespace config {

// The one implementation; InstallScriptServices registers it.
script::IConfigLayer& ScriptLayer();

}  // namespace config
