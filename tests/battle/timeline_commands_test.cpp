// The animation, pause-animation and time-scale commands: the shipped demo
// timeline on two actors from the actor loader, the commands' own rows, and
// a command without the actor it needs.
#include <gtest/gtest.h>

#include "battle/commands/kyrel_cmt_animation.h"
#include "timeline_fixture.h"

namespace battle_test {
namespace {

using battle::KyrelCmtTimeScale;
using characters::AnimType;

nlohmann::json Timeline(const std::string& name, int length, nlohmann::json command) {
  return {{"name", name},
          {"components", {{{"type", "KyrelCmtTimeLineCtrl"}, {"Length", length}, {"TimeLines", {"Cmd"}}}}},
          {"children", {{{"name", "Cmd"}, {"components", {std::move(command)}}}}}};
}

class TimelineCommandsTest : public TimelineFixture {
 protected:
  void SetUp() override {
    TimelineFixture::SetUp();
    templates_["Skill_Show"] = Timeline(
        "Skill_Show", 12, {{"type", "KyrelCmtAnimation"}, {"Start", 0}, {"End", 0.2}, {"m_Anim", 27}});
    templates_["Skill_HurtAgain"] = Timeline(
        "Skill_HurtAgain", 12,
        {{"type", "KyrelCmtAnimation"}, {"Start", 0}, {"End", 0.2}, {"m_Anim", 19}, {"PlayForTarget", true}});
    templates_["Skill_Hold"] =
        Timeline("Skill_Hold", 12, {{"type", "KyrelCmtPauseAnimation"}, {"Start", 0}, {"End", 0.2}, {"m_Anim", 6}});
    templates_["Skill_HoldLong"] =
        Timeline("Skill_HoldLong", 12, {{"type", "KyrelCmtPauseAnimation"}, {"Start", 0}, {"End", 1e8}, {"m_Anim", 6}});
    // A second skill's hold, longer, to play beside the first.
    templates_["Skill_HoldMid"] =
        Timeline("Skill_HoldMid", 30, {{"type", "KyrelCmtPauseAnimation"}, {"Start", 0}, {"End", 0.6}, {"m_Anim", 6}});
    templates_["Skill_Slow"] = Timeline("Skill_Slow", 60,
                                        {{"type", "KyrelCmtTimeScale"}, {"Start", 0}, {"End", 2.0}, {"TimeScaleRate", 0.5}});
    // A second skill's slow motion, shorter, to play over the first.
    templates_["Skill_SlowShort"] = Timeline(
        "Skill_SlowShort", 15, {{"type", "KyrelCmtTimeScale"}, {"Start", 0}, {"End", 0.5}, {"TimeScaleRate", 0.5}});
    // A stop of the whole game for 0.3 s from 0.2 s: a freeze (the rate's
    // default of 0), one ramped in and out, and one past 0 (which the engine
    // holds at 0).
    const nlohmann::json freeze = {{"type", "KyrelCmtTimeScale"}, {"Start", 0.2}, {"End", 0.5}};
    templates_["Skill_Freeze"] = Timeline("Skill_Freeze", 30, freeze);
    nlohmann::json ramped = freeze;
    ramped["FirstTime"] = 0.1;
    ramped["ThirdTime"] = 0.1;
    templates_["Skill_FreezeRamped"] = Timeline("Skill_FreezeRamped", 30, ramped);
    nlohmann::json backwards = freeze;
    backwards["TimeScaleRate"] = -2.0;
    templates_["Skill_FreezeBackwards"] = Timeline("Skill_FreezeBackwards", 30, backwards);
    nlohmann::json past = freeze;  // its end past the timeline's
    past["End"] = 1e8;
    templates_["Skill_FreezePastTheEnd"] = Timeline("Skill_FreezePastTheEnd", 30, past);
    nlohmann::json enormous = freeze;  // a speed-up whose frames' time no clock can count
    enormous["TimeScaleRate"] = 1e12;
    templates_["Skill_FreezeEnormous"] = Timeline("Skill_FreezeEnormous", 30, enormous);
    Boot();
  }
  // Steps until the timeline's next frame is past `frame` (bounded).
  void StepPast(KyrelCmtTimeLineCtrl* t, int frame) {
    for (int i = 0; i < 2000 && t->IsPlaying() && t->GetCurrentFrame() <= frame; ++i) Frames(1);
  }
};

TEST_F(TimelineCommandsTest, ShippedDemoAttackPlaysOnBothActors) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Demo_Attack");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->TimeLines.size(), 5u);
  for (const auto& c : t->TimeLines) EXPECT_TRUE(c);
  EXPECT_EQ(t->Length, 45);
  EXPECT_TRUE(bear_->IsPlayingAnim(AnimType::ATTACK));  // "Attack", frames 0-36
  StepPast(t, 15);                                        // "Hurt" on the target from frame 15
  EXPECT_TRUE(wolf_->IsPlayingAnim(AnimType::HURT));
  EXPECT_FALSE(bear_->IsPlayingAnim(AnimType::HURT));
  StepPast(t, 19);  // "Slow" from frame 18 ramps the game down
  EXPECT_LT(engine::Time::timeScale(), 1.0f);
  EXPECT_GE(engine::Time::timeScale(), 0.5f);
  StepPast(t, 30);  // and its stop at frame 30 gives the base scale back
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  StepPast(t, 37);  // "Hold": the owner frozen in its idle, frames 36-42
  EXPECT_TRUE(bear_->IsPlayingAnim(AnimType::IDLE));
  EXPECT_TRUE(bear_->IsAnimPaused());
  StepPast(t, 42);
  EXPECT_FALSE(bear_->IsAnimPaused());
  StepPast(t, 45);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_TRUE(bear_->IsPlayingAnim(AnimType::IDLE));  // "Back" ends in NONE: an idle clip
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
  // Pooled and played again, it does it all again.
  EXPECT_EQ(Play("Skill_Demo_Attack"), t);
  EXPECT_TRUE(bear_->IsPlayingAnim(AnimType::ATTACK));
}

TEST_F(TimelineCommandsTest, ShowAnimationIsStoppedAtItsEndAndNothingElsePlays) {
  auto playing = [this] {
    std::vector<std::string> names;
    for (const auto& s : bear_->GetComponent<engine::Animation>()->states())
      if (s->enabled) names.push_back(s->name);
    return names;
  };
  const std::vector<std::string> before = playing();  // the idle of layer 0
  KyrelCmtTimeLineCtrl* t = Play("Skill_Show");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(bear_->IsPlayingAnim(AnimType::SHOW1));
  StepPast(t, 6);
  EXPECT_FALSE(bear_->IsPlayingAnim(AnimType::SHOW1));
  EXPECT_EQ(playing(), before);
}

TEST_F(TimelineCommandsTest, HurtOnTheTargetIsStoppedAndStartedAgain) {
  wolf_->PlayAnim(AnimType::HURT);
  engine::AnimationState* hurt = (*wolf_->GetComponent<engine::Animation>())["Ani_Wolf_Hurt_01"];
  ASSERT_NE(hurt, nullptr);
  Frames(10);
  ASSERT_GT(hurt->time, 0.0f);
  ASSERT_NE(Play("Skill_HurtAgain"), nullptr);
  EXPECT_TRUE(wolf_->IsPlayingAnim(AnimType::HURT));
  EXPECT_FLOAT_EQ(hurt->time, 0.0f);
}

TEST_F(TimelineCommandsTest, PauseAnimationHoldsTheIdleAndAHiddenStartLetsGo) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Hold");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(bear_->IsPlayingAnim(AnimType::IDLE));  // its m_Anim (ATTACK) is not read
  EXPECT_FALSE(bear_->IsPlayingAnim(AnimType::ATTACK));
  EXPECT_TRUE(bear_->IsAnimPaused());
  StepPast(t, 6);
  EXPECT_FALSE(bear_->IsAnimPaused());
  StepPast(t, 12);
  KyrelCmtTimeLineCtrl* hidden = KyrelBattleEngine::PlayTimeLine("Skill_Hold", bear_->gameObject(), nullptr,
                                                                  PlayTimeLineMode::DEFAULT_MODE, true,
                                                                  CameraAnimMode::PLAY);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(bear_->IsAnimPaused());
}

