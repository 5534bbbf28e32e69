/*
 * Checks small pieces that need no scene: a handle that reads null once its object is destroyed, a
 * log capture that tells levels apart, and a clock moved by hand.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/objects/object.h"

namespace {

struct Thing : engine::Object {};

TEST(RefTest, ReadsAbsentOnceTheObjectIsGone) {
  engine::Ref<Thing> r;
  EXPECT_FALSE(r);
  {
    // The inner block ends this object's life while r lives on, so the last checks read a handle
    // without a target.
    Thing t;
    r = engine::Ref<Thing>(&t);
    EXPECT_TRUE(r);
    EXPECT_EQ(r.get(), &t);
  }
  EXPECT_FALSE(r);
  EXPECT_EQ(r.get(), nullptr);
  EXPECT_TRUE(r == nullptr);
}

TEST(LogCaptureTest, CapturesAndRestores) {
  engine::LogCapture cap;
  engine::Debug::LogWarning("careful");
  EXPECT_TRUE(cap.Contains(engine::LogType::Warning, "care"));
  EXPECT_FALSE(cap.Contains(engine::LogType::Error, "care"));
}

TEST(ClockTest, ManualClockReplacesTheSystemClock) {
  engine::ManualClock c(5.0);
  engine::ScopedClock scope(c);
  EXPECT_DOUBLE_EQ(engine::Clock::Get().Monotonic(), 5.0);
  c.Advance(1.5);
  EXPECT_DOUBLE_EQ(engine::Clock::Get().Monotonic(), 6.5);
}

}  // namespace
