#pragma once
// The view of the loading panel: it hands the frame and its closing to the
// panel's script table, named after its object at the moment of each call
// ("UI_Loading_Panel" for the panel's root): "Update" every frame while it
// is enabled and its object active, "Close" whenever it stops being active
// (hidden, switched off or destroyed). Part of the panel's template
// ("UI_Loading_Update"); no code creates it.
#include "engine/objects/component.h"

namespace scenes {

class UI_Loading_Update : public engine::Behaviour {
 public:
  void Update() override;
  void OnDisable() override;
};

// Registers the component kind with the templates (once per world).
void RegisterLoadingComponents();

}  // namespace scenes