// A freeze (a hit stop) lasts its seconds of real time: the timeline, which
// runs on scaled time, could never reach the command's end while it holds.
// Then the game goes on at its base scale and the timeline plays out.
TEST_F(TimelineCommandsTest, AFreezeLastsItsRealSecondsAndTheTimelinePlaysOut) {
  const struct {
    const char* timeline;
    float base;  // the game's base scale
    float held;        // the longest the game stands, in real seconds
    std::size_t told;  // error lines: the engine's and the scaled clock's, once each
  } cases[] = {{"Skill_Freeze", 1.0f, 0.3f, 0},          {"Skill_FreezeRamped", 1.0f, 0.3f, 0},
               {"Skill_FreezeBackwards", 1.0f, 0.3f, 0}, {"Skill_Freeze", 0.5f, 0.3f, 0},
               {"Skill_FreezePastTheEnd", 1.0f, 0.8f, 0}, {"Skill_FreezeEnormous", 1.0f, 0.3f, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.timeline) + " at base " + std::to_string(c.base));
    log_.Clear();
    gm_->SetTimeScale(c.base);
    KyrelCmtTimeLineCtrl* t = Play(c.timeline);
    ASSERT_NE(t, nullptr);
    int frames = 0, frozen = 0;
    for (; frames < 1200 && t->IsPlaying(); ++frames) {
      Frames(1);
      if (engine::Time::deltaTime() == 0.0f) ++frozen;  // a frame that passed no game time
    }
    EXPECT_FALSE(t->IsPlaying()) << "still at frame " << t->GetCurrentFrame();
    EXPECT_GT(frozen, 0);
    EXPECT_LE(frozen, c.held * 60 + 2) << "frames of 1/60 s that passed no game time";
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.base);
    EXPECT_EQ(log_.Count(engine::LogType::Error), c.told);
  }
  gm_->SetTimeScale(1.0f);
}

