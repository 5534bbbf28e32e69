/*
 * Pure functions that turn a command's elapsed time and a few positions or rotations into the next
 * camera value. They keep no state, so the caller passes in the start and end values each time. An
 * empty optional tells it to leave the camera alone for that frame.
 */
#include "battle/commands/camera_phases.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "camera/camera_math.h"

namespace battle {

using engine::Quaternion;
using engine::Vector3;

std::optional<Vector3> PhasePosition(const CameraPhases& p, float t, const Vector3& origin, const Vector3& dest) {
  const float returnStart = p.span - p.third;
  // Tested first, so when first and third overlap in a short span the approach wins here, while
  // PhaseRotation lets the return win.
  if (p.first != 0.0f && t <= p.first) return engine::Lerp(origin, dest, t / p.first);
  if (t > p.first && t < returnStart) return dest;
  // (third + t - span) / third: the share of the return already passed.
  if (p.third != 0.0f && t > returnStart) return engine::Lerp(dest, origin, (t - returnStart) / p.third);
  return std::nullopt;
}

Quaternion PhaseRotation(const CameraPhases& p, float t, const Quaternion& start, const Quaternion& target) {
  const float returnStart = p.span - p.third;
  if (t >= returnStart) return camera::Nlerp(target, start, p.third == 0.0f ? 1.0f : (t - returnStart) / p.third);
  if (t >= p.first) return target;
  // No division by zero for t from 0 on: with first at 0 the hold above has already returned.
  return camera::Nlerp(start, target, t / p.first);
}

std::optional<float> ApproachFraction(float t, float first, float window) {
  // Passing both tests implies window > first, so the divisor below is positive.
  if (!(t > first && t < window)) return std::nullopt;
  return engine::Clamp01((t - first) / (window - first));
}

Vector3 ApproachOffset(const Vector3& owner, const Vector3& target, float defaultDis) {
  const Vector3 d = target - owner;
  const float len = glm::length(d);
  // Negated so that a NaN length also gives no move. At length 10 and defaultDis 4 the move is 0.6
  // of d, leaving 4.
  if (!(len > defaultDis)) return engine::vec::zero;
  return d * ((len - defaultDis) / len);
}

Quaternion TurnToward(const Vector3& cameraForward, const Vector3& cameraPos, const Vector3& point,
                      const Quaternion& cameraRot) {
  // Only the y angle is kept, so a higher or lower point does not tilt the camera.
  const float y = engine::ToEuler(engine::FromToRotation(cameraForward, point - cameraPos)).y;
  return engine::Euler(0.0f, y, 0.0f) * cameraRot;
}

Vector3 OrbitPosition(const Vector3& pivot, const Quaternion& rot, float radius) {
  return pivot + (rot * engine::vec::back) * radius;
}

Vector3 NearFarGoal(const Vector3& cameraPos, const Quaternion& cameraRot, float ownerSide, float targetSide,
                    float offsetY, float distance) {
  return cameraPos + cameraRot * Vector3((ownerSide + targetSide) * 0.5f, offsetY, distance);
}

float MirrorFactor(bool dungeonMode, bool ownerOnPlayerSide, bool mirrorCamera) {
  if (dungeonMode || ownerOnPlayerSide) return 1.0f;
  return mirrorCamera ? -1.0f : 1.0f;
}

}  // namespace battle
