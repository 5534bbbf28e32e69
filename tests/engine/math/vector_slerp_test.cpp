// The spherical interpolation of vectors: the direction turns at an even
// angular rate and the length goes linearly. Expected points are worked out
// by hand from the angle between the two vectors.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/math.h"

namespace {

using engine::Vector3;

bool Near(const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-4f; }

TEST(VectorSlerp, TurnsByTheFractionOfTheAngleAndScalesTheLengthLinearly) {
  const float h = std::sqrt(0.5f);
  struct Row {
    Vector3 a, b;
    float t;
    Vector3 expected;
  };
  const Row rows[] = {
      {{1, 0, 0}, {0, 0, 1}, 0.5f, {h, 0, h}},                        // a quarter turn, half way
      {{2, 0, 0}, {0, 4, 0}, 0.5f, {3 * h, 3 * h, 0}},                // length 2 to 4: 3 half way
      {{1, 0, 0}, {0, 1, 0}, 1.0f / 3, {std::cos(0.5235988f), std::sin(0.5235988f), 0}},  // 30 of 90 degrees
      {{1, 0, 0}, {0, 1, 0}, -1.0f, {1, 0, 0}},                       // clamped below
      {{1, 0, 0}, {0, 1, 0}, 2.0f, {0, 1, 0}},                        // and above
      {{0, 0, 0}, {0, 2, 0}, 0.25f, {0, 0.5f, 0}},                    // no direction: a lerp
      {{0, 0, 3}, {0, 0, 3}, 0.5f, {0, 0, 3}},                        // no turn
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    const Vector3 v = engine::Slerp(r.a, r.b, r.t);
    EXPECT_TRUE(Near(v, r.expected)) << v.x << "," << v.y << "," << v.z;
  }
  // Opposite directions: half way is square to both, at the mean length.
  const Vector3 m = engine::Slerp({0, 0, 1}, {0, 0, -3}, 0.5f);
  EXPECT_NEAR(glm::length(m), 2.0f, 1e-4f);
  EXPECT_NEAR(m.z, 0.0f, 1e-4f);
}

}  // namespace
