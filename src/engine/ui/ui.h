#pragma once
// The UI model: canvases, graphics, controls and layout as components that
// hold their properties (one header for callers that use all of it).
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectables.h"

namespace engine {

// Registers the UI types with the component registry (done once at start-up; idempotent).
void RegisterUiComponents();

}  // namespace engine
