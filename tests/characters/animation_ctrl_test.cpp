// The animation control on models made from templates: names built from the
// first clip (also for base names that hold "_"), the play rules of every
// row of the type table, pause and resume, sampling (a clip of length 0
// included) and the length queries.
#include "characters/animation_ctrl.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/objects/transform.h"
#include "model_fixture.h"

using characters::AnimType;
using characters::AnimationCtrl;
using characters_test::Clips;
using engine::WrapMode;

namespace {

class AnimationCtrlTest : public characters_test::ModelFixture {};

TEST_F(AnimationCtrlTest, NamesComeFromTheFirstClipWithIdleAndBornFallbacks) {
  AnimationCtrl& c = Named({{"Ani_Bear_Idle_01", 2.0f}, {"Ani_Bear_Hurt_01", 0.5f}});
  EXPECT_EQ(c.ModelName(), "Bear");
  EXPECT_EQ(c.AnimNames(AnimType::HURT), AnimationCtrl::NameList{"Ani_Bear_Hurt_01"});
  EXPECT_EQ(c.AnimNames(AnimType::BORN), AnimationCtrl::NameList{"Ani_Bear_Skill_01"});
  EXPECT_EQ(c.AnimNames(AnimType::WAVE), AnimationCtrl::NameList{"Ani_Bear_Idle_01"});
  EXPECT_TRUE(c.AnimNames(AnimType::NONE).empty());
  for (int t = 0; t < characters::kAnimTypeCount; ++t)
    EXPECT_EQ(c.AnimNames(static_cast<AnimType>(t)).size(), 1u) << t;
  // A variant: the variant clip when the model has it, else the idle.
  c.SetAnimName(AnimType::HURT, "Gold");
  EXPECT_EQ(c.AnimNames(AnimType::HURT), AnimationCtrl::NameList{"Ani_Bear_Idle_01"});
  AnimationCtrl& g = Named({{"Ani_Bear_Idle_01", 2.0f}, {"Ani_Bear_Gold_Hurt_01", 0.5f}});
  g.SetAnimName(AnimType::HURT, "Gold");
  EXPECT_EQ(g.AnimNames(AnimType::HURT), AnimationCtrl::NameList{"Ani_Bear_Gold_Hurt_01"});
}

// The base name from the first clip; a base that holds "_" itself keeps it
// when the model's idle clip is named after the whole name.
TEST_F(AnimationCtrlTest, BaseNamesWithVariantsFoldersAndUnderscores) {
  struct Row {
    Clips clips;
    const char* base;
  };
  const Row rows[] = {
      {{{"Ani_Bear_Idle_01", 1.0f}}, "Bear"},
      {{{"Ani_Bear_Gold_Skill_03", 1.0f}, {"Ani_Bear_Idle_01", 1.0f}}, "Bear"},
      {{{"Models/Ani_Bear_Run_01", 1.0f}}, "Bear"},
      {{{"Ani_Red_Bear_Idle_01", 1.0f}, {"Ani_Red_Bear_Hurt_01", 1.0f}}, "Red_Bear"},
      {{{"Ani_Red_Bear_Hurt_01", 1.0f}, {"Ani_Red_Bear_Idle_01", 1.0f}}, "Red_Bear"},
      {{{"Ani_Big_Red_Bear_Gold_Skill_02", 1.0f}, {"Ani_Big_Red_Bear_Idle_01", 1.0f}}, "Big_Red_Bear"},
      // Without an idle to tell, the last "_" part is taken for a variant.
      {{{"Ani_Red_Bear_Hurt_01", 1.0f}}, "Red"},
  };
  for (const Row& r : rows) {
    AnimationCtrl& c = Named(r.clips);
    EXPECT_EQ(c.ModelName(), r.base) << r.clips.front().first;
  }
  // The "_" base finds its clips and plays them without a miss.
  AnimationCtrl& c = Named({{"Ani_Red_Bear_Idle_01", 1.0f}, {"Ani_Red_Bear_Hurt_01", 0.5f}});
  EXPECT_EQ(c.AnimNames(AnimType::HURT), AnimationCtrl::NameList{"Ani_Red_Bear_Hurt_01"});
  c.CallAnim(AnimType::HURT);
  EXPECT_TRUE(Anim().IsPlaying("Ani_Red_Bear_Hurt_01"));
  EXPECT_FALSE(log_.Contains("no this anim:"));
  // A model named only after a shorter base plays nothing and says so.
  AnimationCtrl& red = Named({{"Ani_Red_Bear_Hurt_01", 1.0f}});
  EXPECT_EQ(red.AnimNames(AnimType::IDLE), AnimationCtrl::NameList{"Ani_Red_Idle_01"});
  EXPECT_EQ(red.AnimNames(AnimType::BORN), AnimationCtrl::NameList{"Ani_Red_Skill_01"});
  EXPECT_EQ(red.CallAnim(AnimType::IDLE), 0);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "no this anim:Ani_Red_Idle_01"));
  EXPECT_FALSE(Anim().isPlaying());
}

