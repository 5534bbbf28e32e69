#pragma once
// What the application core asks of the UI layer (core::IUiLayer): the
// waiting overlay before the scripts start, the fade and the screen
// switches in the game's reset, and the game's tween defaults.
#include "core/services.h"

namespace ui {

// The one implementation; InstallOverlays registers it with the core.
core::IUiLayer& CoreLayer();

}  // namespace ui
