// The scripts' own routines on the booted client, waiting for a time or a
// number of frames that is no number: each goes on at the next frame, as a
// wait of none does. A wait given something no number can be read from is
// the error of the routine that asked, and the others go on.
#include <gtest/gtest.h>

#include "client_test_support.h"
#include "engine/core/debug.h"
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

TEST_F(ScriptRoutineWaits, AWaitGivenWhatNoNumberIsReadFromIsItsRoutinesErrorAndTheOthersGoOn) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  engine::LogCapture log;
  ASSERT_TRUE(s->DoString(R"(
    RESUMED = {}
    coroutine.start(function() coroutine.wait({}); RESUMED[#RESUMED + 1] = "table" end)
    coroutine.start(function() coroutine.step("many"); RESUMED[#RESUMED + 1] = "text" end)
    coroutine.start(function() coroutine.wait(true); RESUMED[#RESUMED + 1] = "flag" end)
    coroutine.start(function() coroutine.wait("0"); RESUMED[#RESUMED + 1] = "numeric text" end)
    coroutine.start(function() coroutine.step(); RESUMED[#RESUMED + 1] = "next" end)
  )", "waits"));
  ASSERT_EQ(engine::Engine::Get().Run(2, 1.0f / 60.0f), 0);
  ASSERT_TRUE(s->DoString("RESUMED_TEXT = table.concat(RESUMED, ',')", "waits"));
  EXPECT_EQ(s->GetGlobal("RESUMED_TEXT").AsString(), "numeric text,next");
  for (const char* kind : {"got table", "got string", "got boolean"})
    EXPECT_TRUE(log.Contains(engine::LogType::Error, kind)) << kind;
  // The routines of later frames are served as well.
  ASSERT_TRUE(s->DoString("coroutine.start(function() coroutine.step(); RESUMED[#RESUMED + 1] = 'later' end)", "waits"));
  ASSERT_EQ(engine::Engine::Get().Run(2, 1.0f / 60.0f), 0);
  ASSERT_TRUE(s->DoString("RESUMED_TEXT = table.concat(RESUMED, ',')", "waits"));
  EXPECT_EQ(s->GetGlobal("RESUMED_TEXT").AsString(), "numeric text,next,later");
}

}  // namespace