// Each row: the call, then the clip's wrap mode, layer, speed, whether it
// was rewound, and the cross-fade it got (0: at once).
TEST_F(AnimationCtrlTest, CallAnimPlaysEachTypeByItsRule) {
  struct Row {
    AnimType type;
    float fade;
    WrapMode wrap;
    float speed;
    const char* clip;
    WrapMode expWrap;
    int expLayer;
    float expSpeed;
    bool rewound;
    float expFade;
  };
  const Row rows[] = {
      {AnimType::IDLE, 0.2f, WrapMode::Once, 2.0f, "Ani_Bear_Idle_01", WrapMode::Loop, 0, 1.0f, false, 0.2f},
      {AnimType::ATTACK, 0.2f, WrapMode::Default, 1.5f, "Ani_Bear_Atk_01", WrapMode::Once, 1, 1.5f, false, 0.2f},
      {AnimType::ATTACK, 0.2f, WrapMode::Loop, 1.5f, "Ani_Bear_Atk_01", WrapMode::Loop, 1, 1.5f, false, 0.2f},
      {AnimType::ATTACK2, 0.1f, WrapMode::Default, 2.0f, "Ani_Bear_Atk_02", WrapMode::Once, 1, 2.0f, false, 0.1f},
      {AnimType::ATTACK_SPE, 0.1f, WrapMode::Default, 2.0f, "Ani_Bear_Atk_Spe_01", WrapMode::Once, 1, 1.0f, false,
       0.1f},
      {AnimType::SKILL1, 0.1f, WrapMode::Default, 0.5f, "Ani_Bear_Skill_01", WrapMode::Once, 1, 0.5f, false, 0.1f},
      {AnimType::WALK, 0.2f, WrapMode::Once, 2.0f, "Ani_Bear_Run_01", WrapMode::Loop, 1, 1.0f, false, 0.2f},
      {AnimType::RUN1, 0.2f, WrapMode::Once, 2.0f, "Ani_Bear_Run_01", WrapMode::Loop, 1, 1.0f, true, 0.0f},
      {AnimType::BORN, 0.5f, WrapMode::Loop, 3.0f, "Ani_Bear_Skill_01", WrapMode::Once, 1, 1.0f, true, 0.0f},
      {AnimType::HURT, 0.2f, WrapMode::Loop, 2.0f, "Ani_Bear_Hurt_01", WrapMode::Once, 0, 1.0f, false, 0.2f},
      {AnimType::DIE, 0.2f, WrapMode::Loop, 2.0f, "Ani_Bear_Death_01", WrapMode::ClampForever, 2, 1.0f, false, 0.0f},
      {AnimType::SPE_IDLE, 0.2f, WrapMode::Once, 2.0f, "Ani_Bear_Idle_Spe_01", WrapMode::Loop, 1, 1.0f, true, 0.0f},
      {AnimType::SHOW1, 0.2f, WrapMode::Loop, 2.0f, "Ani_Bear_Show_01", WrapMode::ClampForever, 1, 1.0f, true, 0.0f},
      {AnimType::FALLDOWN1, 0.6f, WrapMode::Loop, 2.0f, "Ani_Bear_Fall_01", WrapMode::Once, 1, 1.0f, true, 0.24f},
      {AnimType::NONE, 0.3f, WrapMode::Once, 2.0f, "Ani_Bear_Idle_01", WrapMode::Loop, 1, 1.0f, true, 0.3f},
  };
  for (const Row& r : rows) {
    AnimationCtrl& c = Named(characters_test::BearClips());
    engine::AnimationState& st = State(r.clip);
    // The clip plays already, a little way in, at speed 0.8: what the call
    // keeps and what it resets shows.
    Anim().Play(r.clip);
    st.time = 0.4f;
    st.speed = 0.8f;
    if (r.type == AnimType::BORN || r.type == AnimType::DIE) st.speed = 0.8f;
    EXPECT_EQ(c.CallAnim(r.type, r.fade, r.wrap, r.speed, true), 0) << r.clip;
    const float keptSpeed = r.type == AnimType::BORN ? 1.0f : 0.8f;
    const bool takesSpeed = r.expSpeed != 1.0f || r.type == AnimType::BORN;
    EXPECT_EQ(c.CurAnimName(), r.clip);
    EXPECT_EQ(st.wrapMode, r.expWrap) << r.clip;
    EXPECT_EQ(st.layer, r.expLayer) << r.clip;
    EXPECT_FLOAT_EQ(st.speed, takesSpeed ? r.expSpeed : keptSpeed) << r.clip;
    EXPECT_TRUE(st.enabled) << r.clip;
    EXPECT_FLOAT_EQ(st.time, r.rewound ? 0.0f : (r.type == AnimType::DIE ? 0.0f : 0.4f)) << r.clip;
    if (r.expFade > 0.0f) {
      EXPECT_FLOAT_EQ(st.fadeTarget, 1.0f) << r.clip;
      EXPECT_NEAR(st.fadeSpeed, 1.0f / r.expFade, 1e-4f) << r.clip;
    } else {
      EXPECT_FLOAT_EQ(st.weight, 1.0f) << r.clip;
      EXPECT_LT(st.fadeTarget, 0.0f) << r.clip;
    }
  }
}

