// The client's one random stream: ranges keep to their bounds, the same seed
// draws the same numbers, and the reset seeds it again.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/math/random.h"
#include "engine/core/resets.h"

namespace {

using engine::Random;

// Resetting on both sides of a test starts its draws from the reset's seed, whatever ran before.
class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
};

TEST_F(RandomTest, RangesKeepToTheirBoundsAndReachEveryInteger) {
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    // The int form leaves its upper bound out, so 0 to 4 gives 0..3; the float form may return its
    // maximum, hence ASSERT_LE below.
    const int n = Random::Range(0, 4);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 4);
    seen.insert(n);
    const float f = Random::Range(-2.0f, 3.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 3.0f);
    const engine::Vector3 p = Random::insideUnitSphere();
    ASSERT_LE(glm::dot(p, p), 1.0f);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(Random::Range(5, 5), 5);
  // With no integer to pick, as in 5 to 5 or 5 to 2, the first argument comes back.
  EXPECT_EQ(Random::Range(5, 2), 5);
  EXPECT_EQ(Random::Range(-3, -2), -3);
}

TEST_F(RandomTest, TheSameSeedDrawsTheSameNumbersAndTheResetReseeds) {
  auto draw = [] {
    std::vector<int> v;
    for (int i = 0; i < 8; ++i) v.push_back(Random::Range(0, 1000));
    return v;
  };
  // Must be the first draw after SetUp, since it stands for the sequence right after a reset.
  const std::vector<int> first = draw();
  engine::ResetWorld();
  EXPECT_EQ(draw(), first);
  Random::InitState(7);
  const std::vector<int> seven = draw();
  EXPECT_NE(seven, first);
  // The eight draws above moved the stream on, so it is seeded again before comparing.
  Random::InitState(7);
  EXPECT_EQ(draw(), seven);
}

}  // namespace