TEST_F(TimelineCommandsTest, ASlowMotionWhoseTimelineIsReleasedMidPlayGivesTheBaseScaleBack) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Slow");
  ASSERT_NE(t, nullptr);
  StepPast(t, 10);
  ASSERT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
  // The battle script gives the timeline's resource back while it plays: its
  // pool goes at once, and the command with it, before its Stop.
  assets::ResourceManager::ReleaseResource("Skill_Slow");
  ASSERT_EQ(Pool("Skill_Slow"), nullptr);
  Frames(10);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

// Two skills slowing the game at once: while one still holds its slow
// motion, no frame passes at the base scale, whether the other ends (run
// out or released with its pool) or the battle pauses and goes on.
TEST_F(TimelineCommandsTest, ASlowMotionStillPlayingKeepsItsScaleWhenAnotherEndsOrTheBattleResumes) {
  enum class What { RunsOut, Released, PauseAndResume };
  const struct {
    const char* name;
    What what;
  } cases[] = {{"the short one runs out", What::RunsOut},
               {"the battle pauses and goes on", What::PauseAndResume},
               {"the short one goes with its pool", What::Released}};  // last: its pool is gone
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyrelCmtTimeLineCtrl* slow = Play("Skill_Slow");
    ASSERT_NE(slow, nullptr);
    StepPast(slow, 3);
    ASSERT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    engine::Ref<KyrelCmtTimeLineCtrl> over(Play("Skill_SlowShort"));
    ASSERT_TRUE(over);
    StepPast(over.get(), 3);
    ASSERT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    switch (c.what) {
      case What::RunsOut:
        for (int i = 0; i < 200 && over->IsPlaying(); ++i) {
          Frames(1);
          EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.5f / 60.0f) << "frame " << i;
        }
        ASSERT_FALSE(over->IsPlaying());
        break;
      case What::Released:
        assets::ResourceManager::ReleaseResource("Skill_SlowShort");
        ASSERT_EQ(Pool("Skill_SlowShort"), nullptr);
        break;
      case What::PauseAndResume:
        KyrelBattleEngine::Pause(true);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
        Frames(5);
        KyrelBattleEngine::Pause(false);
        break;
    }
    ASSERT_TRUE(slow->IsPlaying());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    for (int i = 0; i < 10; ++i) {
      Frames(1);
      EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.5f / 60.0f) << "frame " << i << " after";
    }
    for (int i = 0; i < 400 && slow->IsPlaying(); ++i) Frames(1);
    ASSERT_FALSE(slow->IsPlaying());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    if (over) over->Stop(true);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  }
}

