#pragma once
// Random numbers for game code: one seeded stream for the whole client, so a
// run (and a test) draws the same numbers from the same seed. The engine's
// reset seeds it again with the default seed.
#include <cstdint>

#include "engine/math/math.h"

namespace engine {

class Random {
 public:
  static constexpr std::uint32_t kDefaultSeed = 5489u;

  static void InitState(std::uint32_t seed);
  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive] (the bounds may come in either order).
  static float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1].
  static float value();
  // A point inside (or on) the sphere of radius 1.
  static Vector3 insideUnitSphere();
  // A point inside (or on) the circle of radius 1.
  static Vector2 insideUnitCircle();
  // A point on the sphere of radius 1, every direction alike.
  static Vector3 onUnitSphere();
};

}  // namespace engine
