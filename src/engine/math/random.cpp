#include "engine/math/random.h"

#include <random>

#include "engine/core/resets.h"

namespace engine {

namespace {
// The stream and its draws are fixed by the standard (mt19937 and
// generate_canonical), so every build draws the same numbers.
std::mt19937& Stream() {
  static std::mt19937 s{Random::kDefaultSeed};
  return s;
}
float Unit() { return std::generate_canonical<float, 24>(Stream()); }  // [0, 1)
}  // namespace

void Random::InitState(std::uint32_t seed) { Stream().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Multiply-shift over 32 random bits: even, and the same on every library.
  const std::uint64_t pick = (static_cast<std::uint64_t>(Stream()()) * span) >> 32;
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(pick));
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

float Random::value() {
  // 2^24 + 1 steps, so both ends can come up.
  return static_cast<float>(Stream()() % 16777217u) / 16777216.0f;
}

Vector3 Random::insideUnitSphere() {
  for (;;) {
    const Vector3 p(Unit() * 2.0f - 1.0f, Unit() * 2.0f - 1.0f, Unit() * 2.0f - 1.0f);
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    const Vector2 p(Unit() * 2.0f - 1.0f, Unit() * 2.0f - 1.0f);
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vector3 Random::onUnitSphere() {
  // A point of the ball taken out to the sphere (one near the centre has no
  // direction to speak of and is drawn again).
  for (;;) {
    const Vector3 p = insideUnitSphere();
    const float len = glm::length(p);
    if (len > 1e-3f) return p / len;
  }
}

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::Random", reset_rank::kEngine,
                                                [] { Random::InitState(Random::kDefaultSeed); }};
}  // namespace

}  // namespace engine
