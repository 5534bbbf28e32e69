// The scripts' own routines on the booted client, waiting for a time or a
// number of frames that is no number: each goes on at the next frame, as a
// wait of none does.
#include <gtest/gtest.h>

#include "client_test_support.h"
#include "engine/core/engine.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace {

using ScriptRoutineWaits = client_test::BootedClient;

TEST_F(ScriptRoutineWaits, AWaitThatIsNoNumberEndsAtTheNextFrame) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    RESUMED = {}
    coroutine.start(function() coroutine.wait(0 / 0); RESUMED[#RESUMED + 1] = "wait" end)
    coroutine.start(function() coroutine.step(0 / 0); RESUMED[#RESUMED + 1] = "step" end)
    coroutine.start(function() coroutine.wait(-1); RESUMED[#RESUMED + 1] = "negative" end)
  )", "waits"));
  ASSERT_EQ(engine::Engine::Get().Run(2, 1.0f / 60.0f), 0);
  ASSERT_TRUE(s->DoString("RESUMED_TEXT = table.concat(RESUMED, ',')", "waits"));
  EXPECT_EQ(s->GetGlobal("RESUMED_TEXT").AsString(), "wait,step,negative");
}

}  // namespace
