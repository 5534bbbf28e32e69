// The collection policy: chosen from the device's memory when the scheduler
// is created, applied at the start of every switch on the fake real-time
// clock, and the scripts' request consumed a frame after the scenes are in.
#include "scheduler_fixture.h"

namespace scenes_test {
namespace {

using Mode = scenes::SceneSchedulerNative::SceneSchedulerGCMode;
using scenes::DeviceLevel;

class CollectionPolicyTest : public SchedulerFixture {
 protected:
  // A new scheduler, created as the start-up command creates it, on a
  // device of this memory level.
  void Recreate(DeviceLevel level) {
    memoryLevel_ = level;
    core::AppFacade::Instance().RemoveManager("SceneScheduler");
    engine::Object::DestroyImmediate(scheduler_);
    scheduler_ = core::AppFacade::Instance().AddManager<S>("SceneScheduler");
    ASSERT_EQ(S::Instance(), scheduler_);
    Declare(1, {"Scenes_B"});
    Declare(2, {"Scenes_C"});
  }
  // Moves the real-time clock (not the frames) on by that many seconds.
  void Wait(double seconds) { clock_.Advance(seconds); }
  // One switch to the other scene; whether it collected (seen by its
  // loaded callback) and the request afterwards.
  bool SwitchCollects() {
    const int target = Core().CurrentSceneId == 1 ? 2 : 1;
    EXPECT_TRUE(Goto(target, "t"));
    EXPECT_TRUE(StepUntil([this] { return Idle(); }));
    const std::string trace = Trace();
    EXPECT_NE(trace.find("t.loaded BL"), std::string::npos) << trace;
    return trace.find("t.loaded BLG") != std::string::npos;
  }
};

TEST_F(CollectionPolicyTest, TheMemoryLevelChoosesThePolicyAndCreationStampsTheLastCollection) {
  const struct {
    DeviceLevel level;
    Mode mode;
  } rows[] = {{DeviceLevel::High, Mode::TIME_INTERVAL}, {DeviceLevel::Medium, Mode::ON_CHANGE_SCENE},
              {DeviceLevel::Low, Mode::ALWAYS}};
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.level));
    Wait(12.5);
    const float now = engine::Time::realtimeSinceStartup();
    Recreate(r.level);
    EXPECT_EQ(S::GCMode, r.mode);
    EXPECT_FLOAT_EQ(S::LastGCTime, now);
  }
  // Without a memory source the device counts as low.
  scenes::SceneSchedulerNative::SetMemoryLevelSource(nullptr);
  core::AppFacade::Instance().RemoveManager("SceneScheduler");
  engine::Object::DestroyImmediate(scheduler_);
  scheduler_ = core::AppFacade::Instance().AddManager<S>("SceneScheduler");
  EXPECT_EQ(S::GCMode, Mode::ALWAYS);
}

TEST_F(CollectionPolicyTest, PolicyTable) {
  struct Row {
    const char* name;
    DeviceLevel level;
    bool force, request;
    double since;  // seconds of real time since the scheduler's creation
    bool collects;
  } rows[] = {
      {"always: nothing asked", DeviceLevel::Low, false, false, 0, false},
      {"always: forced", DeviceLevel::Low, true, false, 0, true},
      {"always: requested", DeviceLevel::Low, false, true, 0, true},
      {"on change: forced alone", DeviceLevel::Medium, true, false, 0, false},
      {"on change: requested", DeviceLevel::Medium, false, true, 0, true},
      {"interval: requested within 600 s", DeviceLevel::High, false, true, 599.0, false},
      {"interval: requested at exactly 600 s", DeviceLevel::High, false, true, 600.0, false},
      {"interval: requested past 600 s", DeviceLevel::High, false, true, 600.5, true},
      {"interval: forced, not requested, past 600 s", DeviceLevel::High, true, false, 900.0, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    Recreate(r.level);
    const float stamp = S::LastGCTime;
    S::SetForceGC(r.force);
    if (r.request) S::NextGotoGC();
    log_.Clear();
    Wait(r.since);
    const float now = engine::Time::realtimeSinceStartup();
    EXPECT_EQ(SwitchCollects(), r.collects);
    // Every switch consumes the request, collecting or not.
    EXPECT_FALSE(S::NextGotoGCRequested);
    EXPECT_FALSE(S::IsGCInThisLoading());
    const bool interval = r.level == DeviceLevel::High && r.collects;
    EXPECT_EQ(log_.Contains(engine::LogType::Log, "[SceneSchedulerGCMode.TIME_INTERVAL GC]"), interval);
    if (interval) {
      char expected[96];
      std::snprintf(expected, sizeof expected, "[SceneSchedulerGCMode.TIME_INTERVAL GC]%g,%g", stamp, now);
      EXPECT_TRUE(log_.Contains(engine::LogType::Log, expected)) << expected;
      EXPECT_FLOAT_EQ(S::LastGCTime, now);
    } else {
      EXPECT_FLOAT_EQ(S::LastGCTime, stamp);
    }
  }
}

TEST_F(CollectionPolicyTest, UnderTheIntervalASecondRequestSoonAfterACollectionCollectsNothing) {
  Recreate(DeviceLevel::High);
  S::NextGotoGC();
  Wait(601.0);
  EXPECT_TRUE(SwitchCollects());
  S::NextGotoGC();
  Wait(300.0);
  EXPECT_FALSE(SwitchCollects());
  S::NextGotoGC();
  Wait(301.0);
  EXPECT_TRUE(SwitchCollects());
}

TEST_F(CollectionPolicyTest, ForcedCollectionUnderAlwaysLastsUntilSwitchedOff) {
  Recreate(DeviceLevel::Low);
  S::SetForceGC(true);
  EXPECT_TRUE(SwitchCollects());
  EXPECT_TRUE(SwitchCollects());
  S::SetForceGC(false);
  EXPECT_FALSE(SwitchCollects());
}

TEST_F(CollectionPolicyTest, ARequestFromTheLoadedCallbackIsConsumedAFrameLaterWithoutCollecting) {
  Recreate(DeviceLevel::Medium);
  ASSERT_TRUE(Run("S.Goto(1, function() S.NextGotoGC(); Note('asked ' .. Flags()) end, Finished('t'), nil, 0)"));
  // The request stands from the loaded callback until a frame later.
  int framesWithRequest = 0;
  for (int i = 0; i < 100 && !Idle(); ++i) {
    Step();
    framesWithRequest += S::NextGotoGCRequested ? 1 : 0;
  }
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Trace(), "panel.Awake|asked BL-|t.finished B--|panel.Close");
  EXPECT_FALSE(S::NextGotoGCRequested);
  EXPECT_GE(framesWithRequest, 1);
}

TEST_F(CollectionPolicyTest, ARefusedGotoLeavesTheRequestForTheNextSwitch) {
  Recreate(DeviceLevel::Medium);
  ASSERT_TRUE(Goto(1, "first"));
  S::NextGotoGC();
  ASSERT_TRUE(Goto(2, "refused"));  // busy
  EXPECT_TRUE(S::NextGotoGCRequested);
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  // The running switch read the policy before the request: it consumed it
  // in its step after the scenes, without collecting.
  EXPECT_EQ(Trace(), "panel.Awake|first.loaded BL-|first.finished B--|panel.Close");
  EXPECT_FALSE(S::NextGotoGCRequested);
  S::NextGotoGC();
  ASSERT_TRUE(Goto(1, "current"));  // the current scene: refused
  EXPECT_TRUE(S::NextGotoGCRequested);
  EXPECT_TRUE(SwitchCollects());
}

}  // namespace
}  // namespace scenes_test
