// Native routines that a script starts on the booted client with a wait
// that is no number: the tutorial helper's delayed call runs a frame later,
// as one of no delay does.
#include <gtest/gtest.h>

#include "client_test_support.h"
#include "engine/core/engine.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace {

using RoutineWaitValues = client_test::BootedClient;

TEST_F(RoutineWaitValues, AWaitThatIsNoNumberIsOverAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    CALLED = {}
    local h = GameObject.New("Probe_Waits"):AddComponent("TutorialHelper")
    h:Wait(0 / 0, function() CALLED[#CALLED + 1] = "no number" end)
    h:Wait(0, function() CALLED[#CALLED + 1] = "none" end)
  )", "waits"));
  ASSERT_EQ(engine::Engine::Get().Run(2, 1.0f / 60.0f), 0);
  ASSERT_TRUE(s->DoString("CALLED_TEXT = table.concat(CALLED, ',')", "waits"));
  EXPECT_EQ(s->GetGlobal("CALLED_TEXT").AsString(), "no number,none");
}

}  // namespace
