#pragma once
// Makes the camera on its object render a depth texture too (the depth bit
// of its depth-texture mode, the other bits kept), once, when it starts.
#include "engine/objects/component.h"

namespace effects {

class EnableDepthBuffer : public engine::Behaviour {
 public:
  bool enable = true;
  void Start() override;
};

}  // namespace effects
