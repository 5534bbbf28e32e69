// The server clock follows the device clock with the offset of the last sync.
#include <gtest/gtest.h>

#include <limits>

#include "engine/clock.h"
#include "state/server_time.h"

namespace {

TEST(ServerTimeTest, OffsetFromTheLastSync) {
  engine::ManualClock clock(0.0, 1'000'000, 3600);
  engine::ScopedClock scoped(clock);
  state::ServerTime::ResetForTests();
  EXPECT_EQ(state::ServerTime::GetCurTime(), 1'000'000u);
  EXPECT_EQ(state::ServerTime::GetCurLocalTime(), 1'000'000u + 3'600'000u);
  state::ServerTime::Init(1'005'000.0, 1'000'000.0);
  EXPECT_EQ(state::ServerTime::GetCurTime(), 1'005'000u);
  EXPECT_EQ(state::ServerTime::GetCurLocalTime(), 1'005'000u + 3'600'000u);
  // A broken sync keeps the offset.
  state::ServerTime::Init(std::numeric_limits<double>::quiet_NaN(), 0.0);
  state::ServerTime::Init(1e300, 0.0);
  EXPECT_EQ(state::ServerTime::OffsetMillis(), 5000);
  // A server far behind never gives a time before the epoch.
  state::ServerTime::Init(0.0, 5'000'000.0);
  EXPECT_EQ(state::ServerTime::GetCurTime(), 0u);
  state::ServerTime::ResetForTests();
}

}  // namespace