// Two skills may hold one creature at once (a hit stop over another): the
// one that ends first leaves the creature frozen while the other holds it,
// and the last to end lets it go, whichever began first.
TEST_F(TimelineCommandsTest, TwoHoldsOnOneCreatureLetItGoOnlyWithTheLast) {
  const struct {
    const char* first;
    const char* second;
    int gap;  // frames between the two plays
  } rows[] = {{"Skill_HoldMid", "Skill_Hold", 4}, {"Skill_Hold", "Skill_HoldMid", 4}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.first) + " then " + r.second);
    KyrelCmtTimeLineCtrl* a = Play(r.first);
    ASSERT_NE(a, nullptr);
    Frames(r.gap);
    KyrelCmtTimeLineCtrl* b = Play(r.second);
    ASSERT_NE(b, nullptr);
    KyrelCmtTimeLineCtrl* brief = std::string(r.first) == "Skill_Hold" ? a : b;
    KyrelCmtTimeLineCtrl* held = brief == a ? b : a;
    auto* briefHold = brief->TimeLines[0].get();
    auto* heldHold = held->TimeLines[0].get();
    for (int i = 0; i < 400 && briefHold->IsPlaying(); ++i) Frames(1);
    ASSERT_FALSE(briefHold->IsPlaying());
    ASSERT_TRUE(heldHold->IsPlaying());
    EXPECT_TRUE(bear_->IsAnimPaused()) << "the other hold still plays";
    Frames(3);
    EXPECT_TRUE(bear_->IsAnimPaused()) << "the other hold still plays";
    for (int i = 0; i < 400 && heldHold->IsPlaying(); ++i) Frames(1);
    EXPECT_FALSE(bear_->IsAnimPaused());
    for (int i = 0; i < 400 && (a->IsPlaying() || b->IsPlaying()); ++i) Frames(1);
  }
}

// Actors are pooled: a creature that falls while held goes back to its pool
// and may be handed out again as another creature, which a hold of its own
// freezes. The fallen one's hold, ending then, leaves that hold alone, and
// the next use's hold alone decides when it goes on.
TEST_F(TimelineCommandsTest, AHoldWhoseCreatureFellLeavesTheNextUsesOwnHoldAlone) {
  KyrelCmtTimeLineCtrl* old = Play("Skill_HoldMid");
  ASSERT_NE(old, nullptr);
  Frames(4);
  bear_->Release();
  KyrelActorCtrl* again = Actor("Monster_Bear", 3, 1, "Bear");
  ASSERT_EQ(again, bear_) << "the pool hands the same object out again";
  EXPECT_FALSE(again->IsAnimPaused()) << "the next use starts unpaused";
  auto* oldHold = old->TimeLines[0].get();
  ASSERT_TRUE(oldHold->IsPlaying());
  // The next use's own hold, begun later, ends past the fallen one's end.
  KyrelCmtTimeLineCtrl* own = KyrelBattleEngine::PlayTimeLine("Skill_HoldMid", again->gameObject(), nullptr,
                                                               PlayTimeLineMode::DEFAULT_MODE, false,
                                                               CameraAnimMode::PLAY);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(own, old);
  EXPECT_TRUE(again->IsAnimPaused());
  for (int i = 0; i < 400 && oldHold->IsPlaying(); ++i) Frames(1);
  ASSERT_FALSE(oldHold->IsPlaying());
  ASSERT_TRUE(own->TimeLines[0]->IsPlaying());
  EXPECT_TRUE(again->IsAnimPaused()) << "the next use's own hold still plays";
  for (int i = 0; i < 400 && own->IsPlaying(); ++i) Frames(1);
  EXPECT_FALSE(again->IsAnimPaused());
}

