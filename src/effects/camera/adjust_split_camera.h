#pragma once
// Fits a camera to the screen's shape once, when its object wakes: on a
// screen squarer than the design (1334 x 750 by default) the vertical field
// of view widens as CameraFovAdapter widens it; on a screen as wide or wider
// the field stays and the viewport narrows horizontally into a band of the
// design aspect, centred (the same affine map for every camera, so cameras
// that share the screen by viewports keep their arrangement in the band).
// A design size that fits no camera (no finite positive aspect, or a
// widening that reaches 180 degrees) leaves the camera as it is, with an
// error line.
#include "engine/objects/component.h"

namespace effects {

class AdjustSplitCamera : public engine::Behaviour {
 public:
  float DefaultWidth = 1334.0f;
  float DefaultHeight = 750.0f;

  void Awake() override;
  bool adjusted() const { return isAdjust_; }

 private:
  bool isAdjust_ = false;
};

}  // namespace effects
