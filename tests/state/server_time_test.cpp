// The server clock keeps two offsets, each against the client's clock of the
// same kind: the server's UTC time against the client's UTC time, and the
// server's local wall-clock time against the client's local time.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "state/server_time.h"

namespace {

constexpr std::int64_t kUtc = 1'767'225'600'000;  // the client's UTC clock
constexpr int kZone = 3600;                       // the client runs on UTC+1
constexpr std::int64_t kLocal = kUtc + kZone * 1000LL;
constexpr double kHour = 3'600'000.0;

TEST(ServerTimeTest, TwoOffsetsEachAgainstTheClientsOwnClock) {
  struct Row {
    std::string what;
    double time;
    double localTime;
    double advanceSeconds;  // the client's clock moves on after the sync
    std::uint64_t curTime;
    std::uint64_t curLocalTime;
  };
  const std::vector<Row> rows = {
      {"a server 60 s ahead gives a clock 60 s ahead", kUtc + 60'000.0, kLocal + 60'000.0, 0, kUtc + 60'000,
       kLocal + 60'000},
      {"a server on a UTC+8 clock", double(kUtc), kUtc + 8 * kHour, 0, kUtc, kUtc + 8 * 3'600'000},
      {"a sync with only time counts local milliseconds since it arrived", double(kUtc), 0.0, 1.5, kUtc + 1500,
       1500},
      {"the server's fraction of a millisecond is truncated", kUtc + 1500.7, kLocal - 1500.7, 0, kUtc + 1500,
       kLocal - 1500},
  };
  for (const auto& r : rows) {
    engine::ManualClock clock(0.0, kUtc, kZone);
    engine::ScopedClock scoped(clock);
    state::ServerTime::ResetForTests();
    state::ServerTime::Init(r.time, r.localTime);
    clock.Advance(r.advanceSeconds);
    EXPECT_EQ(state::ServerTime::GetCurTime(), r.curTime) << r.what;
    EXPECT_EQ(state::ServerTime::GetCurLocalTime(), r.curLocalTime) << r.what;
  }
  state::ServerTime::ResetForTests();
}

// The device's clock moves after the sync: by time, by a jump of the
// wall clock, or by a change of its time zone.
TEST(ServerTimeTest, TheOffsetsFollowTheDevicesClockAfterTheSync) {
  struct Row {
    std::string what;
    double deviceMs;  // the device's UTC clock, with its fraction of a millisecond
    int zone;
    double time, localTime;
    double laterMs;  // the device's UTC clock afterwards
    int laterZone;
    std::uint64_t curTime, curLocalTime;
  };
  const std::vector<Row> rows = {
      {"device at 400 ms, server at 700: offset 300, 50 ms later 750", 400, 0, 700, 700, 450, 0, 750, 750},
      {"device at 400.7 ms, server at 700: offset 299 (299.3 truncated), at 450.7 it reads 749", 400.7, 0, 700, 700,
       450.7, 0, 749, 749},
      {"a server behind the device runs behind it by as much", 10'000, 0, 4'000, 4'000, 11'000, 0, 5'000, 5'000},
      {"the device's clock set an hour forward moves both an hour", kUtc, kZone, kUtc + 5.0, kLocal + 5.0,
       kUtc + 3'600'000, kZone, kUtc + 3'600'005, kLocal + 3'600'005},
      {"a new time zone moves the local time only", kUtc, kZone, double(kUtc), double(kLocal), kUtc, 2 * kZone,
       kUtc, kLocal + 3'600'000},
      {"the same value in both fields: local follows UTC", kUtc, kZone, kUtc + 9.0, kUtc + 9.0, kUtc + 60'000, kZone,
       kUtc + 60'009, kUtc + 60'009},
      {"a sum below the epoch reads 0, never a huge unsigned time", 1'000, 0, -5'000, -5'000, 2'000, 0, 0, 0},
  };
  for (const auto& r : rows) {
    engine::ManualClock clock(0.0, 0, r.zone);
    clock.SetWallMillisExact(r.deviceMs);
    engine::ScopedClock scoped(clock);
    state::ServerTime::ResetForTests();
    state::ServerTime::Init(r.time, r.localTime);
    clock.SetWallMillisExact(r.laterMs);
    clock.SetUtcOffset(r.laterZone);
    EXPECT_EQ(state::ServerTime::GetCurTime(), r.curTime) << r.what;
    EXPECT_EQ(state::ServerTime::GetCurLocalTime(), r.curLocalTime) << r.what;
  }
  state::ServerTime::ResetForTests();
}

TEST(ServerTimeTest, BeforeAnySyncTheClientsClocksAndEachSyncReplacesTheOffsets) {
  engine::ManualClock clock(0.0, kUtc, kZone);
  engine::ScopedClock scoped(clock);
  state::ServerTime::ResetForTests();
  EXPECT_EQ(state::ServerTime::GetCurTime(), static_cast<std::uint64_t>(kUtc));
  EXPECT_EQ(state::ServerTime::GetCurLocalTime(), static_cast<std::uint64_t>(kLocal));
  state::ServerTime::Init(kUtc + 60'000.0, kLocal + 60'000.0);
  EXPECT_EQ(state::ServerTime::ServerOffsetMillis(), 60'000);
  EXPECT_EQ(state::ServerTime::LocalOffsetMillis(), 60'000);
  // A second message with the client's own time brings it back: replaced, not added.
  state::ServerTime::Init(double(kUtc), double(kLocal));
  EXPECT_EQ(state::ServerTime::GetCurTime(), static_cast<std::uint64_t>(kUtc));
  EXPECT_EQ(state::ServerTime::GetCurLocalTime(), static_cast<std::uint64_t>(kLocal));
  // Offsets are truncated toward zero, not rounded.
  state::ServerTime::Init(kUtc - 1500.7, kLocal - 0.4);
  EXPECT_EQ(state::ServerTime::ServerOffsetMillis(), -1500);
  EXPECT_EQ(state::ServerTime::LocalOffsetMillis(), 0);
  state::ServerTime::ResetForTests();
}

TEST(ServerTimeTest, BrokenSyncsKeepTheOffsetsAndNoClockReadsBeforeTheEpoch) {
  engine::ManualClock clock(0.0, 1'000'000, 3600);
  engine::ScopedClock scoped(clock);
  state::ServerTime::ResetForTests();
  state::ServerTime::Init(1'005'000.0, 4'605'000.0);
  // A broken sync keeps the offsets.
  state::ServerTime::Init(std::numeric_limits<double>::quiet_NaN(), 1e300);
  EXPECT_EQ(state::ServerTime::ServerOffsetMillis(), 5000);
  EXPECT_EQ(state::ServerTime::LocalOffsetMillis(), 5000);
  // A server far behind never gives a time before the epoch.
  state::ServerTime::Init(0.0, 0.0);
  clock.SetWallMillis(0);
  EXPECT_EQ(state::ServerTime::GetCurTime(), 0u);
  EXPECT_EQ(state::ServerTime::GetCurLocalTime(), 0u);
  state::ServerTime::ResetForTests();
}

}  // namespace
