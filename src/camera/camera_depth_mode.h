#pragma once
// Placed on a camera's object by the scene data: while enabled, the camera
// renders a depth texture (depth only, replacing any other mode); disabled,
// it renders none.
#include "engine/objects/component.h"

namespace camera {

class CameraDepthMode : public engine::Behaviour {
 public:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace camera
