// Delayed callbacks that a script schedules on the booted client: one with a
// delay that is no number runs at the next tick, as one of no delay does, and
// leaves no timer behind; callbacks that one long frame makes due together
// run in the order of their delays.
#include <gtest/gtest.h>

#include "client_test_support.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "lua/state.h"
#include "script/delay_time_remove.h"
#include "script/lua_manager.h"

namespace {

using DelayedCallbackValues = client_test::BootedClient;

TEST_F(DelayedCallbackValues, ADelayThatIsNoNumberRunsAtTheNextTick) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    RAN = {}
    local d = GameObject.New("Probe_Delays"):AddComponent("DelayTimeRemove")
    d:SetDelayCallBack(0 / 0, function() RAN[#RAN + 1] = "plain" end)
    d:SetDelayCallBackById(0 / 0, function() RAN[#RAN + 1] = "by id" end, 7)
    d:SetDelayCallBack(-1, function() RAN[#RAN + 1] = "negative" end)
  )", "delays"));
  ASSERT_EQ(engine::Engine::Get().Run(2, 1.0f / 60.0f), 0);
  ASSERT_TRUE(s->DoString("RAN_TEXT = table.concat(RAN, ',')", "delays"));
  EXPECT_EQ(s->GetGlobal("RAN_TEXT").AsString(), "plain,by id,negative");
  engine::GameObject* go = engine::GameObject::Find("Probe_Delays");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->GetComponent<script::DelayTimeRemove>()->pendingCount(), 0u);
}

TEST_F(DelayedCallbackValues, CallbacksALongFrameMakesDueTogetherRunInTheOrderOfTheirDelays) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  // A tip shown after half a second and hidden again at two seconds, the
  // hiding scheduled first; then a frame of three seconds (a load's hitch).
  ASSERT_TRUE(s->DoString(R"(
    RAN = {}
    local d = GameObject.New("Probe_Hitch"):AddComponent("DelayTimeRemove")
    d:SetDelayCallBack(2.0, function() RAN[#RAN + 1] = "hide" end)
    d:SetDelayCallBackById(1.5, function() RAN[#RAN + 1] = "blink" end, 3)
    d:SetDelayCallBack(0.5, function() RAN[#RAN + 1] = "show" end)
    d:SetDelayCallBack(2.0, function() RAN[#RAN + 1] = "hide too" end)
  )", "hitch"));
  ASSERT_EQ(engine::Engine::Get().Run(1, 3.0f), 0);
  ASSERT_EQ(engine::Engine::Get().Run(2, 1.0f / 60.0f), 0);
  ASSERT_TRUE(s->DoString("RAN_TEXT = table.concat(RAN, ',')", "hitch"));
  EXPECT_EQ(s->GetGlobal("RAN_TEXT").AsString(), "show,blink,hide,hide too")
      << "the tip is left hidden, as without the hitch; equal delays keep their order";
}

}  // namespace
