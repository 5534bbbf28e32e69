// The controller's timer list: delayed and cooldown callbacks on the scaled
// frame time, catch-up after a long frame, release inside a callback, a
// failing callback that costs the others nothing, destruction.
#include <stdexcept>
#include <vector>

#include "social_fixture.h"

namespace social_test {
namespace {

enum class Kind { Delay, Cooldown, CooldownWithDelay };

// A row leaves at 0 whichever of delay and cooldown its kind does not take. frames and runs need
// equal lengths, since the test compares one count per frame.
struct TimerRow {
  const char* name;
  Kind kind;
  float delay;
  float cooldown;
  std::vector<float> frames;  // frame times, one tick each
  std::vector<int> runs;      // callback runs in each of those ticks
};

class TimerTableTest : public SocialFixture, public ::testing::WithParamInterface<TimerRow> {};

TEST_P(TimerTableTest, RunsOnTheTicksTheRuleGives) {
  const TimerRow& r = GetParam();
  int runs = 0;
  auto cb = [&runs] { ++runs; };
  switch (r.kind) {
    case Kind::Delay: ctrl_->SetDelayTimeCallback(r.delay, cb); break;
    case Kind::Cooldown: ctrl_->SetCDTimeCallback(r.cooldown, cb); break;
    case Kind::CooldownWithDelay: ctrl_->SetCDTimeCallbackWithDelay(r.delay, r.cooldown, cb); break;
  }
  std::vector<int> got;
  for (float dt : r.frames) {
    const int before = runs;
    Step(dt);
    // The count of this tick alone, so two catch-up runs in one tick show as a 2.
    got.push_back(runs - before);
  }
  EXPECT_EQ(got, r.runs);
}

// The expected counts fit one rule: a timer is due by the time gathered before a tick, without
// that tick's own frame. Delay 1 at 0.25 s has 0.75 s behind it at the fourth tick and 1.0 s at
// the fifth, so it runs there. In the catch-up row the ticks begin at 0, 0.1, 5.1 and 5.2 s; the
// runs due at 2 and 4 s both fall on the third. A cooldown of 0 gives one run per tick, not an
// endless catch-up.
INSTANTIATE_TEST_SUITE_P(
    Rows, TimerTableTest,
    ::testing::Values(
        TimerRow{"DelayZeroRunsOnceOnTheNextTick", Kind::Delay, 0.0f, 0.0f, {0.1f, 0.1f, 0.1f}, {1, 0, 0}},
        TimerRow{"DelayOneAtAQuarterRunsOnTheFifthTick", Kind::Delay, 1.0f, 0.0f,
                 {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0, 1, 0}},
        TimerRow{"CooldownTwoRunsAtOnceThenEveryTwoSeconds", Kind::Cooldown, 0.0f, 2.0f,
                 {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {1, 0, 1, 0, 1}},
        TimerRow{"CooldownCatchesUpAfterALongFrame", Kind::Cooldown, 0.0f, 2.0f, {0.1f, 5.0f, 0.1f, 0.1f},
                 {1, 0, 2, 0}},
        TimerRow{"CooldownZeroRunsEveryTick", Kind::Cooldown, 0.0f, 0.0f, {0.1f, 0.3f, 0.0001f}, {1, 1, 1}},
        TimerRow{"CooldownWithDelayWaitsForTheDelayFirst", Kind::CooldownWithDelay, 1.0f, 0.5f,
                 {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 1, 1}},
        TimerRow{"ATimeScaleOfZeroHoldsEverything", Kind::Cooldown, 0.0f, 1.0f, {0.0f, 0.0f}, {1, 0}}),
    [](const ::testing::TestParamInfo<TimerRow>& i) { return std::string(i.param.name); });

TEST_F(SocialFixture, TheSameCallbackScheduledTwiceRunsTwiceOnOneTick) {
  int runs = 0;
  auto cb = [&runs] { ++runs; };
  ctrl_->SetDelayTimeCallback(0.5f, cb);
  ctrl_->SetDelayTimeCallback(0.5f, cb);
  Step(0.25f);
  Step(0.25f);
  EXPECT_EQ(runs, 0);
  Step(0.25f);
  EXPECT_EQ(runs, 2);
  Step(0.25f);
  EXPECT_EQ(ctrl_->Timers().Count(), 0u) << "one-shot timers leave the list";
}

TEST_F(SocialFixture, TimeScaleZeroStopsTheDelaysToo) {
  int runs = 0;
  ctrl_->SetDelayTimeCallback(0.2f, [&runs] { ++runs; });
  engine::Time::SetTimeScale(0.0f);
  for (int i = 0; i < 10; ++i) Step(0.1f);
  EXPECT_EQ(runs, 0);
  engine::Time::SetTimeScale(1.0f);
  // Nothing was gathered while the scale was 0, so these three ticks begin at 0, 0.1 and 0.2 s and
  // the delay is met on the third.
  Step(0.1f);
  Step(0.1f);
  Step(0.1f);
  EXPECT_EQ(runs, 1);
}

TEST_F(SocialFixture, ReleaseAllInsideACallbackEndsTheTickAndDropsEveryTimer) {
  std::vector<std::string> trace;
  ctrl_->SetCDTimeCallback(0.0f, [&] { trace.push_back("a"); });
  ctrl_->SetCDTimeCallback(0.0f, [&] {
    trace.push_back("release");
    ctrl_->ReleaseAll();
  });
  // Scheduled after the releasing timer, so its turn would come next in the same tick; its absence
  // from the trace shows that the tick ended there.
  ctrl_->SetCDTimeCallback(0.0f, [&] { trace.push_back("c"); });
  characters::DollControl* doll = Doll("p1");
  engine::Ref<engine::GameObject> dollObj(doll->gameObject());
  Step(0.1f);
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "release"}));
  EXPECT_TRUE(ctrl_->DollDic().empty());
  for (int i = 0; i < 3; ++i) Step(0.1f);
  EXPECT_EQ(trace.size(), 2u);
  // Usable afterwards.
  ctrl_->SetDelayTimeCallback(0.0f, [&] { trace.push_back("again"); });
  Step(0.1f);
  EXPECT_EQ(trace.back(), "again");
}

