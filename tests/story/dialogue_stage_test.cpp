// Dialogue stages on the real script state and a packed table: the golden
// sequences of start, end and close callbacks for grouping, gaps, steps 0,
// removals, next stages and clears, with the manager's stage and count after
// each; and the faults that the frame mends.
#include "story_fixture.h"

#include <chrono>

#include "support/watchdog.h"

namespace story_test {
namespace {

struct Sequence {
  const char* name;
  const char* chunk;     // run after the recorder is in place
  const char* expected;  // the callbacks, in order
  int stageId;           // the manager's StageId afterwards
  int count;             // and its GetCurStepActionCount
};

class StageSequence : public StoryFixture, public ::testing::WithParamInterface<Sequence> {};

TEST_P(StageSequence, CallbacksComeInOrder) {
  const Sequence& s = GetParam();
  ASSERT_TRUE(Run(s.chunk));
  EXPECT_EQ(Log(), s.expected);
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), s.stageId);
  EXPECT_EQ(Eval("mgr:GetCurStepActionCount()").AsNumber(), s.count);
}

const Sequence kSequences[] = {
    {"EntriesGroupByTheirLastTwoDigits", "mgr:PlayStage(1)", "start 1/101, start 1/201", 1, 2},
    {"NextStepEndsTheOldActionsBeforeTheNewStart", "mgr:PlayStage(1) Fire('1/101', E.ET_GO_NEXT_STEP, 0)",
     "start 1/101, start 1/201, end 1 101, end 1 201, start 1/102", 1, 1},
    {"PastTheLastStepTheActionsEndBeforeTheCloseWhichComesOnce",
     "mgr:PlayStage(1) Fire('1/101', E.ET_GO_NEXT_STEP, 0) Fire('1/102', E.ET_GO_NEXT_STEP, 0)",
     "start 1/101, start 1/201, end 1 101, end 1 201, start 1/102, end 1 102, close", 0, -1},
    {"AGapEndsTheStageAfterStepOne", "mgr:PlayStage(2) Fire('2/101', E.ET_GO_NEXT_STEP, 0)",
     "start 2/101, end 2 101, close", 0, -1},
    {"AGapIsCrossedByAnExplicitTarget", "mgr:PlayStage(2) Fire('2/101', E.ET_GO_NEXT_STEP, 3)",
     "start 2/101, end 2 101, start 2/103", 2, 1},
    {"StepZeroIsNeverEntered", "mgr:PlayStage(3) Fire('3/101', E.ET_GO_NEXT_STEP, 0)",
     "start 3/101, end 3 101, close", 0, -1},
    {"TheCurrentStepIdRerunsTheStepWithFreshActions", "mgr:PlayStage(1) Fire('1/101', E.ET_GO_NEXT_STEP, 1)",
     "start 1/101, start 1/201, end 1 101, end 1 201, start 1/101, start 1/201", 1, 2},
    {"DestroyReleasesOneActionWithoutItsEnd", "mgr:PlayStage(1) Fire('1/101', E.ET_DESTROY, 0)",
     "start 1/101, start 1/201", 1, 1},
    {"DestroyOfTheLastActionMovesOn",
     "mgr:PlayStage(1) Fire('1/101', E.ET_DESTROY, 0) Fire('1/201', E.ET_DESTROY, 0)",
     "start 1/101, start 1/201, start 1/102", 1, 1},
    // An action that has left its step already (removed, or ended with a
    // step that the stage left) and fires ET_DESTROY again in the same
    // frame, as a tap handled twice would, removes nothing: the stage stays
    // on the step it shows. It found its old step's list empty and moved the
    // stage on from whatever step it then stood on, so a step was skipped.
    {"ADestroyRepeatedByARemovedActionMovesTheStageNoFurther",
     "mgr:PlayStage(6) Fire('6/101', E.ET_DESTROY, 0) Fire('6/101', E.ET_DESTROY, 0)",
     "start 6/101, start 6/102", 6, 1},
    {"ADestroyFromAnActionOfAStepLeftMovesTheStageNoFurther",
     "mgr:PlayStage(6) Fire('6/101', E.ET_GO_NEXT_STEP, 0) Fire('6/101', E.ET_DESTROY, 0)",
     "start 6/101, end 6 101, start 6/102", 6, 1},
    {"MinusOneStillEndsTheStepsActionsAndStays", "mgr:PlayStage(1) Fire('1/101', E.ET_GO_NEXT_STEP, -1)",
     "start 1/101, start 1/201, end 1 101, end 1 201", 1, 0},
    {"AfterMinusOneTheEndClosesWithoutSecondEnds",
     "mgr:PlayStage(1) Fire('1/101', E.ET_GO_NEXT_STEP, -1) Say('|') mgr:OnReset()",
     "start 1/101, start 1/201, end 1 101, end 1 201, |, close", 0, -1},
    {"CloseWithoutNextStageClosesOnce", "mgr:PlayStage(1) Fire('1/201', E.ET_CLOSE_STAGE, 0)",
     "start 1/101, start 1/201, end 1 101, end 1 201, close", 0, -1},
    {"CloseWithANextStagePlaysIt", "mgr:PlayStage(1) Fire('1/101', E.ET_CLOSE_STAGE, 1005)",
     "start 1/101, start 1/201, end 1 101, end 1 201, close, start 1005/101", 1005, 1},
    {"NextStageOnTheLastStep",
     "mgr:PlayStage(1) Fire('1/101', E.ET_GO_NEXT_STEP, 0) Fire('1/102', E.ET_GO_NEXT_STAGE, 1005)",
     "start 1/101, start 1/201, end 1 101, end 1 201, start 1/102, end 1 102, close, start 1005/101", 1005, 1},
    {"NextStageWithAFollowingStepEntersItThenCloses", "mgr:PlayStage(1) Fire('1/101', E.ET_GO_NEXT_STAGE, 0)",
     "start 1/101, start 1/201, end 1 101, end 1 201, start 1/102, end 1 102, close", 0, -1},
    {"NextStageZeroOnTheLastStepClosesOnce",
     "mgr:PlayStage(1005) Fire('1005/101', E.ET_GO_NEXT_STAGE, 0)", "start 1005/101, end 1005 101, close", 0, -1},
    {"PlayStageWhilePlayingClosesTheOldFirst", "mgr:PlayStage(1) mgr:PlayStage(6)",
     "start 1/101, start 1/201, end 1 101, end 1 201, close, start 6/101", 6, 1},
    {"PlayStageZeroIsIgnored", "mgr:PlayStage(1) mgr:PlayStage(0)", "start 1/101, start 1/201", 1, 2},
    {"OnResetEndsAndCloses", "mgr:PlayStage(1) mgr:OnReset()",
     "start 1/101, start 1/201, end 1 101, end 1 201, close", 0, -1},
    {"WithoutStepOneTheStageClosesOnceAndStaysCurrent", "mgr:PlayStage(4) Say('|') mgr:OnReset()", "close, |", 0,
     -1},
    {"AStartCallbackMayMoveTheStage",
     "OnStart = function(a, key) if key == '6/101' then a:DialogueFireEvent(E.ET_GO_NEXT_STEP, 0) end end "
     "mgr:PlayStage(6)",
     "start 6/101, end 6 101, start 6/102", 6, 1},
    // A callback that changes the step's list takes no other action's turn
    // and gives none a second one: after an action that leaves its step
    // (ET_DESTROY) the next one still starts, or ends and goes with the
    // step; a step run again from a start callback starts each fresh action
    // once. The next action lost its start (the step stood one action short
    // for good) or its end and its release, and a fresh one started twice.
    {"AStartCallbackThatDestroysItsActionLeavesTheNextOneItsStart",
     "OnStart = function(a, key) if key == '1/101' then a:DialogueFireEvent(E.ET_DESTROY, 0) end end "
     "mgr:PlayStage(1)",
     "start 1/101, start 1/201", 1, 1},
    {"AStartCallbackThatRerunsItsStepStartsEachFreshActionOnce",
     "OnStart = function(a, key) if key == '1/101' and not again then again = true "
     "a:DialogueFireEvent(E.ET_GO_NEXT_STEP, 1) end end mgr:PlayStage(1)",
     "start 1/101, end 1 101, end 1 201, start 1/101, start 1/201", 1, 2},
    {"AnEndCallbackThatDestroysItsActionLeavesTheNextOneItsEnd",
     "local onEnd = GL_DialogueCtrl.OnEndCallBack "
     "GL_DialogueCtrl.OnEndCallBack = function(stage, entry) onEnd(stage, entry) "
     "if entry == 101 then Fire('1/101', E.ET_DESTROY, 0) end end "
     "mgr:PlayStage(1) Fire('1/201', E.ET_GO_NEXT_STEP, -1)",
     "start 1/101, start 1/201, end 1 101, end 1 201", 1, 0},
    // An end callback that ends the dialogue (a reset, a skip that closes the
    // stage from the next action, a move on from it) ends the actions still
    // standing there, but the action whose end is under way ends once: it
    // heard its end again from the exit its own callback started, so a
    // callback that ends the dialogue at that entry ran again and again until
    // the script stack ran out.
    {"AnEndCallbackThatResetsTheDialogueEndsEachActionOnce",
     "local onEnd = GL_DialogueCtrl.OnEndCallBack "
     "GL_DialogueCtrl.OnEndCallBack = function(stage, entry) onEnd(stage, entry) "
     "if entry == 101 and stage == 1 then mgr:OnReset() end end "
     "mgr:PlayStage(1) Fire('1/201', E.ET_GO_NEXT_STEP, -1)",
     "start 1/101, start 1/201, end 1 101, end 1 201, close", 0, -1},
    {"AnEndCallbackThatClosesTheStageFromTheNextActionEndsEachActionOnce",
     "local onEnd = GL_DialogueCtrl.OnEndCallBack "
     "GL_DialogueCtrl.OnEndCallBack = function(stage, entry) onEnd(stage, entry) "
     "if entry == 101 and stage == 1 then Fire('1/201', E.ET_CLOSE_STAGE, 1005) end end "
     "mgr:PlayStage(1) Fire('1/101', E.ET_CLOSE_STAGE, 0)",
     "start 1/101, start 1/201, end 1 101, end 1 201, close, start 1005/101", 1005, 1},
    {"AnEndCallbackThatMovesTheStageOnFromTheNextActionEndsEachActionOnce",
     "local onEnd = GL_DialogueCtrl.OnEndCallBack "
     "GL_DialogueCtrl.OnEndCallBack = function(stage, entry) onEnd(stage, entry) "
     "if entry == 101 and stage == 1 then Fire('1/201', E.ET_GO_NEXT_STAGE, 1005) end end "
     "mgr:PlayStage(1) Fire('1/101', E.ET_GO_NEXT_STEP, 0)",
     "start 1/101, start 1/201, end 1 101, close, end 1 201, start 1005/101", 1005, 1},
    {"ClearStageForgetsWithoutCallbacks", "mgr:PlayStage(1) mgr:ClearStage()", "start 1/101, start 1/201", 0, -1},
    {"AForgottenStagesExitLeavesTheCurrentOne",
     "mgr:PlayStage(1) mgr:ClearStage() mgr:PlayStage(6) Fire('1/101', E.ET_CLOSE_STAGE, 0)",
     "start 1/101, start 1/201, start 6/101, end 1 101, end 1 201", 6, 1},
    {"AForgottenStagesExitWithNoStagePlayingClosesNothing",
     "mgr:PlayStage(1) mgr:ClearStage() Fire('1/101', E.ET_CLOSE_STAGE, 0)",
     "start 1/101, start 1/201, end 1 101, end 1 201", 0, -1},
    // A stage played from a callback of the play or the end that is under
    // way is the one that plays afterwards, and no stage is dropped while
    // its actions live: the manager forgot the stage that a close callback
    // played during OnReset (or PlayStage) and recorded a stage it built
    // over the one that its actions' callbacks played meanwhile, whose
    // actions then stood under the root with no stage to end them.
    {"AStagePlayedFromTheCloseOfTheResetPlays",
     "GL_DialogueCtrl.OnCloseUICallBack = function() Say('close') "
     "if not again then again = true mgr:PlayStage(6) end end mgr:PlayStage(1) mgr:OnReset()",
     "start 1/101, start 1/201, end 1 101, end 1 201, close, start 6/101", 6, 1},
    {"AStagePlayedFromTheCloseOfTheStageAPlayEndsPlaysInItsPlace",
     "GL_DialogueCtrl.OnCloseUICallBack = function() Say('close') "
     "if not again then again = true mgr:PlayStage(6) end end mgr:PlayStage(1) mgr:PlayStage(1005)",
     "start 1/101, start 1/201, end 1 101, end 1 201, close, start 6/101", 6, 1},
    {"ANextStageNamedWhileTheStageIsBuiltPlays",
     "OnStart = function(a, key) if key == '1/101' then a:DialogueFireEvent(E.ET_CLOSE_STAGE, 1005) end end "
     "mgr:PlayStage(1)",
     "start 1/101, end 1 101, end 1 201, start 1005/101", 1005, 1},
    {"AStagePlayedWhileAnotherIsBuiltPlaysAndTheBuiltOneEnds",
     "OnStart = function(a, key) if key == '1/101' then mgr:PlayStage(6) end end mgr:PlayStage(1)",
     "start 1/101, start 6/101, start 1/201, end 1 101, end 1 201", 6, 1},
    // The stage being built is the one that plays: ended or forgotten from
    // its own first step's start callback, it is ended (its actions end and
    // go, the scripts hear the close) or forgotten there, where the manager
    // found no stage, did nothing, and recorded the stage after its build,
    // which played on as if never stopped.
    {"AnOnResetFromTheFirstStartCallbackEndsTheStageBeingBuilt",
     "OnStart = function(a, key) if key == '1/101' then mgr:OnReset() end end mgr:PlayStage(1)",
     "start 1/101, end 1 101, end 1 201, close", 0, -1},
    {"AnOnResetFromTheFirstStartCallbackAfterAnotherStageEndsTheStageBeingBuilt",
     "mgr:PlayStage(1005) OnStart = function(a, key) if key == '1/101' then mgr:OnReset() end end mgr:PlayStage(1)",
     "start 1005/101, end 1005 101, close, start 1/101, end 1 101, end 1 201, close", 0, -1},
    {"AClearStageFromTheFirstStartCallbackForgetsTheStageBeingBuilt",
     "OnStart = function(a, key) if key == '1/101' then mgr:ClearStage() end end mgr:PlayStage(1)",
     "start 1/101, start 1/201", 0, -1},
    {"AnArgumentThatIsNoWholeNumberCountsAsZero",
     "mgr:PlayStage(2) Fire('2/101', E.ET_GO_NEXT_STEP, 3.5)", "start 2/101, end 2 101, close", 0, -1},
    {"ATextArgumentCountsAsZero", "mgr:PlayStage(2) Fire('2/101', E.ET_GO_NEXT_STEP, '3')",
     "start 2/101, end 2 101, close", 0, -1},
    {"EventsOutOfRangeChangeNothing",
     "mgr:PlayStage(1) Fire('1/101', E.ET_NUM, 0) Fire('1/101', -1, 0) Fire('1/101', 7, 0)",
     "start 1/101, start 1/201", 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Stages, StageSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

using Stage = StoryFixture;

TEST_F(Stage, ActionsHangUnderTheSharedRootAndGoAtTheEndOfTheFrame) {
  ASSERT_TRUE(Run("mgr:PlayStage(1)"));
  EXPECT_EQ(ActionObjects(), 2);
  ASSERT_TRUE(Run("Fire('1/101', E.ET_GO_NEXT_STEP, 0)"));
  EXPECT_EQ(ActionObjects(), 3);  // the released two stand until the frame ends
  Step();
  EXPECT_EQ(ActionObjects(), 1);
}

TEST_F(Stage, ClearStageLeavesTheActionObjectsInPlace) {
  ASSERT_TRUE(Run("mgr:PlayStage(1) mgr:ClearStage()"));
  Step();
  EXPECT_EQ(ActionObjects(), 2);
}

TEST_F(Stage, AnExistingRootIsUsedUnchanged) {
  engine::GameObject* root = engine::GameObject::Create("DialogueActionRoot");
  root->transform()->SetPosition({1, 2, 3});
  ASSERT_TRUE(Run("mgr:PlayStage(1)"));
  EXPECT_EQ(root->transform()->childCount(), 2);
  EXPECT_EQ(root->transform()->position(), engine::Vector3(1, 2, 3));
}

TEST_F(Stage, ConditionsOutsideTheBattleRangeAreLogged) {
  log_.Clear();
  ASSERT_TRUE(Run("mgr:PlayStage(1) mgr:FireEvent(eConditionType.CT_BATTLE_END, 0)"));
  EXPECT_TRUE(log_.lines().empty());
  ASSERT_TRUE(Run("mgr:FireEvent(eConditionType.CT_NONE, 0) mgr:FireEvent(eConditionType.CT_COUNT, 0)"));
  ASSERT_EQ(log_.lines().size(), 2u);
  for (const auto& line : log_.lines()) {
    EXPECT_EQ(line.type, engine::LogType::Error);
    EXPECT_EQ(line.text, "[Dialogue]Stage event out of range!");
  }
  EXPECT_EQ(Log(), "start 1/101, start 1/201");
}

struct BadRow {
  const char* name;
  int id;
  const char* message;
  int stageId;  // what StageId reads while the stage is current
};
class UnloadableStage : public StoryFixture, public ::testing::WithParamInterface<BadRow> {};

TEST_P(UnloadableStage, IsReportedAndClosesOnceWhenEnded) {
  ASSERT_TRUE(Run("mgr:PlayStage(" + std::to_string(GetParam().id) + ")"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, GetParam().message));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "LoadDialogueCofig Error, _iIndex : " + std::to_string(GetParam().id)));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), GetParam().stageId);
  EXPECT_EQ(Eval("mgr:GetCurStepActionCount()").AsNumber(), -1);
  ASSERT_TRUE(Run("mgr:OnReset() mgr:OnReset()"));
  EXPECT_EQ(Log(), "close");
}

