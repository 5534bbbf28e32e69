// Timelines from packed bundles: the controller's trace per scaled second,
// the loop section, the dungeon mode, pause and resume, the battle's stop,
// and the faults (a template without a controller, a pooled timeline that
// must start clean, a length of 0 or less, a command that throws).
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/commands/kyrel_cmt_audio.h"
#include "battle/upper_layers.h"
#include "engine/objects/component_registry.h"
#include "timeline_fixture.h"

namespace battle_test {
namespace {

using Lines = std::vector<std::string>;

// Commands spanning frames 0-3, 3-6, 6-6 (never played, stopped once), 8-45
// (FrameOf(0.25) = 8, a half to the even neighbour), 57-75 (past the end).
std::vector<Cmd> TraceCmds() {
  return {{"A", 0.0f, 0.1f}, {"B", 0.1f, 0.2f}, {"C", 0.2f, 0.2f}, {"D", 0.25f, 1.5f}, {"E", 1.9f, 2.5f}};
}

class TimelineTest : public TimelineFixture {
 protected:
  void SetUp() override {
    TimelineFixture::SetUp();
    templates_["Skill_Trace"] = TraceTimeline("Skill_Trace", 60, TraceCmds());
    templates_["Skill_Loop"] = TraceTimeline("Skill_Loop", 12, {{"L", 0.1f, 0.2f}},
                                             {{"IsLoop", true}, {"LoopStart", 2}, {"LoopEnd", 7}});
    templates_["Skill_Zero"] = TraceTimeline("Skill_Zero", 0, {{"Z", 0.0f, 0.1f}});
    templates_["Skill_Negative"] = TraceTimeline("Skill_Negative", -5, {{"N", 0.0f, 0.1f}});
    templates_["Skill_Broken"] =
        TraceTimeline("Skill_Broken", 6, {{"Ok1", 0.0f, 0.1f}, {"Bad", 0.0f, 0.1f, true}, {"Ok2", 0.0f, 0.1f}});
    templates_["Skill_NoCtrl"] = {{"name", "Skill_NoCtrl"}, {"children", {{{"name", "Cmd"}}}}};
    templates_["Skill_Preload"] = TraceTimeline("Skill_Preload", 6, {{"Fx1", 0.0f, 0.1f}, {"P", 0.0f, 0.1f}, {"Fx2", 0.0f, 0.1f}});
    templates_["Skill_Music"] = TraceTimeline("Skill_Music", 6, {{"M", 0.0f, 0.1f}}, {{"CtrlBgmVolume", true}});
    templates_["Skill_Unpausable"] = TraceTimeline("Skill_Unpausable", 30, {{"U", 0.0f, 0.5f}}, {{"IsCanPause", false}});
    Boot();
  }
};

TEST_F(TimelineTest, TraceOfEachScaledSecondOnAPackedTemplate) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Trace");
  ASSERT_NE(t, nullptr);
  int done = 0;
  t->CompleteCallFunc = [&] { Trace().push_back("done"); ++done; };
  // Spawned under the skill root, registered with the timeline module, frame 0 stepped.
  EXPECT_EQ(t->transform()->parent()->gameObject(), KyrelBattleEngine::GetSkillRoot());
  EXPECT_TRUE(t->IsRegistered());
  EXPECT_EQ(t->GetCurrentFrame(), 1);
  EXPECT_EQ(Trace(), (Lines{"0 play A"}));
  EXPECT_FLOAT_EQ(t->PersistTime(), 2.0f);