// A hold hidden (its timeline started hidden, or hidden by the scripts) does
// not freeze its creature, but another hold playing on the same creature
// still does: hiding one, or showing it again, leaves that other hold's
// freeze alone; and a hold still hidden when the other ends does not keep
// the creature frozen.
TEST_F(TimelineCommandsTest, AHiddenHoldLeavesAnotherHoldOnTheSameCreatureAlone) {
  enum class Way { kHiddenStart, kHiddenLater, kHiddenAndShownAgain };
  const struct {
    const char* name;
    Way way;
  } rows[] = {{"started hidden", Way::kHiddenStart},
              {"hidden later", Way::kHiddenLater},
              {"hidden and shown again", Way::kHiddenAndShownAgain}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    KyrelCmtTimeLineCtrl* held = Play("Skill_HoldMid");
    ASSERT_NE(held, nullptr);
    Frames(2);
    ASSERT_TRUE(bear_->IsAnimPaused());
    KyrelCmtTimeLineCtrl* other = KyrelBattleEngine::PlayTimeLine("Skill_HoldMid", bear_->gameObject(), nullptr,
                                                                   PlayTimeLineMode::DEFAULT_MODE,
                                                                   r.way == Way::kHiddenStart, CameraAnimMode::PLAY);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, held);
    ASSERT_TRUE(other->TimeLines[0]->IsPlaying());
    if (r.way != Way::kHiddenStart) other->Show(false);
    EXPECT_TRUE(bear_->IsAnimPaused()) << "the first hold still plays";
    Frames(2);
    EXPECT_TRUE(bear_->IsAnimPaused()) << "the first hold still plays";
    if (r.way == Way::kHiddenAndShownAgain) {
      other->Show(true);
      EXPECT_TRUE(bear_->IsAnimPaused());
      other->Show(false);
      EXPECT_TRUE(bear_->IsAnimPaused()) << "the first hold still plays";
    }
    // The first ends while the other, hidden, plays on: it holds nothing.
    auto* first = held->TimeLines[0].get();
    for (int i = 0; i < 400 && first->IsPlaying(); ++i) Frames(1);
    ASSERT_FALSE(first->IsPlaying());
    ASSERT_TRUE(other->TimeLines[0]->IsPlaying());
    EXPECT_FALSE(bear_->IsAnimPaused()) << "only a hidden hold is left";
    // Shown again, it freezes the creature for the rest of its span.
    other->Show(true);
    EXPECT_TRUE(bear_->IsAnimPaused());
    for (int i = 0; i < 400 && (held->IsPlaying() || other->IsPlaying()); ++i) Frames(1);
    EXPECT_FALSE(bear_->IsAnimPaused());
  }
}

// A creature that fell while held goes back to its pool, and its next use
// starts unpaused: the fallen one's hold, shown or hidden by its timeline
// then, leaves that next use alone (and its own hold's freeze with it).
TEST_F(TimelineCommandsTest, AHoldWhoseCreatureFellShownOrHiddenLeavesTheNextUseAlone) {
  for (const bool show : {true, false}) {
    SCOPED_TRACE(show ? "shown" : "hidden");
    KyrelCmtTimeLineCtrl* old = Play("Skill_HoldMid");
    ASSERT_NE(old, nullptr);
    Frames(2);
    bear_->Release();
    KyrelActorCtrl* again = Actor("Monster_Bear", 3, 1, "Bear");
    ASSERT_EQ(again, bear_) << "the pool hands the same object out again";
    ASSERT_FALSE(again->IsAnimPaused());
    ASSERT_TRUE(old->TimeLines[0]->IsPlaying());
    old->Show(show);
    EXPECT_FALSE(again->IsAnimPaused()) << "the next use is not held";
    KyrelCmtTimeLineCtrl* own = KyrelBattleEngine::PlayTimeLine("Skill_Hold", again->gameObject(), nullptr,
                                                                 PlayTimeLineMode::DEFAULT_MODE, false,
                                                                 CameraAnimMode::PLAY);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(again->IsAnimPaused());
    old->Show(!show);
    old->Show(false);
    EXPECT_TRUE(again->IsAnimPaused()) << "the next use's own hold still plays";
    for (int i = 0; i < 400 && (old->IsPlaying() || own->IsPlaying()); ++i) Frames(1);
    EXPECT_FALSE(again->IsAnimPaused());
  }
}

TEST_F(TimelineCommandsTest, AHoldWhoseTimelineIsReleasedMidPlayLetsTheActorGo) {
  ASSERT_NE(Play("Skill_Hold"), nullptr);
  ASSERT_TRUE(bear_->IsAnimPaused());
  // Its pool goes at once with the resource, the command with it, before its End.
  assets::ResourceManager::ReleaseResource("Skill_Hold");
  ASSERT_EQ(Pool("Skill_Hold"), nullptr);
  Frames(10);
  EXPECT_FALSE(bear_->IsAnimPaused());
}

