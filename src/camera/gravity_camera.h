#pragma once
// The device-tilt swing of the scene camera. GravityCameraCfg, placed on a
// camera's object, switches the tilt on for that camera; the camera module's
// GravityCameraRotator computes it from the accelerometer: the target tilt is
// the reading minus its low-passed value (so it fades once the device rests
// in any attitude), and the tilt eases towards it at the same rate.
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace engine {
class Camera;
}

namespace camera {

class GravityCameraCfg : public engine::Behaviour {
 public:
  float XSpeed = 5.0f;  // degrees about x per g of change of the y reading
  float YSpeed = 7.5f;  // degrees about y per g of change of the x reading
  float SmoothRotateSpeed = 5.0f;  // per second: smoothing and easing rate
};

class GravityCameraRotator {
 public:
  // Takes the new camera's configuration (none without one) and starts the
  // smoothed reading at the current one, so a change of camera does not swing.
  void OnCameraChange(engine::Camera* camera);
  // One filter step on the scaled frame time; nothing without a configuration.
  void OnLateUpdate();
  // The tilt, or identity without a configuration.
  engine::Quaternion GetGravityRotate() const;

  GravityCameraCfg* Cfg() const { return cfg_.get(); }
  float SmoothAccX() const { return smoothAccX_; }
  float SmoothAccY() const { return smoothAccY_; }

 private:
  engine::Ref<GravityCameraCfg> cfg_;
  // Level until the first step: the tilt is always a rotation.
  engine::Quaternion tilt_ = engine::kIdentity;
  float smoothAccX_ = 0.0f;
  float smoothAccY_ = 0.0f;
};

}  // namespace camera
