// The engine's critically damped smoothing step, in its float and 3-vector
// forms. Expected values are the spring formula evaluated in double
// precision outside the engine.
#include <gtest/gtest.h>

#include "engine/math/math.h"

namespace {

struct Row {
  float current, target, velocity, smoothTime, dt;
  float value, newVelocity;
};

const Row kRows[] = {
    {0.0f, 1.0f, 0.0f, 0.1f, 1.0f / 60, 0.0444592f, 4.7777040f},   // first frame of a glide at 60 fps
    {0.0f, 1.0f, 0.0f, 0.2f, 1.0f / 30, 0.0444592f, 2.3888520f},   // the step depends on dt / smoothTime
    {5.0f, -3.0f, 2.0f, 0.5f, 0.02f, 5.0133508f, -0.6647019f},    // moving away at first, turned round
    {0.99f, 1.0f, 10.0f, 0.1f, 0.1f, 1.0f, 0.0f},                  // would pass the target: stops on it
    {0.0f, 1.0f, 0.0f, 0.0f, 1.0f / 60, 0.9999618f, 0.7612634f},   // smooth time floored at 0.0001
    {0.3f, 1.0f, 2.5f, 0.1f, 0.0f, 0.3f, 2.5f},                    // no time: nothing changes
};

TEST(SmoothDamp, FloatStepFollowsTheSpringFormula) {
  for (const Row& r : kRows) {
    float v = r.velocity;
    EXPECT_NEAR(engine::SmoothDamp(r.current, r.target, v, r.smoothTime, r.dt), r.value, 1e-5f) << r.current;
    EXPECT_NEAR(v, r.newVelocity, 1e-4f) << r.current;
  }
}

TEST(SmoothDamp, VectorStepIsTheFloatStepPerAxisUntilItWouldPass) {
  for (const Row& r : kRows) {
    engine::Vector3 v(r.velocity, 0.0f, 0.0f);
    const engine::Vector3 out = engine::SmoothDamp(engine::Vector3(r.current, 2.0f, 2.0f),
                                                   engine::Vector3(r.target, 2.0f, 2.0f), v, r.smoothTime, r.dt);
    EXPECT_NEAR(out.x, r.value, 1e-5f) << r.current;
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_NEAR(v.x, r.newVelocity, 1e-4f) << r.current;
  }
}

TEST(SmoothDamp, VelocityCarriesFromFrameToFrame) {
  const float expected[][2] = {{0.0444592f, 4.7777040f}, {0.1440079f, 6.8479368f}, {0.2638582f, 7.3614184f}};
  float value = 0.0f, velocity = 0.0f;
  for (const auto& e : expected) {
    value = engine::SmoothDamp(value, 1.0f, velocity, 0.1f, 1.0f / 60);
    EXPECT_NEAR(value, e[0], 1e-5f);
    EXPECT_NEAR(velocity, e[1], 1e-4f);
  }
}

// Angles go the shorter way round; the expected steps are the float rows'
// spring on the unwrapped target (350 towards 10 is 350 towards 370).
TEST(SmoothDamp, AnglesTakeTheShorterWayRound) {
  struct Case {
    float from, to, delta;
  } cases[] = {{350.0f, 10.0f, 20.0f}, {10.0f, 350.0f, -20.0f}, {0.0f, 180.0f, 180.0f}, {0.0f, -180.0f, 180.0f},
               {-90.0f, 90.0f, 180.0f}, {720.0f, 45.0f, 45.0f}, {0.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(engine::DeltaAngle(c.from, c.to), c.delta, 1e-4f) << c.from << " " << c.to;
  float v = 0.0f;
  EXPECT_NEAR(engine::SmoothDampAngle(350.0f, 10.0f, v, 0.1f, 1.0f / 60), 350.0f + 20.0f * 0.0444592f, 1e-3f);
  EXPECT_NEAR(v, 20.0f * 4.7777040f, 1e-2f);
}

}  // namespace