const BadRow kBadRows[] = {
    {"NoRow", 99, "LoadDialogueCofig Error", 0},
    {"StepListNoArray", 5, "[Dialogue]LoadDialogueCofig 5", 0},
    {"NullStepList", 7, "[Dialogue]LoadDialogueCofig 7", 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, UnloadableStage, ::testing::ValuesIn(kBadRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Stages whose one step lists as many entries as a stage row may hold (9)
// and 100,000 (8), as a damaged or hostile table in the bundles would.
class CrowdedStage : public StoryFixture {
 protected:
  static std::string Entries(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += (i > 1 ? "," : "") + std::to_string(i * 100 + 1);
    return out;
  }
  std::string Table() const override {
    return R"({"id":[8,9],"step_index":[[)" + Entries(100000) + "],[" +
           Entries(static_cast<int>(story::DialogueMgr::kMaxStageEntries)) + "]]}";
  }
};

// A row past the limit is refused as a row that cannot be read, within a
// frame (each entry is an object and every start and end looked through
// the whole step: that one frame stood for many seconds); a row at the
// limit plays whole.
TEST_F(CrowdedStage, ARowOfMoreEntriesThanAStageHoldsIsRefusedAtOnce) {
  const test_support::Watchdog watchdog(std::chrono::seconds(10));
  ASSERT_TRUE(Run("mgr:PlayStage(8)"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[Dialogue]LoadDialogueCofig 8"));
  EXPECT_EQ(Eval("mgr:GetCurStepActionCount()").AsNumber(), -1);
  EXPECT_EQ(ActionObjects(), 0);
  ASSERT_TRUE(Run("mgr:OnReset() Log()"));
  ASSERT_TRUE(Run("mgr:PlayStage(9)"));
  EXPECT_EQ(Eval("mgr:GetCurStepActionCount()").AsNumber(), story::DialogueMgr::kMaxStageEntries);
  ASSERT_TRUE(Run("mgr:OnReset()"));
  Step();
  EXPECT_EQ(ActionObjects(), 0);
}

TEST_F(Stage, GetCurStepActionCountWithoutAStageIsMinusOne) {
  EXPECT_EQ(Eval("mgr:GetCurStepActionCount()").AsNumber(), -1);
  EXPECT_EQ(Eval("mgr.StageId").AsNumber(), 0);
}

TEST_F(Stage, ClearWhilePlayingLetsTheStageGoOnAndTheNextLoadReadsAgain) {
  ASSERT_TRUE(Run("mgr:PlayStage(1) mgr:Clear() Fire('1/101', E.ET_GO_NEXT_STEP, 0)"));
  EXPECT_EQ(Log(), "start 1/101, start 1/201, end 1 101, end 1 201, start 1/102");
  ASSERT_TRUE(Run("mgr:PlayStage(6)"));
  EXPECT_EQ(Log(), "end 1 102, close, start 6/101");
}

TEST_F(Stage, TwoLoadsGiveIndependentInfos) {
  const auto a = story::DialogueMgr::LoadDialogueCofig(1);
  const auto b = story::DialogueMgr::LoadDialogueCofig(6);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->StageID, 1);
  EXPECT_EQ(*a->DStepInfoObjList, (std::vector<std::int32_t>{101, 102, 201}));
  EXPECT_EQ(b->StageID, 6);
  EXPECT_EQ(*b->DStepInfoObjList, (std::vector<std::int32_t>{101, 102, 103}));
}

TEST_F(Stage, AStagePlayedAgainReadsItsKeptRowAndWalksTheSameSteps) {
  const char* play = "mgr:PlayStage(1) Fire('1/101', E.ET_GO_NEXT_STEP, 0) Fire('1/102', E.ET_GO_NEXT_STEP, 0)";
  ASSERT_TRUE(Run(play));
  const std::string first = Log();
  EXPECT_EQ(first, "start 1/101, start 1/201, end 1 101, end 1 201, start 1/102, end 1 102, close");
  const auto kept = story::DialogueMgr::StageInfo(1);
  ASSERT_TRUE(Run(play));
  EXPECT_EQ(Log(), first);
  // The row is the one kept, the same as a fresh read of the table gives.
  EXPECT_EQ(story::DialogueMgr::StageInfo(1), kept);
  const auto read = story::DialogueMgr::LoadDialogueCofig(1);
  ASSERT_TRUE(kept && read && kept->DStepInfoObjList);
  EXPECT_EQ(kept->StageID, read->StageID);
  EXPECT_EQ(*kept->DStepInfoObjList, *read->DStepInfoObjList);
  EXPECT_NE(story::DialogueMgr::StageInfo(6), kept);
}

TEST_F(Stage, ClearDropsTheKeptRowsAndAStagePlayingOnKeepsItsOwn) {
  ASSERT_TRUE(Run("mgr:PlayStage(1)"));
  const auto kept = story::DialogueMgr::StageInfo(1);
  ASSERT_TRUE(Run("mgr:Clear()"));
  const auto again = story::DialogueMgr::StageInfo(1);
  ASSERT_TRUE(again && again->DStepInfoObjList);
  EXPECT_NE(again, kept);
  EXPECT_EQ(*again->DStepInfoObjList, *kept->DStepInfoObjList);
  ASSERT_TRUE(Run("Fire('1/101', E.ET_GO_NEXT_STEP, 0)"));
  EXPECT_EQ(Log(), "start 1/101, start 1/201, end 1 101, end 1 201, start 1/102");
}

TEST_F(Stage, RowsThatDoNotLoadWholeAreReadAndLoggedAtEveryPlay) {
  const struct {
    int id;
    const char* message;
  } kRows[] = {{7, "[Dialogue]LoadDialogueCofig 7"}, {5, "[Dialogue]LoadDialogueCofig 5"}};
  for (const auto& r : kRows) {
    log_.Clear();
    ASSERT_TRUE(Run("mgr:PlayStage(" + std::to_string(r.id) + ") mgr:OnReset() mgr:PlayStage(" +
                    std::to_string(r.id) + ")"));
    std::size_t seen = 0;
    for (const auto& line : log_.lines()) seen += line.text.find(r.message) != std::string::npos;
    EXPECT_EQ(seen, 2u) << r.id;
    ASSERT_TRUE(Run("mgr:OnReset()"));
  }
  EXPECT_EQ(story::DialogueMgr::StageInfo(99), nullptr);
}

TEST_F(Stage, TheManagerIsAttachedOnceAndAgainAfterItsObjectWent) {
  story::DialogueMgr* first = story::DialogueMgr::GetInst();
  EXPECT_EQ(first, story::DialogueMgr::GetInst());
  engine::GameObject* host = engine::GameObject::Find("_DialogueMgr");
  ASSERT_NE(host, nullptr);
  engine::Object::DestroyImmediate(host);
  story::DialogueMgr* second = story::DialogueMgr::GetInst();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(engine::GameObject::Find("_DialogueMgr"), nullptr);
}

}  // namespace
}  // namespace story_test