  struct Second {
    int frameAfter;
    Lines events;
  };
  // One scaled second is 60 logic frames, 30 ticks.
  const std::vector<Second> seconds = {
      {31, {"3 stop A", "3 play B", "6 stop B", "6 stop C", "8 play D"}},
      {60, {"45 stop D", "57 play E", "60 stop E", "done"}},
  };
  for (std::size_t s = 0; s < seconds.size(); ++s) {
    Trace().clear();
    Frames(60);
    EXPECT_EQ(Trace(), seconds[s].events) << "second " << s + 1;
    EXPECT_EQ(t->GetCurrentFrame(), seconds[s].frameAfter) << "second " << s + 1;
  }
  // The step of frame 60 stopped E, whose span runs past the end, and ended
  // the timeline; the frame stays at the length.
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(t->gameObject()->activeSelf());
  EXPECT_FALSE(t->IsRegistered());
  EXPECT_EQ(Pool("Skill_Trace")->GetAvailableCount(), 1);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(TimelineTest, HalfTheTimeScaleHalvesTheSteps) {
  engine::Time::SetTimeScale(0.5f);
  KyrelCmtTimeLineCtrl* t = Play("Skill_Trace");
  ASSERT_NE(t, nullptr);
  Frames(60);  // half a scaled second: 15 ticks
  EXPECT_EQ(t->GetCurrentFrame(), 16);
  engine::Time::SetTimeScale(0.0f);
  Frames(60);
  EXPECT_EQ(t->GetCurrentFrame(), 16);
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(TimelineTest, LoopSectionRunsUntilStopLoopThenToTheEnd) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Loop");
  ASSERT_NE(t, nullptr);
  std::vector<int> frames{0};
  for (int i = 0; i < 16; ++i) {
    frames.push_back(t->GetCurrentFrame());
    Frames(2);
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 2, 3, 4}));
  // L (frames 3-6) plays once per pass.
  EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "3 play L"), 3);
  t->StopLoop();
  EXPECT_TRUE(t->IsStopLoop());
  Frames(40);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_EQ(t->GetCurrentFrame(), 12);
}

TEST_F(TimelineTest, DungeonModeTakesItsFirstStepWithTheNextTick) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Trace", true, PlayTimeLineMode::DUNGEON_MODE);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetCurrentFrame(), 0);
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(t->PlayMode(), PlayTimeLineMode::DUNGEON_MODE);
  Frames(2);
  EXPECT_EQ(Trace(), (Lines{"0 play A"}));
  EXPECT_EQ(t->GetCurrentFrame(), 1);
}

TEST_F(TimelineTest, BattlePauseFreezesEverythingUntilTheResume) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Trace");
  KyrelCmtTimeLineCtrl* u = Play("Skill_Unpausable");
  ASSERT_TRUE(t && u);
  Frames(20);  // 10 ticks: frame 11 next, D playing
  ASSERT_EQ(t->GetCurrentFrame(), 11);
  Trace().clear();
  KyrelBattleEngine::Pause(true);
  EXPECT_TRUE(KyrelBattleEngine::IsPause);
  EXPECT_TRUE(t->IsPaused());
  EXPECT_EQ(Trace(), (Lines{"11 pause D"}));  // only the playing commands hear it
  Trace().clear();
  Frames(600);  // ten paused seconds
  EXPECT_EQ(t->GetCurrentFrame(), 11);
  EXPECT_TRUE(t->IsPlaying());
  // A timeline that does not follow the pause ran on and ended.
  EXPECT_FALSE(u->IsPlaying());
  Lines unpausable = Trace();
  EXPECT_EQ(unpausable, (Lines{"15 stop U"}));
  Trace().clear();
  KyrelBattleEngine::Pause(false);
  EXPECT_EQ(Trace(), (Lines{"11 resume D"}));
  Trace().clear();
  Frames(2);
  EXPECT_EQ(t->GetCurrentFrame(), 12);
  Frames(200);
  EXPECT_EQ(Trace(), (Lines{"45 stop D", "57 play E", "60 stop E"}));
  EXPECT_FALSE(t->IsPlaying());
}

TEST_F(TimelineTest, StopAllTimeLineEndsEveryTimelineAndCallsBack) {
  KyrelCmtTimeLineCtrl* a = Play("Skill_Trace");
  KyrelCmtTimeLineCtrl* b = Play("Skill_Trace");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  int done = 0;
  a->CompleteCallFunc = [&] { ++done; };
  b->CompleteCallFunc = [&] { ++done; };
  Frames(20);
  Trace().clear();
  KyrelBattleEngine::StopAllTimeLine();
  EXPECT_EQ(done, 2);
  EXPECT_EQ(Trace(), (Lines{"11 stop D", "11 stop D"}));
  EXPECT_EQ(Pool("Skill_Trace")->GetAvailableCount(), 2);
  // A second stop finds nothing playing.
  a->Stop();
  EXPECT_EQ(done, 2);
  // Clear stops first (the callbacks run), then destroys the pools.
  KyrelCmtTimeLineCtrl* c = Play("Skill_Trace");
  c->CompleteCallFunc = [&] { ++done; };
  KyrelBattleEngine::Clear();
  EXPECT_EQ(done, 3);
  EXPECT_EQ(Pool("Skill_Trace"), nullptr);
}

