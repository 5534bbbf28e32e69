#pragma once
// Switches the listed scene objects off when the scene starts (empty slots
// are passed over); switching them on again is up to other code.
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/canvas.h"

namespace effects {

class DisableGo : public engine::Behaviour {
 public:
  std::vector<engine::UiRef<engine::Transform>> ObjectList;
  void Start() override;
};

}  // namespace effects
