// Delayed callbacks that a script schedules on the booted client: one with a
// delay that is no number runs at the next tick, as one of no delay does, and
// leaves no timer behind; callbacks that one long frame makes due together
// run in the order of their delays.
#include <gtest/gtest.h>

#include <string>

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

// A callback a script schedules hours ahead (a shop that reopens in ten
// hours, an event's close in two days) runs when its delay has passed, at
// the frame rates phones run at: the wait counts each frame's own length,
// not one rounded to what a count of hours can hold.
TEST_F(DelayedCallbackValues, ACallbackScheduledHoursAheadRunsOnTime) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  struct Row {
    int hours;
    int fps;
  };
  const Row rows[] = {{1, 60}, {10, 60}, {10, 120}, {20, 90}, {47, 30}, {47, 60}, {47, 120}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.hours) + " h at " + std::to_string(r.fps) + " fps");
    // Twenty seconds past the whole hours; the hours pass in frames of ten
    // minutes, the last twenty seconds at the frame rate.
    const int delay = r.hours * 3600 + 20;
    ASSERT_TRUE(s->DoString("LATE_RAN = false\n"
                            "lateProbe = GameObject.New('Probe_Late')\n"
                            "lateProbe:AddComponent('DelayTimeRemove'):SetDelayCallBack(" +
                                std::to_string(delay) + ", function() LATE_RAN = true end)\n",
                            "late"));
    ASSERT_EQ(engine::Engine::Get().Run(r.hours * 6, 600.0f), 0);
    const float dt = 1.0f / static_cast<float>(r.fps);
    ASSERT_EQ(engine::Engine::Get().Run(20 * r.fps - 1, dt), 0);
    EXPECT_FALSE(s->GetGlobal("LATE_RAN").AsBool()) << "ran before its time";
    ASSERT_EQ(engine::Engine::Get().Run(3, dt), 0);
    EXPECT_TRUE(s->GetGlobal("LATE_RAN").AsBool()) << "not run when its time came";
    ASSERT_TRUE(s->DoString("GameObject.Destroy(lateProbe) lateProbe = nil", "late"));
    ASSERT_EQ(engine::Engine::Get().Run(1, dt), 0);
  }
}

// A script that schedules each call under an id of its own (a request's
// number) leaves nothing of the calls that have run: only the ids still to
// run are kept, however many the component has served. One scheduled again
// from its own callback runs again.
TEST_F(DelayedCallbackValues, IdsWhoseCallbacksHaveRunAreNotKept) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    RAN, AGAIN = 0, 0
    local d = GameObject.New("Probe_Requests"):AddComponent("DelayTimeRemove")
    for id = 1, 5000 do d:SetDelayCallBackById(0, function() RAN = RAN + 1 end, id) end
    d:SetDelayCallBackById(100, function() end, 9000)
    local function again() AGAIN = AGAIN + 1 if AGAIN < 3 then d:SetDelayCallBackById(0, again, 9001) end end
    d:SetDelayCallBackById(0, again, 9001)
  )", "requests"));
  ASSERT_EQ(engine::Engine::Get().Run(5, 1.0f / 60.0f), 0);
  EXPECT_EQ(s->GetGlobal("RAN").AsNumber(), 5000);
  EXPECT_EQ(s->GetGlobal("AGAIN").AsNumber(), 3);
  engine::GameObject* go = engine::GameObject::Find("Probe_Requests");
  ASSERT_NE(go, nullptr);
  auto* d = go->GetComponent<script::DelayTimeRemove>();
  EXPECT_EQ(d->pendingCount(), 1u);
  EXPECT_EQ(d->idsKept(), 1u) << "the one id still to run";
}

}  // namespace
