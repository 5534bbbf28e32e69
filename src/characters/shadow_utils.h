#pragma once
// Fits an orthographic light camera around a world-space box: the camera
// keeps its rotation (the light's direction) and is placed and sized so
// that what it renders covers exactly the box as seen along its axes.
#include "engine/render/camera.h"
#include "engine/math/math.h"

namespace characters {

class ShadowUtils {
 public:
  // Moves the camera to the box's centre, pulls it back along its forward
  // axis until no corner lies behind it, and makes it orthographic with the
  // aspect, half-height (1 for a box without height across the view), near
  // plane 0 and far plane (0.1 for a box without depth) that enclose the
  // eight corners in the camera's own axes.
  static void SetLightCamera(const engine::Bounds& box, engine::Camera& camera);
};

}  // namespace characters