TEST_F(AnimationCtrlTest, DieStopsEveryClipAndOutOfRangeTypesPlayNothing) {
  AnimationCtrl& c = Named(characters_test::BearClips());
  c.CallAnim(AnimType::IDLE);
  c.CallAnim(AnimType::WALK);
  c.CallAnim(AnimType::DIE);
  EXPECT_FALSE(Anim().IsPlaying("Ani_Bear_Idle_01"));
  EXPECT_FALSE(Anim().IsPlaying("Ani_Bear_Run_01"));
  EXPECT_TRUE(Anim().IsPlaying("Ani_Bear_Death_01"));
  Anim().Stop();
  for (int bad : {39, -1}) {
    EXPECT_EQ(c.CallAnim(static_cast<AnimType>(bad), 0.1f, WrapMode::Default, 1.0f, true), 0);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Out of range!" + std::to_string(bad)));
  }
  EXPECT_FALSE(Anim().isPlaying());
  // The cross-fade of a short overload is the control's default.
  c.CallAnim(AnimType::WALK);
  EXPECT_NEAR(State("Ani_Bear_Run_01").fadeSpeed, 1.0f / 0.12f, 1e-3f);
}

TEST_F(AnimationCtrlTest, AModelWithoutAnimationComponentDoesNothing) {
  engine::GameObject* go = engine::GameObject::Create("NoAnim");
  auto* actor = go->AddComponent<battle::KyrelActorCtrl>();
  AnimationCtrl& c = actor->EnsureAnimCtrl();
  c.SetAnimNames();
  EXPECT_EQ(c.CallAnim(AnimType::IDLE), 0);
  c.Stop();
  c.Stop(AnimType::IDLE);
  c.Pause(true);
  EXPECT_FALSE(c.IsPaused());
  EXPECT_FLOAT_EQ(c.GetAnimLength(AnimType::IDLE), 0.0f);
  EXPECT_FLOAT_EQ(c.GetRemainLength(AnimType::IDLE), 0.0f);
  EXPECT_FALSE(c.IsPlayingAnim(AnimType::IDLE));
  EXPECT_FALSE(c.IsPlaying());
  c.Sample(go, AnimType::IDLE, 1.0f);
  c.PlaySpeIdle();
  c.PlayGetHeroAnim();
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(AnimationCtrlTest, PauseFreezesEverySpeedOnceAndResumeRestoresThem) {
  AnimationCtrl& c = Named(characters_test::BearClips());
  c.CallAnim(AnimType::IDLE);
  c.CallAnim(AnimType::ATTACK, 0.0f, WrapMode::Default, 1.5f, true);
  c.Pause(false);  // not paused: nothing
  EXPECT_FLOAT_EQ(State("Ani_Bear_Atk_01").speed, 1.5f);
  c.Pause(true);
  for (const auto& st : Anim().states()) EXPECT_FLOAT_EQ(st->speed, 0.0f) << st->name;
  Frames(3);
  EXPECT_FLOAT_EQ(State("Ani_Bear_Atk_01").time, 0.0f);  // frozen
  State("Ani_Bear_Atk_01").speed = 0.3f;
  c.Pause(true);  // again: nothing saved over the first pause
  EXPECT_FLOAT_EQ(State("Ani_Bear_Atk_01").speed, 0.3f);
  // A clip the pause froze stays at 0 when started again without a speed.
  c.CallAnim(AnimType::WALK);
  EXPECT_FLOAT_EQ(State("Ani_Bear_Run_01").speed, 0.0f);
  c.Pause(false);
  EXPECT_FLOAT_EQ(State("Ani_Bear_Atk_01").speed, 1.5f);
  EXPECT_FLOAT_EQ(State("Ani_Bear_Idle_01").speed, 1.0f);
  EXPECT_FLOAT_EQ(State("Ani_Bear_Run_01").speed, 1.0f);
  EXPECT_FALSE(c.IsPaused());
  Frames(3);
  EXPECT_GT(State("Ani_Bear_Atk_01").time, 0.0f);
}

TEST_F(AnimationCtrlTest, StopOfATypeThatFellBackToTheIdleLeavesTheIdle) {
  AnimationCtrl& c = Named(characters_test::BearClips());
  c.CallAnim(AnimType::IDLE);
  c.Stop(AnimType::STUN);
  c.Stop(AnimType::WAVE);  // fell back to the idle clip
  EXPECT_TRUE(Anim().IsPlaying("Ani_Bear_Idle_01"));
  c.Stop(AnimType::IDLE);
  EXPECT_FALSE(Anim().IsPlaying("Ani_Bear_Idle_01"));
}

TEST_F(AnimationCtrlTest, RemainLengthAndSampleReduceTheTimeIntoTheClip) {
  AnimationCtrl& c = Named({{"Ani_Bear_Idle_01", 2.0f}, {"Ani_Bear_Hurt_01", 0.0f}});
  engine::AnimationState& idle = State("Ani_Bear_Idle_01");
  struct Row {
    float time;
    float remain;
  };
  for (const Row& r : {Row{0.0f, 2.0f}, Row{5.5f, 0.5f}, Row{4.0f, 0.0f}}) {
    idle.time = r.time;
    EXPECT_FLOAT_EQ(c.GetRemainLength(AnimType::IDLE), r.remain) << r.time;
  }
  EXPECT_FLOAT_EQ(c.GetAnimLength(AnimType::IDLE), 2.0f);
  // Sampling poses without playing or changing a state.
  idle.time = 0.25f;
  c.Sample(actor_->gameObject(), AnimType::IDLE, 5.5f);
  c.Sample(actor_->gameObject(), AnimType::IDLE, 2.0f);
  EXPECT_FLOAT_EQ(idle.time, 0.25f);
  EXPECT_FALSE(Anim().isPlaying());
  // A clip of length 0: posed at once, never looped, no remaining time.
  State("Ani_Bear_Hurt_01").time = 3.0f;
  c.Sample(actor_->gameObject(), AnimType::HURT, 1e30f);
  c.Sample(actor_->gameObject(), AnimType::HURT, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(c.GetRemainLength(AnimType::HURT), 0.0f);
  // A type that fell back to the idle poses from the idle; a missing clip is logged.
  c.Sample(actor_->gameObject(), AnimType::WALK, 1.0f);
  EXPECT_FALSE(log_.Contains("[AnimationCtrl.Sample]"));
  EXPECT_TRUE(c.SetAnimSpeed(AnimType::BORN, 2.0f));  // Ani_Bear_Skill_01 is missing
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "m_kAnimation[sAnimNames[i]] != nullAni_Bear_Skill_01"));
  c.Sample(actor_->gameObject(), AnimType::BORN, 1.0f);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[AnimationCtrl.Sample]no this anim:Ani_Bear_Skill_01"));
}

