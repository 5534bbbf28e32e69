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

// A routine that waited is gone once it is over, whichever way it ended:
// its coroutine, and all its stack held, go at the next full collection, so
// that a session's routines (every scene switch, battle and window starts
// some) do not pile up in the scripts' memory.
TEST_F(ScriptRoutineWaits, ARoutineThatWaitedIsCollectedOnceItIsOver) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  engine::LogCapture log;
  struct Case {
    const char* name;
    const char* body;  // the routine's code: it holds HELD, a table of its own, on its stack
    bool stop;         // whether the test stops it while it waits
  };
  const Case cases[] = {
      {"ended without waiting", "", false},
      {"ended after its waits", "coroutine.step() coroutine.wait(0.01)", false},
      {"raised after a wait", "coroutine.step() error('the routine fails')", false},
      {"stopped while it waited", "coroutine.wait(100)", true},
      {"waits again after it was stopped", "coroutine.step() coroutine.step()", true},
  };
  ASSERT_TRUE(s->DoString("LEFT = setmetatable({}, { __mode = 'k' })\n"
                          "function COUNT_LEFT() collectgarbage('collect') collectgarbage('collect')\n"
                          "  local n = 0 for _ in pairs(LEFT) do n = n + 1 end return n end",
                          "routines"));
  // The frame's own first uses of the scripts' memory are behind.
  ASSERT_EQ(engine::Engine::Get().Run(60, 1.0f / 60.0f), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's routines come from one function, made once.
    ASSERT_TRUE(s->DoString(std::string("function START() local co = coroutine.start(function() local held = {} "
                                        "for i = 1, 1000 do held[i] = {i} end LEFT[held] = true ") +
                                c.body + " return #held end) LEFT[co] = true" + (c.stop ? " coroutine.stop(co)" : "") +
                                " end",
                            "routines"));
    auto memory = [s] {
      EXPECT_TRUE(s->DoString("COUNT_LEFT() MEMORY = collectgarbage('count')", "routines"));
      return s->GetGlobal("MEMORY").AsNumber();
    };
    double afterTen = 0;
    for (int round = 1; round <= 30; ++round) {
      ASSERT_TRUE(s->DoString("START()", "routines"));
      ASSERT_EQ(engine::Engine::Get().Run(3, 1.0f / 60.0f), 0);
      if (round == 10) afterTen = memory();
    }
    ASSERT_TRUE(s->DoString("LEFT_NOW = COUNT_LEFT()", "routines"));
    EXPECT_EQ(s->GetGlobal("LEFT_NOW").AsNumber(), 0) << "routines (or what they held) left after they were over";
    // Once the first ten have run, twenty more cost the scripts' memory
    // less than what one routine holds on its stack (over 30 KiB).
    EXPECT_LT(memory() - afterTen, 16.0) << "KiB";
  }
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "the routine fails"));
}

// A script may wake a waiting routine itself (coroutine.resume): the wait
// it was in is then over. The routine's next wait is the one that holds,
// stopping it stops it for good, and one that ran to its end is left alone.
TEST_F(ScriptRoutineWaits, ARoutineWokenByItsScriptIsResumedByItsNextWaitAlone) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  struct Case {
    const char* name;
    const char* first;  // the wait the script wakes the routine from
    const char* after;  // what the routine does once woken (before it notes "end")
    bool stop;          // whether the script then stops it
    const char* seen;   // what the routine has noted a second later
  };
  const Case cases[] = {
      {"a time, then a longer one", "coroutine.wait(0.5)", "coroutine.wait(10)", false, "woken"},
      {"frames, then more", "coroutine.step(30)", "coroutine.step(600)", false, "woken"},
      {"a time, then stopped in the next", "coroutine.wait(0.5)", "coroutine.wait(0.75)", true, "woken"},
      {"a time, then over", "coroutine.wait(0.5)", "", false, "woken,end"},
      {"frames, then over", "coroutine.step(30)", "", false, "woken,end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    ASSERT_TRUE(s->DoString(std::string("SEEN = {} CO = coroutine.start(function() ") + c.first +
                                " SEEN[#SEEN + 1] = 'woken' " + c.after + " SEEN[#SEEN + 1] = 'end' end) "
                                "assert(coroutine.resume(CO))" + (c.stop ? " coroutine.stop(CO)" : ""),
                            "routines"));
    ASSERT_EQ(engine::Engine::Get().Run(60, 1.0f / 60.0f), 0);
    ASSERT_TRUE(s->DoString("SEEN_TEXT = table.concat(SEEN, ',')", "routines"));
    EXPECT_EQ(s->GetGlobal("SEEN_TEXT").AsString(), c.seen);
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "dead coroutine"));
  }
}

}  // namespace
