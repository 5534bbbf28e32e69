#include "camera/gravity_camera.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/render/camera.h"
#include "engine/input/input.h"
#include "engine/core/time.h"

namespace camera {

void GravityCameraRotator::OnCameraChange(engine::Camera* camera) {
  cfg_ = camera ? engine::Ref<GravityCameraCfg>(camera->GetComponent<GravityCameraCfg>()) : nullptr;
  const engine::Vector3 a = engine::Input::acceleration();
  // A reading of no number is none: the smoothed one stays.
  if (!std::isfinite(a.x) || !std::isfinite(a.y)) return;
  smoothAccX_ = a.x;
  smoothAccY_ = a.y;
}

void GravityCameraRotator::OnLateUpdate() {
  GravityCameraCfg* cfg = cfg_.get();
  if (!cfg) return;
  const engine::Vector3 a = engine::Input::acceleration();
  // A reading where no number is (the device's slip for a frame) is not
  // taken: the smoothed reading keeps what it is given, so one such frame
  // would hold the tilt where it stands for good. The tilt holds this frame.
  if (!std::isfinite(a.x) || !std::isfinite(a.y)) return;
  const float sx = smoothAccX_, sy = smoothAccY_;
  const float t = engine::Clamp01(engine::Time::deltaTime() * cfg->SmoothRotateSpeed);
  // A paused frame at a rate past any number (an authored value beyond a
  // float reads as an infinity) is no number, which the smoothed reading
  // would keep for good. No time, nothing moves.
  if (std::isnan(t)) return;
  // Blended in double: two readings near the float's limit, one each way,
  // are further apart than a float holds, and the infinity (then no number)
  // the smoothed reading would take it would keep for good. The blend lies
  // between the two readings, so it is a float again.
  const auto blend = [t](float from, float to) {
    const double f = from;
    return static_cast<float>(f + (static_cast<double>(to) - f) * static_cast<double>(t));
  };
  smoothAccX_ = blend(sx, a.x);
  smoothAccY_ = blend(sy, a.y);
  const engine::Quaternion target = engine::Euler((a.y - sy) * cfg->XSpeed, -((a.x - sx) * cfg->YSpeed), 0.0f);
  // Normalised linear blend; the shorter way round, as rotations blend.
  engine::Quaternion to = target;
  if (glm::dot(tilt_, to) < 0.0f) to = -to;
  const engine::Quaternion q = tilt_ * (1.0f - t) + to * t;
  const float len = glm::length(q);
  if (len > 1e-6f) tilt_ = q / len;
}

engine::Quaternion GravityCameraRotator::GetGravityRotate() const {
  return cfg_ ? tilt_ : engine::kIdentity;
}

}  // namespace camera
