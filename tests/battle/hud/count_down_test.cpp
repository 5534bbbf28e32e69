// The battle countdown on the engine's fixed-step clock, stepped with
// frames of 1/60 s (fixed steps of 0.02 s): the count shown at each whole
// second, the run-out, a restart in the middle of a count, a long frame, and
// no label.
#include "battle/hud/battle_count_down.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/ui/graphics.h"
#include "hud_fixture.h"

namespace {

using battle::BattleCountDown;

class CountDownTest : public battle_test::HudFixture {
 protected:
  BattleCountDown* Make(bool label = true) {
    engine::GameObject* go = engine::GameObject::Create("CountDown", true);
    if (label) text_ = go->AddComponent<engine::Text>();
    return go->AddComponent<BattleCountDown>();
  }
  // Frames until the fixed-step clock has just passed `second`.
  static void PassSecond(int second) {
    while (engine::Time::fixedTimeAsDouble() <= second) Frames(1);
  }
  std::string Shown() const { return text_ ? text_->text() : "?"; }
  engine::Text* text_ = nullptr;
};

TEST_F(CountDownTest, ANewCountdownShowsEachSecondDownToZeroAndStays) {
  PassSecond(4);  // the battle has been running a while: the clock stands in second 5
  BattleCountDown* c = Make();
  c->SetStartTime(3);
  EXPECT_EQ(c->m_countNumber, 4);
  struct Row {
    int passSecond;  // the whole second the clock passes before the check
    const char* shown;
    int count;
  };
  Frames(1);
  EXPECT_EQ(Shown(), "3");
  EXPECT_EQ(c->m_currentTime, 5);
  Frames(20);  // frames within one second change nothing
  EXPECT_EQ(Shown(), "3");
  for (const Row& r : {Row{5, "2", 2}, Row{6, "1", 1}, Row{7, "0", 0}, Row{8, "0", -1}, Row{9, "0", -2}}) {
    PassSecond(r.passSecond);
    SCOPED_TRACE(r.passSecond);
    EXPECT_EQ(Shown(), r.shown);
    EXPECT_EQ(c->m_countNumber, r.count);
    EXPECT_EQ(c->m_currentTime, r.passSecond + 1);
  }
}

TEST_F(CountDownTest, ARestartInTheMiddleShowsItsOwnFirstSecond) {
  BattleCountDown* c = Make();
  c->SetStartTime(10);
  PassSecond(3);
  EXPECT_EQ(Shown(), "7");
  Frames(10);  // within the second
  c->SetStartTime(5);
  EXPECT_EQ(c->m_countNumber, 6);
  Frames(1);
  EXPECT_EQ(Shown(), "5");
  Frames(5);
  EXPECT_EQ(Shown(), "5");
  PassSecond(4);
  EXPECT_EQ(Shown(), "4");
  // A restart after running out counts again.
  PassSecond(9);
  EXPECT_EQ(Shown(), "0");
  c->SetStartTime(2);
  Frames(1);
  EXPECT_EQ(Shown(), "2");
  PassSecond(10);
  EXPECT_EQ(Shown(), "1");
}

TEST_F(CountDownTest, ALongFrameTakesOffEverySecondTheClockPassed) {
  PassSecond(1);
  BattleCountDown* c = Make();
  c->SetStartTime(10);
  Frames(1);
  EXPECT_EQ(Shown(), "10");
  PassSecond(2);
  EXPECT_EQ(Shown(), "9");
  // A hitch of three seconds (a load): the clock passes three whole seconds
  // in one frame, and the count keeps in step with it.
  const int before = c->m_currentTime;
  Frames(1, 3.0f);
  ASSERT_EQ(c->m_currentTime, before + 3);
  EXPECT_EQ(Shown(), "6");
  EXPECT_EQ(c->m_countNumber, 6);
  PassSecond(c->m_currentTime);
  EXPECT_EQ(Shown(), "5");
  // Run out inside a hitch: the label stops on 0, the counter goes on below.
  Frames(1, 10.0f);
  EXPECT_EQ(Shown(), "0");
  EXPECT_EQ(c->m_countNumber, -5);
}

TEST_F(CountDownTest, ACountdownMadeBeforeTheFirstFixedStepStartsAtItsSecond) {
  engine::Engine::Reset();
  BattleCountDown* c = Make();
  c->SetStartTime(3);
  Frames(1);  // the clock still stands at 0
  EXPECT_EQ(engine::Time::fixedTimeAsDouble(), 0.0);
  EXPECT_EQ(Shown(), "3");
  PassSecond(0);
  EXPECT_EQ(Shown(), "2");
}

TEST_F(CountDownTest, ZeroShowsAtOnceAndNothingChangesAfterwards) {
  PassSecond(1);
  BattleCountDown* c = Make();
  c->SetStartTime(0);
  Frames(1);
  EXPECT_EQ(Shown(), "0");
  PassSecond(2);
  EXPECT_EQ(c->m_countNumber, -1);
  text_->set_text("left alone");  // run out: the label is no longer written
  PassSecond(3);
  EXPECT_EQ(Shown(), "left alone");
  EXPECT_EQ(c->m_countNumber, -2);
}

TEST_F(CountDownTest, WithoutALabelTheCounterStillRuns) {
  BattleCountDown* c = Make(false);
  c->SetStartTime(2);
  Frames(1);
  EXPECT_EQ(c->m_countNumber, 2);
  PassSecond(1);
  EXPECT_EQ(c->m_countNumber, 1);
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, ""));
}

