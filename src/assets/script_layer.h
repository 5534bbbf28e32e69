#pragma once
// What the script helpers ask of the asset layer (script::IAssetLayer): the
// resource manager as scripts see it.
#include "script/upper_layers.h"

namespace assets {

// The one implementation; InstallScriptServices registers it.
script::IAssetLayer& ScriptLayer();

}  // namespace assets
