// Dialogue actions from the scripts: delayed events and delayed calls on the
// action's own frame clock (never inside the request, in request order,
// cancelled by the release), the entry and stage fields, and the end
// callback's arguments.
#include "story_fixture.h"

#include "story/dialogue_action.h"

namespace story_test {
namespace {

using Action = StoryFixture;

TEST_F(Action, ADelayedEventFiresOnTheFrameItsDelayIsReached) {
  // The timer counts the frame time of the passes before the one that fires.
  ASSERT_TRUE(Run("mgr:PlayStage(6) acts['6/101']:DialogueFireEvent(0.1, E.ET_GO_NEXT_STEP, 0)"));
  // Reading the log also empties it: the next read expects an empty string, so each expectation
  // covers only what happened since the one before.
  EXPECT_EQ(Log(), "start 6/101");
  Frames(2);  // 0.05 and 0.10 stepped
  EXPECT_EQ(Log(), "");
  // The third pass finds 0.05 + 0.05 = 0.10 already counted, which reaches the delay of 0.1.
  Step();
  EXPECT_EQ(Log(), "end 6 101, start 6/102");
}

TEST_F(Action, ADelayOfZeroFiresOnTheNextFrameNotInsideTheRequest) {
  ASSERT_TRUE(Run("mgr:PlayStage(6) acts['6/101']:DialogueFireEvent(0, E.ET_GO_NEXT_STEP, 0)"));
  // Had the zero delay fired inside the request, this would already show the end of 101 and the
  // start of 102.
  EXPECT_EQ(Log(), "start 6/101");
  Step();
  EXPECT_EQ(Log(), "end 6 101, start 6/102");
}

// Five requests share one due time, so only their order decides. The destroy event sits third and
// releases the action, which drops the call and the step change queued behind it.
TEST_F(Action, DelayedWorkDueInOneFrameRunsInRequestOrderAndStopsAtTheRelease) {
  ASSERT_TRUE(Run(R"(
    mgr:PlayStage(1)
    local a = acts['1/101']
    a:DelayCallLuaFunction(0.1, function() Say('a') end)
    a:DelayCallLuaFunction(0.1, function() Say('b') end)
    a:DialogueFireEvent(0.1, E.ET_DESTROY, 0)
    a:DelayCallLuaFunction(0.1, function() Say('c') end)
    a:DialogueFireEvent(0.1, E.ET_GO_NEXT_STEP, 0)
  )"));
  EXPECT_EQ(Log(), "start 1/101, start 1/201");
  Frames(2);
  EXPECT_EQ(Log(), "");
  Step();
  EXPECT_EQ(Log(), "a, b");
  // Stage 1 started two actions, 101 and 201; only 101 was destroyed, and the step did not
  // advance.
  EXPECT_EQ(Eval("mgr:GetCurStepActionCount()").AsNumber(), 1);
  Frames(20);
  EXPECT_EQ(Log(), "");
}

// Advancing from 101 ends the whole step, so 201 is released while both of its 0.5 s timers are
// still pending.
TEST_F(Action, AReleasedActionsDelayedEventAndCallNeverRun) {
  ASSERT_TRUE(Run(R"(
    mgr:PlayStage(1)
    acts['1/201']:DialogueFireEvent(0.5, E.ET_CLOSE_STAGE, 0)
    acts['1/201']:DelayCallLuaFunction(0.5, function() Say('late') end)
    Fire('1/101', E.ET_GO_NEXT_STEP, 0)
  )"));
  EXPECT_EQ(Log(), "start 1/101, start 1/201, end 1 101, end 1 201, start 1/102");
  // 40 frames of 0.05 s make 2 s, well past the delay.
  Frames(40);
  EXPECT_EQ(Log(), "");
  // A close event that had survived the release would have ended stage 1.
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), 1);
}

TEST_F(Action, DelayedCallsWithoutAFunctionScheduleNothing) {
  ASSERT_TRUE(Run("mgr:PlayStage(1) acts['1/101']:DelayCallLuaFunction(0.1, nil)"));
  auto* action = Eval("acts['1/101']").AsObject<story::DialogueAction>();
  ASSERT_NE(action, nullptr);
  // Counting the timers proves that nothing was queued, which an empty log alone could not show.
  EXPECT_EQ(action->PendingTimers(), 0u);
}

TEST_F(Action, TheEndCallbackGetsTheEntryAndTheFieldsTheStep) {
  ASSERT_TRUE(Run(R"(
    mgr:PlayStage(1005)
    local a = acts['1005/101']
    fields = a.DStageID .. " " .. a.DStepID .. " " .. a.DoNotOperating
    local info = a:GetStepInfo()
    info.step_index = 1234
    again = a:GetStepInfo().step_index
    a:DialogueFireEvent(E.ET_GO_NEXT_STEP, 0)
  )"));
  EXPECT_EQ(Global("fields").AsString(), "1005 1 0");
  EXPECT_EQ(Global("again").AsNumber(), 1234);  // scripts write the action's own entry
  // The event without a delay runs within the request, as no frame is stepped here. The end
  // callback reads the entry at that moment, hence 1234.
  EXPECT_EQ(Log(), "start 1005/101, end 1005 1234, close");
}

// The component is added by hand rather than by playing a stage, so nothing has given it an entry.
TEST_F(Action, AnActionWithoutAnEntryAnswersZeroAndLogsOnGetStepInfo) {
  engine::GameObject* go = engine::GameObject::Create("Loose");
  auto* action = go->AddComponent<story::DialogueAction>();
  EXPECT_EQ(action->DStepID(), 0);
  EXPECT_EQ(action->DStageID(), 0);
  EXPECT_EQ(action->DoNotOperating(), 0);
  EXPECT_FALSE(log_.Contains("GetStepInfo"));  // the properties answer silently
  EXPECT_EQ(action->GetStepInfo(), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error,
                            "[Dialogue]GetStepInfo: the action \"Loose\" has no step entry (stage 0)"));
  EXPECT_FALSE(log_.Contains("True"));
  // Without an entry the event must pass without an end callback or a step change.
  action->DialogueFireEvent(static_cast<std::int32_t>(story::DialogueMgr::eEventType::ET_GO_NEXT_STEP), 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(Action, ScriptsSeeADestroyedActionAsNil) {
  ASSERT_TRUE(Run("mgr:PlayStage(1) keep = acts['1/101'] Fire('1/101', E.ET_DESTROY, 0)"));
  // Destruction takes effect during the next step, so a script may still use the reference for the
  // rest of this frame.
  EXPECT_FALSE(Eval("IsNull(keep)").AsBool());  // usable until the frame ends
  Step();
  EXPECT_TRUE(Eval("IsNull(keep)").AsBool());
}

}  // namespace
}  // namespace story_test
