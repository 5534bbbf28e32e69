/*
 * Turns a camera's pose into a near plane and a ray direction, then casts points along that
 * direction onto the plane. SetCamera fills both from the transform, and ProjectPoint works only
 * from these stored copies.
 */
#include "camera/camera_near_plane.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "engine/render/camera.h"
#include "engine/objects/transform.h"

namespace camera {

float Plane::GetDistanceToPoint(const engine::Vector3& p) const { return glm::dot(normal, p) + distance; }

bool Plane::SameSide(const engine::Vector3& a, const engine::Vector3& b) const {
  const float da = GetDistanceToPoint(a), db = GetDistanceToPoint(b);
  return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
}

namespace {
engine::Vector3 Normalized(const engine::Vector3& v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : engine::vec::zero;
}
}  // namespace

void CameraNearPlane::SetCamera(const engine::Camera& camera) {
  const engine::Transform* t = camera.transform();
  Forward = t->forward();
  Center = t->position() + Forward * camera.nearClipPlane;
  NearPlane.normal = Normalized(Forward);
  NearPlane.distance = -glm::dot(NearPlane.normal, Center);
  m_RayDirection = Normalized(Forward);
}

bool CameraNearPlane::ProjectPoint(const engine::Vector3& point, engine::Vector3& out) {
  out = engine::vec::zero;
  m_RayOrigin = point;
  const float d = glm::dot(m_RayDirection, NearPlane.normal);
  // Before SetCamera both vectors are zero, so d is 0 and the call ends here instead of dividing
  // by it.
  if (std::abs(d) <= std::numeric_limits<float>::epsilon()) return false;
  // With normal (0, 0, 1) and the plane at z = 0.3, distance is -0.3; a point at z = -1 gives
  // enter = (1 + 0.3) / 1 = 1.3 and lands on z = 0.3.
  const float enter = (-glm::dot(point, NearPlane.normal) - NearPlane.distance) / d;
  // The negated test also turns away a NaN, which a plain enter <= 0 would let through.
  if (!(enter > 0.0f)) return false;
  out = m_RayOrigin + m_RayDirection * enter;
  return true;
}

}  // namespace camera