TEST_F(TimelineTest, HiddenStartBeginsAtTheLoopStartAndHidesThePlayingCommands) {
  struct Row {
    const char* name;
    Lines start;
  };
  // With a loop: from LoopStart (2), where no command plays yet; without: from 0.
  for (const Row& r : {Row{"Skill_Loop", {}}, Row{"Skill_Trace", {"0 play A", "1 hide A"}}}) {
    SCOPED_TRACE(r.name);
    Trace().clear();
    KyrelCmtTimeLineCtrl* t = KyrelBattleEngine::PlayTimeLine(r.name, bear_->gameObject(), nullptr,
                                                               PlayTimeLineMode::DEFAULT_MODE, true,
                                                               CameraAnimMode::PLAY);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Trace(), r.start);
    t->Stop();
  }
  KyrelCmtTimeLineCtrl* loop = KyrelBattleEngine::PlayTimeLine("Skill_Loop", bear_->gameObject(), nullptr,
                                                                PlayTimeLineMode::DEFAULT_MODE, true,
                                                                CameraAnimMode::PLAY);
  EXPECT_EQ(loop->GetCurrentFrame(), 3);
  // The scripts' Show reaches the playing commands only.
  Frames(2);
  Trace().clear();
  loop->Show(true);
  EXPECT_EQ(Trace(), (Lines{"4 show L"}));
}

TEST_F(TimelineTest, PreloadedClonesPrepareTheirCommandsAndListTheirTemplates) {
  // Boot preloaded every template into its pool: one clone each, prepared.
  EXPECT_EQ(std::count(Preloads().begin(), Preloads().end(), "Fx1"), 1);
  EXPECT_EQ(std::count(Preloads().begin(), Preloads().end(), "P"), 1);
  KyrelCmtTimeLineCtrl* t = Play("Skill_Preload");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetTimelineSubTemplateList(), (Lines{"Effect_Fx1", "Effect_Fx2"}));
  // A second instance, made when the first is out, is prepared too.
  Preloads().clear();
  Play("Skill_Preload");
  EXPECT_EQ(Preloads(), (Lines{"Fx1", "P", "Fx2"}));
}

// The audio layer's music, as the wiring would give it.
struct RecordedMusic : battle::IAudioLayer {
  std::vector<std::pair<float, bool>> fades;
  void FadeBGMTo(float factor, bool fade) override { fades.emplace_back(factor, fade); }
};

TEST_F(TimelineTest, TimelineThatControlsTheMusicLowersItWhilePlaying) {
  RecordedMusic music;
  Play("Skill_Trace")->Stop();
  EXPECT_TRUE(music.fades.empty());
  KyrelCmtTimeLineCtrl* quiet = Play("Skill_Music");  // no audio layer: nothing to lower
  Frames(20);
  EXPECT_FALSE(quiet->IsPlaying());
  battle::GetUpperLayers().audio = &music;
  KyrelCmtTimeLineCtrl* t = Play("Skill_Music");
  EXPECT_EQ(music.fades, (std::vector<std::pair<float, bool>>{{0.5f, true}}));
  Frames(20);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_EQ(music.fades, (std::vector<std::pair<float, bool>>{{0.5f, true}, {1.0f, true}}));
  Play("Skill_Trace")->Stop();
  EXPECT_EQ(music.fades.size(), 2u);
  battle::GetUpperLayers().audio = nullptr;
}

// ---- faults ---------------------------------------------------------------

TEST_F(TimelineTest, TemplateWithoutControllerGoesBackToItsPool) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Play("Skill_NoCtrl"), nullptr);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[PlayTimeLine]no KyrelCmtTimeLineCtrl:Skill_NoCtrl"));
  }
  core::GameObjectPool* p = Pool("Skill_NoCtrl");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetAllCount(), 1);
  EXPECT_EQ(p->GetAvailableCount(), 1);
  // A template that is not in any bundle: the pool module says so, then PlayTimeLine.
  EXPECT_EQ(Play("Skill_Missing"), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[PlayTimeLine]PlayTimeLine:kPool == null"));
}

