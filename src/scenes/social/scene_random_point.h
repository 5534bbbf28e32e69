#pragma once
// A reachable point near a centre, for characters that wander: up to 30
// candidates inside the sphere of `range` around `center`, each snapped to
// the navigation mesh within 1.0 (all areas); the first that lands is the
// result, and the centre itself when none does. At most 30 mesh queries.
#include "engine/math/math.h"

namespace scenes {

inline constexpr int kRandomPointTries = 30;
inline constexpr float kRandomPointSnap = 1.0f;

// Always true; `result` is the point found, or `center`.
bool RandomNavPoint(const engine::Vector3& center, float range, engine::Vector3& result);

}  // namespace scenes