TEST_F(AnimationCtrlTest, SpecialIdleAndHeroEntrance) {
  // Without a special idle: the idle loops on layer 0 after a 0.12 s fade,
  // and the entrance plays only the born clip.
  AnimationCtrl& plain = Named({{"Ani_Bear_Idle_01", 2.0f}, {"Ani_Bear_Born_01", 2.0f}});
  plain.PlaySpeIdle();
  EXPECT_TRUE(Anim().IsPlaying("Ani_Bear_Idle_01"));
  EXPECT_EQ(State("Ani_Bear_Idle_01").layer, 0);
  EXPECT_NEAR(State("Ani_Bear_Idle_01").fadeSpeed, 1.0f / 0.12f, 1e-3f);
  plain.PlayGetHeroAnim();
  EXPECT_TRUE(Anim().IsPlaying("Ani_Bear_Born_01"));
  EXPECT_FLOAT_EQ(State("Ani_Bear_Born_01").time, 1.2f);
  EXPECT_FLOAT_EQ(State("Ani_Bear_Born_01").speed, 0.75f);
  EXPECT_EQ(Anim().queuedCount(), 0);
  // With one: the special idle is queued after the born clip's end.
  AnimationCtrl& hero = Named({{"Ani_Bear_Idle_01", 2.0f}, {"Ani_Bear_Born_01", 2.0f},
                               {"Ani_Bear_Idle_Spe_01", 3.0f}});
  hero.PlaySpeIdle();
  EXPECT_TRUE(Anim().IsPlaying("Ani_Bear_Idle_Spe_01"));
  EXPECT_EQ(State("Ani_Bear_Idle_Spe_01").layer, 1);
  hero.PlayGetHeroAnim();
  EXPECT_EQ(Anim().queuedCount(), 1);
  EXPECT_FALSE(Anim().IsPlaying("Ani_Bear_Idle_Spe_01"));
  Frames(60);  // 0.8 s of born at 0.75 is about 1.07 s
  EXPECT_TRUE(Anim().IsPlaying("Ani_Bear_Idle_Spe_01"));
  EXPECT_EQ(State("Ani_Bear_Idle_Spe_01").wrapMode, WrapMode::Loop);
  EXPECT_EQ(State("Ani_Bear_Idle_Spe_01").layer, 0);
}

