#pragma once
// What the asset layer asks of the UI (assets::IUiLayer): the waiting
// overlay while a script download runs and the retry boxes of failed
// downloads.
#include "assets/ui_layer.h"

namespace ui {

// The one implementation; InstallMessageBoxes registers it with the asset layer.
assets::IUiLayer& AssetsLayer();

}  // namespace ui
