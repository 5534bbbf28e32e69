#pragma once
// Camera field-of-view adaptation. A camera authored for a design size (by
// default 1334 x 750) carries AdjustCamFovCfg on its object; the camera
// module's CameraFovAdapter widens the vertical field of view of each such
// camera it binds when the screen (long side over short side) is squarer than
// the design, so that the design's horizontal view stays on screen:
// tan(new / 2) x screen aspect = tan(old / 2) x design aspect.
//
// Each camera is adapted from the field of view it had when first adapted,
// by its own design's factor: binding it again (even after clearing
// IsAdjust) gives the same field, never a compounded one, and a camera whose
// design is not wider than the screen keeps its field whatever other cameras
// needed. A design size that fits no camera (no finite positive aspect, or
// a widening that reaches 180 degrees) leaves the field as it is, with an
// error line, and the camera unadapted.
#include "engine/objects/component.h"

namespace engine {
class Camera;
}

namespace effects {

class AdjustCamFovCfg : public engine::Behaviour {
 public:
  float DefaultWidth = 1334.0f;
  float DefaultHeight = 750.0f;

  bool IsAdjust() const { return adjusted_; }
  void SetIsAdjust(bool on) { adjusted_ = on; }

 private:
  friend class CameraFovAdapter;
  bool adjusted_ = false;
  bool hasBaseFov_ = false;
  float baseFov_ = 0.0f;  // the field of view as authored, before any adaptation
};

class CameraFovAdapter {
 public:
  // Adapts the camera once (see above); a destroyed or missing camera logs
  // "_kCamera == null".
  void OnCameraChange(engine::Camera* camera);
  // The widening factor for a design size on this screen: the design aspect
  // over the screen's when the design is wider, else 1.
  static float CalcFovScale(float designWidth, float designHeight);
  // The field of view that keeps the horizontal view of `fov` (degrees) at `scale`.
  static float WidenedFov(float fov, float scale);
};

}  // namespace effects
