#pragma once
// The UI model: canvases, graphics, controls and layout as components that
// hold their properties (one header for callers that use all of it).
#include "engine/ui_canvas.h"
#include "engine/ui_graphics.h"
#include "engine/ui_layout.h"
#include "engine/ui_selectables.h"

namespace engine {

// Registers the UI types with the component registry (done once at start-up; idempotent).
void RegisterUiComponents();

}  // namespace engine
