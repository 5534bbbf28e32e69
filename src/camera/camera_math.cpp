/*
 * Blends and builds camera rotations, guarding against near-zero lengths.
 */
#include "camera/camera_math.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace camera {

engine::Quaternion Nlerp(const engine::Quaternion& a, const engine::Quaternion& b, float t) {
  t = engine::Clamp01(t);
  engine::Quaternion to = b;
  // q and -q are one rotation; a negative dot means the longer way round, so one is flipped.
  if (glm::dot(a, to) < 0.0f) to = -to;
  const engine::Quaternion q = a * (1.0f - t) + to * t;
  const float len = glm::length(q);
  return len > 1e-6f ? q / len : b;
}

engine::Quaternion LookAlong(const engine::Vector3& dir, const engine::Quaternion& fallback) {
  // Squared length: directions shorter than 1e-6 take the fallback.
  if (glm::dot(dir, dir) < 1e-12f) return fallback;
  return engine::LookRotation(dir, engine::vec::up);
}

}  // namespace camera
