#pragma once
// Interpolations the cameras share (their smoothing is the engine's SmoothDamp).
#include "engine/math/math.h"

namespace camera {

// Normalised linear blend of rotations along the shorter arc, fraction clamped.
engine::Quaternion Nlerp(const engine::Quaternion& a, const engine::Quaternion& b, float t);

// The rotation that looks along dir with world up, or `fallback` for a zero direction.
engine::Quaternion LookAlong(const engine::Vector3& dir, const engine::Quaternion& fallback);

}  // namespace camera
