#pragma once
// Interpolations the cameras share.
#include "engine/math/math.h"

namespace camera {

// Critically damped smoothing of current towards target over about
// smoothTime seconds (no speed limit); velocity carries from call to call.
// A step of no time changes neither the value nor the velocity.
engine::Vector3 SmoothDamp(const engine::Vector3& current, const engine::Vector3& target, engine::Vector3& velocity,
                           float smoothTime, float dt);

// Normalised linear blend of rotations along the shorter arc, fraction clamped.
engine::Quaternion Nlerp(const engine::Quaternion& a, const engine::Quaternion& b, float t);

// The rotation that looks along dir with world up, or `fallback` for a zero direction.
engine::Quaternion LookAlong(const engine::Vector3& dir, const engine::Quaternion& fallback);

}  // namespace camera
