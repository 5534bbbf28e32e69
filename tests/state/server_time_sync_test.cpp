// The time sync (19) over the client's own road sets the server clock that
// the scripts read through their helper library.
#include "engine/core/clock.h"
#include "role.pb.h"
#include "state/server_time.h"
#include "state_fixture.h"

namespace state_test {
namespace {

using ServerTimeSync = StateFixture;

TEST_F(ServerTimeSync, TheSyncSetsTheClockTheScriptsRead) {
  engine::ManualClock clock(0.0, 400, 3600);  // device: 400 ms after the epoch, UTC+1
  engine::ScopedClock scoped(clock);
  StartScripts("");
  Packet::ServerTimeSync sync;
  sync.set_time(700);
  sync.set_local_time(700 + 8 * 3'600'000);  // a server on UTC+8
  Deliver(19, sync);
  EXPECT_EQ(state::ServerTime::ServerOffsetMillis(), 300);
  clock.SetWallMillis(450);
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetTickCount()"), "750");
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetCurTime()"), "0");
  EXPECT_EQ(state::ServerTime::GetCurLocalTime(), 750u + 8 * 3'600'000u);
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetCurLocalTime()"), "28800");
  // A server behind the device: a negative offset, never a time before the epoch.
  sync.set_time(-1000);
  sync.set_local_time(-1000);
  Deliver(19, sync);
  EXPECT_EQ(state::ServerTime::ServerOffsetMillis(), -1450);
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetTickCount()"), "0");
  clock.SetWallMillis(3450);
  EXPECT_EQ(Str("ClientFramework.LuaHelper.GetTickCount()"), "2000");
}

}  // namespace
}  // namespace state_test