TEST_F(AnimationCtrlTest, CallAnimWithTimeStartsAtAFractionOfTheClip) {
  AnimationCtrl& c = Named(characters_test::BearClips());
  c.CallAnimWithTime(AnimType::SKILL1, 0.0f, WrapMode::Loop, 3, 0.5f, 0.5f);
  engine::AnimationState& st = State("Ani_Bear_Skill_01");
  EXPECT_TRUE(st.enabled);
  EXPECT_FLOAT_EQ(st.time, 0.75f);
  EXPECT_EQ(st.layer, 3);
  EXPECT_EQ(st.wrapMode, WrapMode::Loop);
  EXPECT_FLOAT_EQ(st.speed, 0.5f);
  EXPECT_FALSE(log_.Contains("[CallAnimWithTime]error:"));
  EXPECT_TRUE(c.IsPlayingAnim(AnimType::SKILL1));
  EXPECT_TRUE(c.IsPlaying());
}

// Posing a model from a clip at a time past its length reduces the time by
// whole lengths and poses that frame; a whole number of lengths poses the
// clip's last frame (the fallen body at the end of the death), not its first.
// The death clip lowers the body from 1 to 0 over its 2 s, whatever wrap mode
// the model's data gives it.
TEST_F(AnimationCtrlTest, SamplingAtWholeLengthsPosesTheClipsLastFrame) {
  struct Row {
    float time;
    float bodyY;
  };
  const Row rows[] = {{0.0f, 1.0f}, {0.5f, 0.75f}, {2.0f, 0.0f}, {2.5f, 0.75f},
                      {4.0f, 0.0f}, {5.5f, 0.25f}, {6.0f, 0.0f}, {20.0f, 0.0f}};
  for (int wrap : {0, 1, 2, 4, 8}) {
    nlohmann::json model = characters_test::ModelJson("Bear", {{"Ani_Bear_Idle_01", 1.0f}});
    model["components"][0]["clips"].push_back(nlohmann::json::parse(R"({"name": "Ani_Bear_Death_01", "length": 2,
        "curves": [{"path": "Body", "position": [{"time": 0, "value": [0, 1, 0]}, {"time": 2, "value": [0, 0, 0]}]}]})"));
    model["components"][0]["clips"][1]["wrapMode"] = wrap;
    auto tpl = engine::Template::Parse(model.dump());
    ASSERT_TRUE(tpl);
    engine::GameObject* go = engine::Object::Instantiate(*tpl);
    auto* actor = go->AddComponent<battle::KyrelActorCtrl>();
    const engine::Transform* body = go->transform()->Find("Body");
    ASSERT_NE(body, nullptr);
    for (const Row& r : rows) {
      actor->Sample(AnimType::DIE, r.time);
      EXPECT_NEAR(body->localPosition().y, r.bodyY, 1e-4f) << "wrap " << wrap << " at " << r.time;
    }
    EXPECT_FALSE(log_.Contains("[AnimationCtrl.Sample]"));
    EXPECT_FALSE(go->GetComponent<engine::Animation>()->isPlaying());
    engine::Object::DestroyImmediate(go);
  }
}

}  // namespace