TEST_F(TimelineTest, PlaysGiveTheirPoolUseBackSoThatReleasePoolFreesThePool) {
  // Timelines: the preload's use, and one taken by each play until it ends.
  core::GameObjectPool* timelines = Pool("Skill_Trace");
  ASSERT_NE(timelines, nullptr);
  const int held = timelines->UseCount;
  EXPECT_EQ(held, 1);
  for (int i = 0; i < 100; ++i) {
    KyrelCmtTimeLineCtrl* t = Play("Skill_Trace");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(timelines->UseCount, held + 1);
    t->Stop();
  }
  EXPECT_EQ(timelines->UseCount, held);
  // A template without a controller gives its use back at once.
  core::GameObjectPool* noCtrl = Pool("Skill_NoCtrl");
  const int noCtrlHeld = noCtrl->UseCount;
  for (int i = 0; i < 3; ++i) Play("Skill_NoCtrl");
  EXPECT_EQ(noCtrl->UseCount, noCtrlHeld);
  EXPECT_TRUE(Pools().ReleasePool(true, "Skill_Trace"));
  EXPECT_FALSE(Pools().CheckPoolExist("Skill_Trace"));

  // Effects: an owner's use of the pool, and one per effect until it is released.
  engine::GameObject* proto = engine::GameObject::Create("Fx_Spark");
  proto->SetActive(false);
  core::GameObjectPool* effects = Pools().CreatePool("Fx_Spark", proto, 1, false, KyrelBattleEngine::GetPSRoot());
  ASSERT_NE(effects, nullptr);
  for (int i = 0; i < 100; ++i) {
    core::PoolCtrl* fx = KyrelBattleEngine::CreateEffect("Fx_Spark", nullptr, false, 0.0f, false, proto);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(effects->UseCount, 2);
    fx->Release();
  }
  // With a release delay the use comes back when the delay ends.
  KyrelBattleEngine::CreateEffect("Fx_Spark", nullptr, false, 0.1f, false, proto);
  EXPECT_EQ(effects->UseCount, 2);
  Frames(12);
  EXPECT_EQ(effects->UseCount, 1);
  EXPECT_EQ(effects->GetActiveCount(), 0);
  EXPECT_TRUE(Pools().ReleasePool(true, "Fx_Spark"));
  EXPECT_FALSE(Pools().CheckPoolExist("Fx_Spark"));
}

TEST_F(TimelineTest, TimelineOfLengthZeroOrLessStillGoesBackToItsPool) {
  for (const char* name : {"Skill_Zero", "Skill_Negative"}) {
    SCOPED_TRACE(name);
    log_.Clear();
    KyrelCmtTimeLineCtrl* t = Play(name);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_FALSE(t->gameObject()->activeSelf());
    EXPECT_EQ(Pool(name)->GetAvailableCount(), 1);
    EXPECT_FALSE(log_.Contains("m_kReleaseFunc == null"));
    // Taken again from the pool, not a new copy.
    EXPECT_EQ(Play(name), t);
    EXPECT_EQ(Pool(name)->GetAllCount(), 1);
  }
}

TEST_F(TimelineTest, PooledTimelineAndCommandsStartClean) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Trace");
  ASSERT_NE(t, nullptr);
  auto* a = t->transform()->Find("A")->gameObject()->GetComponent<TraceCmd>();
  EXPECT_EQ(a->Target(), wolf_);
  int first = 0;
  t->CompleteCallFunc = [&] { ++first; };
  Frames(4);
  KyrelBattleEngine::Pause(true);  // stopped while paused
  t->Stop(true);
  KyrelBattleEngine::Pause(false);
  EXPECT_EQ(first, 1);
  EXPECT_FALSE(t->CompleteCallFunc);

  // The next use takes the same instance: no target, callback or pause of before.
  KyrelCmtTimeLineCtrl* again = Play("Skill_Trace", false);
  ASSERT_EQ(again, t);
  EXPECT_EQ(a->Target(), nullptr);
  EXPECT_EQ(a->Owner(), bear_);
  EXPECT_FALSE(t->IsPaused());
  EXPECT_FALSE(a->IsPause());
  Frames(130);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_EQ(first, 1);

  // Nor the pool's release callback: started again by hand on the free
  // instance, its end does not give the free object back a second time.
  log_.Clear();
  t->gameObject()->SetActive(true);
  t->Initialize(bear_->gameObject(), nullptr, PlayTimeLineMode::DEFAULT_MODE, false, CameraAnimMode::PLAY);
  t->Stop();
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "m_kReleaseFunc == null"));
  EXPECT_FALSE(log_.Contains("Object has UnSpawn!"));
}