TEST_F(CountDownTest, TheScriptsStartAndReadACountdown) {
  Make();
  Scripts();
  ASSERT_TRUE(Run(R"(
    cd = GameObject.Find("CountDown"):GetComponent("BattleCountDown")
    cd:SetStartTime(4)
    started = cd.m_countNumber
  )"));
  EXPECT_DOUBLE_EQ(Number("started"), 5);
  Frames(1);
  PassSecond(1);
  ASSERT_TRUE(Run("now = cd.m_countNumber; seen = cd.m_currentTime; cd.m_countNumber = 9"));
  EXPECT_DOUBLE_EQ(Number("now"), 3);
  EXPECT_DOUBLE_EQ(Number("seen"), 2);
  PassSecond(2);
  EXPECT_EQ(Shown(), "8");
}

// A time past an int from the scripts counts from the int nearest to it,
// never from its low 32 bits: 2^32 + 10 seconds is no 10 s countdown, and
// -(2^32 - 1) is run out, not one second to go.
TEST_F(CountDownTest, AScriptTimePastAnIntCountsFromTheNearestIntNotItsLowBits) {
  Make();
  Scripts();
  struct Row {
    const char* code;
    int count;          // the counter straight after
    const char* shown;  // the label after the next frame
  };
  for (const Row& r : {Row{"cd:SetStartTime(4294967306)", INT_MAX, "2147483646"},
                       Row{"cd:SetStartTime(1e12)", INT_MAX, "2147483646"},
                       Row{"cd:SetStartTime(-4294967295)", INT_MIN + 1, "left alone"},
                       Row{"cd.m_countNumber = 4294967305", INT_MAX, nullptr},
                       Row{"cd.m_countNumber = -4294967295", INT_MIN, nullptr}}) {
    SCOPED_TRACE(r.code);
    text_->set_text("left alone");
    ASSERT_TRUE(Run(std::string("cd = GameObject.Find('CountDown'):GetComponent('BattleCountDown'); ") + r.code +
                    "; count = cd.m_countNumber"));
    EXPECT_DOUBLE_EQ(Number("count"), r.count);
    if (!r.shown) continue;
    Frames(1);
    EXPECT_EQ(Shown(), r.shown);
  }
}

}  // namespace
