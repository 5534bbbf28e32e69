#pragma once
// What the script helpers ask of the UI layer (script::IUiLayer): the
// waiting and fade overlays as scripts see them and the reconnection's
// silent modes.
#include "script/upper_layers.h"

namespace ui {

// The one implementation; InstallOverlays registers it.
script::IUiLayer& ScriptLayer();

}  // namespace ui