// An end past any frame the timeline has plays the command to the timeline's
// own end, where the timeline stops it.
TEST_F(TimelineCommandsTest, ACommandEndingPastAnyFramePlaysToTheTimelinesEnd) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_HoldLong");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(bear_->IsAnimPaused());
  StepPast(t, 6);
  EXPECT_TRUE(bear_->IsAnimPaused());
  StepPast(t, 12);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_FALSE(bear_->IsAnimPaused());
}

TEST_F(TimelineCommandsTest, CommandWithoutItsActorIsLoggedAndTheTimelineStillEnds) {
  // The hurt command acts on the target; this timeline has none.
  KyrelCmtTimeLineCtrl* t = Play("Skill_HurtAgain", false);
  ASSERT_NE(t, nullptr);
  int done = 0;
  t->CompleteCallFunc = [&] { ++done; };
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[KyrelCmtBase]no target actor"));
  StepPast(t, 12);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_EQ(done, 1);
  // An owner without an actor: the base's Init says so and looks no further.
  log_.Clear();
  engine::GameObject* bare = engine::GameObject::Create("Bare");
  KyrelBattleEngine::PlayTimeLine("Skill_Show", bare, wolf_->gameObject(), PlayTimeLineMode::DEFAULT_MODE, false,
                                  CameraAnimMode::PLAY);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[KyrelCmtAnimation.Play]no KyrelActorCtrl on OwnerActor"));
  log_.Clear();
  KyrelBattleEngine::PlayTimeLine("Skill_Show", nullptr, nullptr, PlayTimeLineMode::DEFAULT_MODE, false,
                                  CameraAnimMode::PLAY);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[KyrelCmtAnimation.Play]no OwnerActor on KyrelCmtTimeLineCtrl"));
}

// TimeScaleRate 0.5, FirstTime 0.2, ThirdTime 0.2, from 1.0 to 2.0 s, base 1.
class TimeScaleTest : public TimelineFixture {
 protected:
  void SetUp() override {
    TimelineFixture::SetUp();
    engine::GameObject* go = engine::GameObject::Create("Slow");
    cmd_ = go->AddComponent<KyrelCmtTimeScale>();
    cmd_->TimeScaleRate = 0.5f;
    cmd_->FirstTime = 0.2f;
    cmd_->ThirdTime = 0.2f;
    cmd_->StartTime = 1.0f;
    cmd_->EndTime = 2.0f;
  }
  static float Expected(float t) {
    if (t <= 0.2f) return 1.0f + (0.5f - 1.0f) * (t / 0.2f);
    if (t < 0.8f) return 0.5f;
    return 0.5f + (1.0f - 0.5f) * std::min(1.0f, (t - 0.8f) / 0.2f);
  }
  KyrelCmtTimeScale* cmd_ = nullptr;
};

TEST_F(TimeScaleTest, RampsInHoldsAndRampsBackThenStopGivesTheBaseScale) {
  cmd_->Play();
  int ramps = 0, holds = 0;
  while (cmd_->ElapsedTime() < 1.1f) {
    const float t = cmd_->ElapsedTime();
    Frames(1, 1.0f / 30.0f);
    EXPECT_NEAR(engine::Time::timeScale(), Expected(t), 1e-5f) << "t=" << t;
    (t > 0.2f && t < 0.8f) ? ++holds : ++ramps;
  }
  EXPECT_GT(ramps, 4);
  EXPECT_GT(holds, 10);
  cmd_->Stop(false);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_FALSE(cmd_->IsPlaying());
}

TEST_F(TimeScaleTest, BattlePauseSetsOneAndTheResumeGivesTheHeldScaleBack) {
  cmd_->Play();
  while (cmd_->ElapsedTime() < 0.4f) Frames(1);
  ASSERT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
  const float t = cmd_->ElapsedTime();
  cmd_->OnPause(true);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  cmd_->OnPause(true);  // saved once
  Frames(30);
  EXPECT_FLOAT_EQ(cmd_->ElapsedTime(), t);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  cmd_->OnPause(false);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
}

TEST_F(TimeScaleTest, WithoutRampsTheFirstFrameLeavesTheScaleAndThenHoldsUntilStop) {
  cmd_->FirstTime = 0.0f;
  cmd_->ThirdTime = 0.0f;
  cmd_->Play();
  Frames(1);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
  }
  cmd_->Stop(true);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace battle_test