TEST_F(SocialFixture, AFailingCallbackIsLoggedAndTheTimersAfterItStillRun) {
  std::vector<std::string> trace;
  ctrl_->SetCDTimeCallback(0.0f, [&] { trace.push_back("a"); });
  ctrl_->SetDelayTimeCallback(0.0f, [&] {
    trace.push_back("boom");
    throw std::runtime_error("bad table");
  });
  ctrl_->SetCDTimeCallback(0.0f, [&] { trace.push_back("c"); });
  ctrl_->SetCDTimeCallback(0.0f, {});  // an empty callback: runs, calls nothing
  Step(0.1f);
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "boom", "c"}));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "SceneDollBase: a timer callback failed: bad table"));
  Step(0.1f);
  // The one-shot that threw is not tried again, while both cooldowns go on.
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "boom", "c", "a", "c"}));
}

TEST_F(SocialFixture, ANativeCallerCanStopTheCooldownItKept) {
  int runs = 0;
  scenes::SceneDollBase::TimerPtr t = ctrl_->SetCDTimeCallback(0.0f, [&runs] { ++runs; });
  Step(0.1f);
  // The returned handle acts on the scheduled timer itself: without Stop, a cooldown of 0 would
  // bring runs to 3 after the two ticks below.
  t->Stop();
  Step(0.1f);
  Step(0.1f);
  EXPECT_EQ(runs, 1);
}

TEST_F(SocialFixture, DestroyingTheControllerDropsItsTimersAndReleasesItsDolls) {
  int runs = 0;
  ctrl_->SetCDTimeCallback(0.5f, [&runs] { ++runs; });
  engine::Ref<engine::GameObject> dollObj(Doll("p1")->gameObject());
  Step(0.1f);
  EXPECT_EQ(runs, 1);
  engine::Object::Destroy(host_);
  Step(0.1f);
  // Five seconds at a cooldown of 0.5 s would add about ten runs if the timer had outlived its
  // controller.
  for (int i = 0; i < 10; ++i) Step(0.5f);
  EXPECT_EQ(runs, 1);
  // The doll had no model: released all the same, its object gone.
  EXPECT_FALSE(dollObj);
}

}  // namespace
}  // namespace social_test