TEST_F(TimelineTest, CommandThatThrowsIsLoggedAndSkippedAndTheTimelineEnds) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Broken");
  ASSERT_NE(t, nullptr);
  int done = 0;
  t->CompleteCallFunc = [&] { ++done; };
  EXPECT_EQ(Trace(), (Lines{"0 play Ok1", "0 play Bad", "0 play Ok2"}));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[KyrelCmtTimeLineCtrl]" + t->gameObject()->name() + " error"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "TraceCmd Bad cannot play"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "at Play of Bad (TraceCmd), frame 0"));
  EXPECT_EQ(t->GetCurrentFrame(), 1);  // the frame went on
  Frames(20);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Pool("Skill_Broken")->GetAvailableCount(), 1);
}

TEST_F(TimelineTest, FrameOfATimeRoundsAHalfToTheEvenNeighbour) {
  struct Row {
    float seconds;
    int frame;
  };
  for (const Row& r : {Row{0.0f, 0}, Row{0.25f, 8}, Row{0.75f, 22}, Row{1.0f, 30}, Row{0.1f, 3}, Row{-0.5f, -15}})
    EXPECT_EQ(KyrelCmtTimeLineCtrl::FrameOf(r.seconds), r.frame) << r.seconds;
}

TEST_F(TimelineTest, NewControllerAndCommandDefaults) {
  engine::GameObject* go = engine::GameObject::Create("Fresh");
  auto* c = go->AddComponent<KyrelCmtTimeLineCtrl>();
  EXPECT_EQ(c->Length, 30);
  EXPECT_TRUE(c->IsCanPause);
  EXPECT_FALSE(c->IsStopLoop());
  EXPECT_TRUE(c->TimeLines.empty());
  EXPECT_FLOAT_EQ(c->PersistTime(), 1.0f);
  auto* cmd = go->AddComponent<battle::KyrelCmtBase>();
  EXPECT_FLOAT_EQ(cmd->StartTime, 0.0f);
  EXPECT_FLOAT_EQ(cmd->EndTime, 1.0f);
  // A timeline that is not playing: Stop does nothing, UpdateFrame does nothing.
  c->Stop();
  c->UpdateFrame();
  EXPECT_EQ(c->GetCurrentFrame(), 0);
  EXPECT_FALSE(log_.Contains("Release error!"));
}

// The span is read and saved under its authored keys, and the command's
// lifecycle Start stays in sight behind its fields.
TEST_F(TimelineTest, TheSpanKeepsItsAuthoredKeysAndTheBehavioursStartStaysCallable) {
  static_assert(requires(battle::KyrelCmtBase& c) { c.Start(); });
  engine::GameObject* go = engine::GameObject::Create("Span");
  auto* cmd = go->AddComponent<battle::KyrelCmtAudio>();
  const engine::ComponentType* kind = engine::ComponentRegistry::Find(*cmd);
  ASSERT_NE(kind, nullptr);
  kind->write(*cmd, nlohmann::json{{"Start", 0.25}, {"End", 0.75}});
  EXPECT_FLOAT_EQ(cmd->StartTime, 0.25f);
  EXPECT_FLOAT_EQ(cmd->EndTime, 0.75f);
  nlohmann::json saved = nlohmann::json::object();
  kind->read(*cmd, saved);
  EXPECT_FLOAT_EQ(saved.at("Start").get<float>(), 0.25f);
  EXPECT_FLOAT_EQ(saved.at("End").get<float>(), 0.75f);
  EXPECT_FALSE(saved.contains("StartTime"));
  EXPECT_FALSE(saved.contains("EndTime"));
}

TEST_F(TimelineTest, RandomCameraModeIsSkippedForMostDraws) {
  int skipped = 0;
  for (int i = 0; i < 200; ++i) {
    KyrelCmtTimeLineCtrl* t = KyrelBattleEngine::PlayTimeLine("Skill_Trace", bear_->gameObject(), nullptr,
                                                               PlayTimeLineMode::DUNGEON_MODE, false,
                                                               CameraAnimMode::RANDOM);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->CameraMode(), CameraAnimMode::PLAY);
    if (t->CameraMode() == CameraAnimMode::SKIP) ++skipped;
    t->Stop();
  }
  // 79 in 99 become SKIP.
  EXPECT_GT(skipped, 120);
  EXPECT_LT(skipped, 195);
}

}  // namespace
}  // namespace battle_test
