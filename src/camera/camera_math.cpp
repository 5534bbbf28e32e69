#include "camera/camera_math.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace camera {

engine::Vector3 SmoothDamp(const engine::Vector3& current, const engine::Vector3& target, engine::Vector3& velocity,
                           float smoothTime, float dt) {
  if (!(dt > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const engine::Vector3 change = current - target;
  const engine::Vector3 temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  engine::Vector3 out = target + (change + temp) * e;
  // No overshoot: past the target, stop on it.
  if (glm::dot(target - current, out - target) > 0.0f) {
    out = target;
    velocity = (out - target) / dt;
  }
  return out;
}

engine::Quaternion Nlerp(const engine::Quaternion& a, const engine::Quaternion& b, float t) {
  t = engine::Clamp01(t);
  engine::Quaternion to = b;
  if (glm::dot(a, to) < 0.0f) to = -to;
  const engine::Quaternion q = a * (1.0f - t) + to * t;
  const float len = glm::length(q);
  return len > 1e-6f ? q / len : b;
}

engine::Quaternion LookAlong(const engine::Vector3& dir, const engine::Quaternion& fallback) {
  if (glm::dot(dir, dir) < 1e-12f) return fallback;
  return engine::LookRotation(dir, engine::vec::up);
}

}  // namespace camera
