// Clips, legacy animation states and animators stepped on the engine's
// fixed frame clock: sequences and cross-fades read as tables of frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/animation_json.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"

namespace {

using engine::Animation;
using engine::AnimationClip;
using engine::Animator;
using engine::GameObject;
using engine::WrapMode;

constexpr float kFrame = 0.1f;

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  static void Step(float dt = kFrame) { engine::Engine::Get().Step(dt); }

  Animation* Doll(std::vector<std::pair<std::string, float>> clips) {
    auto* a = GameObject::Create("Doll")->AddComponent<Animation>();
    a->playAutomatically = false;
    for (auto& [n, len] : clips) a->AddClip(n, len);
    return a;
  }
};

struct WrapRow {
  WrapMode mode;
  int frames;
  float time;
  bool playing;
};

// A clip of 0.5 s stepped frame by frame under every wrap mode.
TEST_F(AnimationTest, WrapModesDecideWhereTheTimeGoesAtTheEnd) {
  const WrapRow rows[] = {
      {WrapMode::Once, 3, 0.3f, true},         {WrapMode::Once, 6, 0.0f, false},  // stops and rewinds
      {WrapMode::Default, 7, 0.0f, false},     {WrapMode::Loop, 7, 0.2f, true},
      {WrapMode::ClampForever, 9, 0.5f, true}, {WrapMode::PingPong, 7, 0.7f, true},  // time grows; place bounces
  };
  for (const WrapRow& r : rows) {
    engine::ResetWorld();
    Animation* a = Doll({{"walk", 0.5f}});
    a->GetState("walk")->wrapMode = r.mode;
    ASSERT_TRUE(a->Play("walk"));
    for (int i = 0; i < r.frames; ++i) Step();
    SCOPED_TRACE(static_cast<int>(r.mode));
    EXPECT_NEAR(a->GetState("walk")->time, r.time, 1e-4f);
    EXPECT_EQ(a->IsPlaying("walk"), r.playing);
  }
}

struct EventLog : engine::Behaviour, engine::IAnimationEventReceiver {
  std::vector<std::string> names;
  void OnAnimationEvent(const engine::AnimationEvent& e) override { names.push_back(e.functionName); }
};

// Each event fires once per pass over its time, also when a frame crosses
// several passes, and never again on a clamped clip that stands at its end.
TEST_F(AnimationTest, EventsFireOncePerPass) {
  struct Row {
    WrapMode mode;
    std::vector<float> steps;
    std::vector<std::string> fired;
  };
  const Row rows[] = {
      {WrapMode::Once, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {"Start", "Hit", "End"}},
      {WrapMode::Loop, {0.25f, 0.25f, 0.25f, 0.25f}, {"Start", "Hit", "End", "Start", "Hit", "End"}},
      {WrapMode::Loop, {1.3f}, {"Start", "Hit", "End", "Start", "Hit", "End", "Start", "Hit"}},
      {WrapMode::ClampForever, {0.6f, 0.1f, 0.1f, 0.1f}, {"Start", "Hit", "End"}},
      // Out and back: the way back passes Hit and Start again, the bounce at 0 fires Start once.
      {WrapMode::PingPong, {0.3f, 0.3f, 0.3f, 0.3f}, {"Start", "Hit", "End", "Hit", "Start", "Hit"}},
      {WrapMode::PingPong, {1.2f}, {"Start", "Hit", "End", "Hit", "Start", "Hit"}},
  };
  for (const Row& r : rows) {
    engine::ResetWorld();
    Animation* a = Doll({});
    auto* log = a->gameObject()->AddComponent<EventLog>();
    auto clip = std::make_shared<AnimationClip>("attack", 0.5f);
    clip->AddEvent({0.5f, "End", "", 0, 0});
    clip->AddEvent({0.0f, "Start", "", 0, 0});
    clip->AddEvent({0.2f, "Hit", "", 0, 0});
    clip->wrapMode = r.mode;
    a->AddClip(clip, "attack");
    ASSERT_TRUE(a->Play("attack"));
    for (float s : r.steps) Step(s);
    EXPECT_EQ(log->names, r.fired) << static_cast<int>(r.mode);
  }
}

// A listener may remove the clip whose event it hears, or another one, in
// the middle of the frame.
TEST_F(AnimationTest, AListenerRemovingClipsMidFrameIsSurvived) {
  Animation* a = Doll({});
  for (const char* n : {"a", "b", "c"}) {
    auto clip = std::make_shared<AnimationClip>(n, 0.5f);
    clip->wrapMode = WrapMode::Loop;
    clip->AddEvent({0.1f, std::string("Ev_") + n, "", 0, 0});
    clip->AddEvent({0.2f, std::string("Late_") + n, "", 0, 0});
    a->AddClip(clip, n);
    a->GetState(n)->layer = static_cast<int>(a->GetClipCount());
    ASSERT_TRUE(a->Play(n));
  }
  std::vector<std::string> heard;
  a->onAnimationEvent.AddListener([&](const engine::AnimationEvent& e) {
    heard.push_back(e.functionName);
    if (e.functionName == "Ev_a") {
      a->RemoveClip("a");
      a->RemoveClip("b");
    }
  });
  Step(0.3f);
  EXPECT_EQ(heard, (std::vector<std::string>{"Ev_a", "Late_a", "Ev_c", "Late_c"}));
  EXPECT_EQ(a->GetClipCount(), 1);
  EXPECT_TRUE(a->IsPlaying("c"));
  Step(0.5f);
  EXPECT_EQ(heard.size(), 6u);
}

// A clip of length 0 (a pose) never hangs the frame, whatever its wrap mode
// and however large the step.
TEST_F(AnimationTest, ZeroLengthClipNeverHangs) {
  for (WrapMode m : {WrapMode::Once, WrapMode::Loop, WrapMode::PingPong, WrapMode::ClampForever}) {
    engine::ResetWorld();
    Animation* a = Doll({{"pose", 0.0f}});
    a->GetState("pose")->wrapMode = m;
    a->GetState("pose")->speed = 1e9f;
    ASSERT_TRUE(a->Play("pose"));
    Step(1000.0f);
    EXPECT_EQ(a->IsPlaying("pose"), m != WrapMode::Once);
    EXPECT_FLOAT_EQ(a->GetState("pose")->normalizedTime(), 0.0f);
  }
  auto* animator = GameObject::Create("Pose")->AddComponent<Animator>();
  animator->AddState("Stand", 0.0f);
  animator->Play("Stand");
  Step(1.0f);
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.0f);
}

// Cross-fade of 0.3 s from idle to run: weights per frame; idle stops when
// faded out, run keeps its own time from 0.
TEST_F(AnimationTest, CrossFadeMovesTheWeightsFrameByFrame) {
  Animation* a = Doll({{"idle", 2.0f}, {"run", 1.0f}});
  a->GetState("idle")->wrapMode = WrapMode::Loop;
  a->GetState("run")->wrapMode = WrapMode::Loop;
  ASSERT_TRUE(a->Play("idle"));
  Step();
  ASSERT_TRUE(a->CrossFade("run", 0.3f));
  EXPECT_FALSE(a->CrossFade("fly", 0.3f));
  struct Frame {
    float idleWeight, runWeight, runTime;
    bool idlePlaying;
  };
  const Frame table[] = {
      {2.0f / 3, 1.0f / 3, 0.1f, true},
      {1.0f / 3, 2.0f / 3, 0.2f, true},
      {0.0f, 1.0f, 0.3f, false},
      {0.0f, 1.0f, 0.4f, false},
  };
  for (const Frame& f : table) {
    Step();
    EXPECT_NEAR(a->GetState("idle")->weight, f.idleWeight, 1e-4f);
    EXPECT_NEAR(a->GetState("run")->weight, f.runWeight, 1e-4f);
    EXPECT_NEAR(a->GetState("run")->time, f.runTime, 1e-4f);
    EXPECT_EQ(a->IsPlaying("idle"), f.idlePlaying);
  }
  EXPECT_FLOAT_EQ(a->GetState("idle")->time, 0.0f);
  // A fade of 0 is a plain play.
  ASSERT_TRUE(a->CrossFade("idle", 0.0f));
  EXPECT_FALSE(a->IsPlaying("run"));
  EXPECT_FLOAT_EQ(a->GetState("idle")->weight, 1.0f);
}

// A play stops the clips of its own layer only, unless told to stop all.
TEST_F(AnimationTest, LayersKeepTheirClipsPlaying) {
  Animation* a = Doll({{"walk", 1.0f}, {"wave", 1.0f}, {"run", 1.0f}});
  a->GetState("wave")->layer = 1;
  ASSERT_TRUE(a->Play("walk"));
  ASSERT_TRUE(a->Play("wave"));
  EXPECT_TRUE(a->IsPlaying("walk"));
  ASSERT_TRUE(a->Play("run"));
  EXPECT_FALSE(a->IsPlaying("walk"));
  EXPECT_TRUE(a->IsPlaying("wave"));
  ASSERT_TRUE(a->Play("walk", Animation::PlayMode::StopAll));
  EXPECT_FALSE(a->IsPlaying("wave"));
  EXPECT_FALSE(a->IsPlaying("run"));
  a->Sample();
  EXPECT_TRUE(a->IsPlaying("walk"));
  a->Stop();
  EXPECT_FALSE(a->isPlaying());
}

// The model's description in its template: clip lengths, frame rates, wrap
// modes, layers and events; an unknown wrap mode reads as the default.
TEST_F(AnimationTest, ClipsComeFromTheTemplate) {
  auto tpl = engine::Template::Parse(R"({"name": "hero_01_skin", "components": [
      {"type": "Animation", "playAutomatically": true, "clip": "idle", "clips": [
        {"name": "idle", "length": 1.0, "frameRate": 24, "wrapMode": 2},
        {"name": "attack_01", "length": 0.5, "frameRate": -3, "wrapMode": 3, "layer": 1,
         "events": [{"time": 0.3, "functionName": "OnHit", "intParameter": 7}]}]}]})");
  ASSERT_TRUE(tpl);
  GameObject* go = engine::Object::Instantiate(*tpl);
  auto* a = go->GetComponent<Animation>();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetClipCount(), 2);
  EXPECT_TRUE(a->IsPlaying("idle"));
  auto* attack = a->GetState("attack_01");
  ASSERT_TRUE(attack);
  EXPECT_FLOAT_EQ(attack->clip->frameRate, 30.0f);
  EXPECT_EQ(attack->clip->wrapMode, WrapMode::Default);
  EXPECT_EQ(attack->layer, 1);
  EXPECT_FLOAT_EQ(a->GetState("idle")->clip->frameRate, 24.0f);
  ASSERT_EQ(attack->clip->events.size(), 1u);
  EXPECT_EQ(attack->clip->events[0].intParameter, 7);
  ASSERT_TRUE(a->Play("attack_01"));
  EXPECT_TRUE(a->IsPlaying("idle"));  // another layer
}

// A wrap mode past an int (a typo in a bundle) is an unknown mode, the
// default, not wrapped round into a known one (2^32 + 2 is not Loop).
TEST_F(AnimationTest, AWrapModePastAnIntReadsAsTheDefault) {
  for (const char* mode : {"4294967298", "-4294967294", "18446744073709551615"}) {
    SCOPED_TRACE(mode);
    auto tpl = engine::Template::Parse(std::string(R"({"name": "hero_01_skin", "components": [
        {"type": "Animation", "wrapMode": )") + mode + R"(, "clips": [
          {"name": "idle", "length": 1.0, "wrapMode": )" + mode + "}]}]}");
    ASSERT_TRUE(tpl);
    GameObject* go = engine::Object::Instantiate(*tpl);
    auto* a = go->GetComponent<Animation>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->wrapMode, WrapMode::Default);
    ASSERT_TRUE(a->GetState("idle"));
    EXPECT_EQ(a->GetState("idle")->clip->wrapMode, WrapMode::Default);
    engine::Object::DestroyImmediate(go);
  }
}

// An Int parameter's default past an int (a typo in a bundle) is not wrapped
// round into another number (2^32 + 10 is not 10) nor, with a point,
// converted out of range: the parameter is declared at 0, as with a default
// of the wrong type, and the warning names it. A point is cut as before.
TEST_F(AnimationTest, AnIntParametersDefaultPastAnIntDeclaresItAtZero) {
  struct Case {
    const char* given;
    int declared;
  };
  const Case cases[] = {{"10", 10},          {"-2147483648", std::numeric_limits<int>::min()}, {"2.5", 2},
                        {"\"ten\"", 0},       {"4294967306", 0},            {"-4294967286", 0},
                        {"1e12", 0},         {"18446744073709551615", 0},  {"-1e300", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    auto tpl = engine::Template::Parse(std::string(R"({"name": "Actor", "components": [
        {"type": "Animator", "defaultState": "Idle", "states": [{"name": "Idle", "length": 1.0}],
         "parameters": [{"name": "hp", "type": "Int", "default": )") + c.given + "}]}]}");
    ASSERT_TRUE(tpl);
    engine::LogCapture log;
    GameObject* go = engine::Object::Instantiate(*tpl);
    auto* an = go->GetComponent<Animator>();
    ASSERT_TRUE(an);
    EXPECT_EQ(an->GetInteger("hp"), c.declared);
    const bool past = c.declared == 0 && std::string(c.given) != "\"ten\"";
    EXPECT_EQ(log.Contains(engine::LogType::Warning, "\"hp\" is past the range of its integer"), past);
    engine::Object::DestroyImmediate(go);
  }
}

// Animator transitions on triggers, bools, floats, ints and exit times, with
// cross-fades; a trigger is used once.
TEST_F(AnimationTest, AnimatorTransitionsFollowTheirConditions) {
  auto tpl = engine::Template::Parse(R"({"name": "Actor", "components": [
      {"type": "Animator", "defaultState": "Idle",
       "states": [{"name": "Idle", "length": 1.0, "loop": true}, {"name": "Run", "length": 0.5, "loop": true},
                  {"name": "Attack", "length": 0.4}, {"name": "Dead", "length": 1.0}],
       "parameters": [{"name": "speed", "type": "Float"}, {"name": "hp", "type": "Int", "default": 10},
                      {"name": "dead", "type": "Bool"}],
       "transitions": [
         {"from": "Run", "to": "Dead", "conditions": [{"parameter": "hp", "mode": 3, "threshold": 1}]},
         {"from": "", "to": "Attack", "trigger": "attack"},
         {"from": "Idle", "to": "Run", "conditions": [{"parameter": "speed", "mode": 2, "threshold": 0.1}], "duration": 0.2},
         {"from": "Run", "to": "Idle", "conditions": [{"parameter": "speed", "mode": 3, "threshold": 0.1}]},
         {"from": "Attack", "to": "Idle", "exitTime": 1.0},
         {"from": "Dead", "to": "Idle", "conditions": [{"parameter": "bogus", "mode": 99}]}]}]})");
  ASSERT_TRUE(tpl);
  auto* an = engine::Object::Instantiate(*tpl)->GetComponent<Animator>();
  ASSERT_TRUE(an);
  EXPECT_EQ(an->GetInteger("hp"), 10);
  struct Frame {
    const char* set;  // what the script does before the frame
    const char* state;
    float normalized;
    bool inTransition;
  };
  const Frame table[] = {
      {"", "Idle", 0.1f, false},
      {"speed=1", "Run", 0.2f, true},
      {"", "Run", 0.4f, false},
      {"attack", "Attack", 0.25f, false},
      {"", "Attack", 0.5f, false},
      {"", "Attack", 0.75f, false},
      {"", "Attack", 1.0f, false},
      {"", "Idle", 0.1f, false},  // exit time reached, the trigger is gone
      {"speed=1", "Run", 0.2f, true},
      {"hp=0", "Dead", 0.1f, false},
      {"", "Dead", 0.2f, false},  // the unknown condition mode was dropped, leaving nothing to take it
  };
  for (const Frame& f : table) {
    const std::string set = f.set;
    if (set == "speed=1") an->SetFloat("speed", 1.0f);
    if (set == "attack") an->SetTrigger("attack");
    if (set == "hp=0") an->SetInteger("hp", 0);
    Step();
    SCOPED_TRACE(std::string(f.state) + " after " + f.set);
    EXPECT_TRUE(an->GetCurrentAnimatorStateInfo().IsName(f.state)) << an->currentStateName();
    EXPECT_NEAR(an->GetCurrentAnimatorStateInfo().normalizedTime, f.normalized, 1e-4f);
    EXPECT_EQ(an->IsInTransition(), f.inTransition);
    if (set == "attack") {
      EXPECT_FALSE(an->IsTriggerSet("attack"));
    }
    if (std::string(f.state) == "Run" && !f.inTransition) an->SetFloat("speed", 0.0f);
  }
}

// An animator given another of its controllers by name runs that
// controller's graph from the call on: its default state, its states and
// transitions, with the parameter values as they were. The graph it left
// is found again under its name; a name no graph answers to, or the name
// already worn, leaves the graph in use.
TEST_F(AnimationTest, AnAnimatorGivenAnotherControllerRunsThatControllersGraph) {
  auto tpl = engine::Template::Parse(R"({"name": "Rig", "components": [
      {"type": "Animator", "controller": "Intro", "defaultState": "Idle",
       "states": [{"name": "Idle", "length": 1.0, "loop": true}, {"name": "Fly", "length": 0.2}],
       "parameters": [{"name": "IsPlay", "type": "Bool"}],
       "transitions": [{"from": "Idle", "to": "Fly", "conditions": [{"parameter": "IsPlay", "mode": 0}]}],
       "controllers": [
         {"name": "Outro", "defaultState": "Rest",
          "states": [{"name": "Rest", "length": 1.0, "loop": true}, {"name": "Land", "length": 0.5}],
          "parameters": [{"name": "height", "type": "Float", "default": 2}],
          "transitions": [{"from": "Rest", "to": "Land", "conditions": [{"parameter": "IsPlay", "mode": 0}]}]},
         {"states": []}]}]})");
  ASSERT_TRUE(tpl);
  auto* an = engine::Object::Instantiate(*tpl)->GetComponent<Animator>();
  ASSERT_TRUE(an);
  EXPECT_EQ(an->runtimeAnimatorController, "Intro");
  EXPECT_TRUE(an->HasController("Outro"));
  EXPECT_FALSE(an->HasController(""));  // an entry without a name is none
  EXPECT_FLOAT_EQ(an->GetFloat("height"), 2.0f);
  EXPECT_EQ(an->currentStateName(), "Idle");
  an->SetBool("IsPlay", true);
  Step();
  EXPECT_EQ(an->currentStateName(), "Fly");

  struct Row {
    const char* give;
    const char* now;    // the state at once
    const char* after;  // the state a frame later
    bool hasFly;
  };
  const Row rows[] = {
      {"Outro", "Rest", "Land", false},
      {"Outro", "Land", "Land", false},    // worn already
      {"Nowhere", "Land", "Land", false},  // no such graph
      {"Intro", "Idle", "Fly", true},      // the first graph again
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.give);
    an->set_runtimeAnimatorController(r.give);
    EXPECT_EQ(an->runtimeAnimatorController, r.give);
    EXPECT_EQ(an->currentStateName(), r.now);
    EXPECT_TRUE(an->GetBool("IsPlay"));
    Step();
    EXPECT_EQ(an->currentStateName(), r.after);
    EXPECT_EQ(an->HasState("Fly"), r.hasFly);
    EXPECT_EQ(an->HasState("Land"), !r.hasFly);
  }
}

// Born, then the special idle queued to start when the born clip completes:
// the queue waits frame by frame, then fades the idle in and stops the rest.
TEST_F(AnimationTest, QueuedCrossFadeWaitsForTheOthersToComplete) {
  Animation* a = Doll({{"Ani_Bear_Born_01", 0.3f}, {"Ani_Bear_SpeIdle_01", 1.0f}, {"Ani_Bear_Wave_01", 1.0f}});
  a->GetState("Ani_Bear_SpeIdle_01")->wrapMode = WrapMode::Loop;
  a->GetState("Ani_Bear_Wave_01")->layer = 1;
  ASSERT_TRUE(a->CrossFade("Ani_Bear_Born_01", 0.0f));
  ASSERT_TRUE(a->CrossFadeQueued("Ani_Bear_SpeIdle_01", 0.2f, Animation::QueueMode::CompleteOthers, Animation::PlayMode::StopAll));
  EXPECT_FALSE(a->CrossFadeQueued("Ani_Bear_Nope_01"));
  EXPECT_EQ(a->queuedCount(), 1);
  struct Frame {
    bool born, idle;
    float idleWeight;
  };
  const Frame table[] = {
      {true, false, 0.0f}, {true, false, 0.0f}, {false, true, 0.0f},  // born ends; the idle starts at weight 0
      {false, true, 0.5f}, {false, true, 1.0f}, {false, true, 1.0f},
  };
  for (const Frame& f : table) {
    Step();
    EXPECT_EQ(a->IsPlaying("Ani_Bear_Born_01"), f.born);
    EXPECT_EQ(a->IsPlaying("Ani_Bear_SpeIdle_01"), f.idle);
    EXPECT_NEAR(a->GetState("Ani_Bear_SpeIdle_01")->weight, f.idleWeight, 1e-4f);
  }
  EXPECT_EQ(a->queuedCount(), 0);
  // PlayNow does not wait; Stop drops what is queued; a removed clip leaves the queue.
  ASSERT_TRUE(a->PlayQueued("Ani_Bear_Wave_01", Animation::QueueMode::PlayNow));
  EXPECT_TRUE(a->IsPlaying("Ani_Bear_Wave_01"));
  ASSERT_TRUE(a->PlayQueued("Ani_Bear_Born_01"));
  a->RemoveClip("Ani_Bear_Born_01");
  EXPECT_EQ(a->queuedCount(), 0);
  ASSERT_TRUE(a->PlayQueued("Ani_Bear_Wave_01"));
  a->Stop();
  EXPECT_EQ(a->queuedCount(), 0);
  Step();
  EXPECT_FALSE(a->isPlaying());
}

// Posing from a clip wraps the time into the clip and never loops forever,
// also for a clip of length 0 or a time that is not a number.
TEST_F(AnimationTest, SamplingWrapsTheTimeIntoTheClip) {
  struct Row {
    float time, length;
    WrapMode mode;
    float posed;
  };
  const Row rows[] = {
      {2.5f, 1.0f, WrapMode::Loop, 0.5f},         {-0.25f, 1.0f, WrapMode::Loop, 0.75f},
      {1.25f, 1.0f, WrapMode::PingPong, 0.75f},   {2.5f, 1.0f, WrapMode::ClampForever, 1.0f},
      {-1.0f, 1.0f, WrapMode::Once, 0.0f},        {1e30f, 0.0f, WrapMode::Loop, 0.0f},
      {5.0f, -1.0f, WrapMode::Loop, 0.0f},        {std::nanf(""), 1.0f, WrapMode::Loop, 0.0f},
      {INFINITY, 1.0f, WrapMode::PingPong, 0.0f}, {0.4f, 1.0f, WrapMode::Default, 0.4f},
  };
  for (const Row& r : rows) {
    AnimationClip clip("Ani_Bear_Idle_01", r.length);
    clip.wrapMode = r.mode;
    EXPECT_FLOAT_EQ(clip.SampleAnimation(nullptr, r.time), r.posed) << r.time << " in " << r.length;
  }
}

// A clip with curves for the object itself and a child: positions linear,
// rotations spherical between keys, the end keys held outside, sampled at
// keys and between them.
TEST_F(AnimationTest, CurvesPoseTheNodesAtKeysAndBetween) {
  AnimationClip clip("Cam", 2.0f);
  clip.AddPositionKey("", 0.0f, {0, 0, 0});
  clip.AddPositionKey("", 2.0f, {4, 2, -8});
  clip.AddPositionKey("", 1.0f, {2, 0, 0});  // put between the others
  clip.AddRotationKey("", 0.0f, engine::Euler(0, 0, 0));
  clip.AddRotationKey("", 2.0f, engine::Euler(0, 90, 0));
  clip.AddPositionKey("Arm/Hand", 0.5f, {1, 1, 1});
  clip.AddPositionKey("Missing", 0.0f, {9, 9, 9});
  ASSERT_EQ(clip.curves.size(), 3u);
  GameObject* go = GameObject::Create("Rig");
  GameObject* arm = GameObject::Create("Arm");
  arm->transform()->SetParent(go->transform(), false);
  GameObject* hand = GameObject::Create("Hand");
  hand->transform()->SetParent(arm->transform(), false);
  struct Row {
    float time;
    engine::Vector3 pos;
    float yaw;
  };
  const Row rows[] = {{-1.0f, {0, 0, 0}, 0.0f}, {0.0f, {0, 0, 0}, 0.0f},  {0.5f, {1, 0, 0}, 22.5f},
                      {1.0f, {2, 0, 0}, 45.0f}, {1.5f, {3, 1, -4}, 67.5f}, {2.0f, {4, 2, -8}, 90.0f},
                      {3.0f, {4, 2, -8}, 90.0f}};
  for (const Row& r : rows) {
    clip.Pose(go, r.time);
    const engine::Transform* t = go->transform();
    EXPECT_NEAR(glm::length(t->localPosition() - r.pos), 0.0f, 1e-5f) << r.time;
    EXPECT_TRUE(engine::Approximately(t->localRotation(), engine::Euler(0, r.yaw, 0))) << r.time;
    EXPECT_NEAR(glm::length(hand->transform()->localPosition() - engine::Vector3(1, 1, 1)), 0.0f, 1e-6f);
  }
  // Half way by weight from where it stands.
  go->transform()->SetLocalPosition({0, 0, 0});
  clip.Pose(go, 1.0f, 0.5f);
  EXPECT_NEAR(go->transform()->localPosition().x, 1.0f, 1e-6f);
  // Sampling wraps the time by the clip's mode first (the default loops).
  EXPECT_FLOAT_EQ(clip.SampleAnimation(go, 2.5f), 0.5f);
  EXPECT_NEAR(go->transform()->localPosition().x, 1.0f, 1e-6f);
}

// A playing clip poses its nodes every frame as its time advances; a
// paused one holds; a Once clip leaves them at its last frame.
TEST_F(AnimationTest, APlayingClipMovesItsNodesOnTheFrameClock) {
  auto clip = std::make_shared<AnimationClip>("Move", 1.0f);
  clip->wrapMode = WrapMode::Once;
  clip->AddPositionKey("", 0.0f, {0, 0, 0});
  clip->AddPositionKey("", 1.0f, {10, 0, 0});
  Animation* a = Doll({});
  a->AddClip(clip, "Move");
  ASSERT_TRUE(a->Play("Move"));
  const engine::Transform* t = a->transform();
  Step();
  EXPECT_NEAR(t->localPosition().x, 1.0f, 1e-5f);
  Step();
  Step();
  EXPECT_NEAR(t->localPosition().x, 3.0f, 1e-5f);
  a->GetState("Move")->speed = 0.0f;
  Step();
  EXPECT_NEAR(t->localPosition().x, 3.0f, 1e-5f);
  a->GetState("Move")->speed = 1.0f;
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_FALSE(a->IsPlaying("Move"));
  EXPECT_NEAR(t->localPosition().x, 10.0f, 1e-5f);
  // Sample poses the playing states where they stand.
  ASSERT_TRUE(a->Play("Move"));
  a->GetState("Move")->time = 0.25f;
  a->Sample();
  EXPECT_NEAR(t->localPosition().x, 2.5f, 1e-5f);
}

// Curves as data: Euler or quaternion rotation keys, through a template and
// back; malformed curves are refused with the key named.
TEST_F(AnimationTest, CurvesComeFromDataAndGoBack) {
  auto clip = engine::ClipFromJson(nlohmann::json::parse(R"({"name": "CameraAnim", "length": 1, "wrapMode": 1,
      "curves": [{"path": "", "position": [{"time": 0, "value": [0, 5, -10]}, {"time": 1, "value": [2, 5, -6]}],
                  "rotation": [{"time": 0, "value": [30, 0, 0]}, {"time": 1, "value": [0, 0.7071068, 0, 0.7071068]}]}]})"));
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->curves.size(), 1u);
  EXPECT_EQ(clip->wrapMode, WrapMode::Once);
  const engine::TransformCurve& c = clip->curves[0];
  EXPECT_TRUE(engine::Approximately(c.RotationAt(0.0f), engine::Euler(30, 0, 0)));
  EXPECT_TRUE(engine::Approximately(c.RotationAt(1.0f), engine::Euler(0, 90, 0)));
  EXPECT_NEAR(c.PositionAt(0.5f).x, 1.0f, 1e-6f);
  auto again = engine::ClipFromJson(engine::ClipToJson(*clip));
  ASSERT_TRUE(again);
  ASSERT_EQ(again->curves.size(), 1u);
  EXPECT_EQ(again->curves[0].position.size(), 2u);
  EXPECT_TRUE(engine::Approximately(again->curves[0].RotationAt(1.0f), engine::Euler(0, 90, 0)));
  EXPECT_EQ(engine::ClipFromJson(nlohmann::json::parse(R"({"length": 1})")), nullptr);
  for (const char* bad : {R"({"name": "a", "curves": {}})", R"({"name": "a", "curves": [{"position": [{"value": [1, 2, 3]}]}]})",
                          R"({"name": "a", "curves": [{"position": [{"time": 0, "value": [1, 2]}]}]})",
                          R"({"name": "a", "curves": [{"rotation": [{"time": 0, "value": [0, 0, 0, 0]}]}]})",
                          R"({"name": "a", "curves": [{"path": 3}]})"}) {
    EXPECT_THROW(engine::ClipFromJson(nlohmann::json::parse(bad)), std::invalid_argument) << bad;
  }
  // Through a template: the clip plays on the instance and moves it.
  auto tpl = engine::Template::Parse(R"({"name": "Cam", "components": [{"type": "Animation", "clip": "Pan",
      "clips": [{"name": "Pan", "length": 1, "curves": [{"position": [{"time": 0, "value": [0, 0, 0]},
                                                                        {"time": 1, "value": [0, 0, 5]}]}]}]}]})");
  ASSERT_TRUE(tpl);
  GameObject* go = engine::Object::Instantiate(*tpl);
  Step();
  EXPECT_NEAR(go->transform()->localPosition().z, 0.5f, 1e-5f);
}

// A clip that goes out and back on a model left on screen for hours keeps
// its pace: the template's clip (one second out along x, then back) is run
// through long stretches of whole out-and-back passes, then half a second of
// frames at 60 and at 120 frames a second moves the model out by half a
// unit, frame by frame, as it did at the start.
TEST_F(AnimationTest, AnOutAndBackClipKeepsItsPaceAfterHoursOnScreen) {
  auto tpl = engine::Template::Parse(R"({"name": "Buoy", "components": [{"type": "Animation", "clip": "Bob",
      "clips": [{"name": "Bob", "length": 1, "wrapMode": 4, "curves": [{"position": [
          {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 0, 0]}]}]}]}]})");
  ASSERT_TRUE(tpl);
  struct Row {
    float hours;
    int fps;
  };
  const Row rows[] = {{0.0f, 60}, {6.0f, 60}, {30.0f, 60}, {80.0f, 60}, {160.0f, 60}, {0.0f, 120}, {40.0f, 120}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.hours) + " h at " + std::to_string(r.fps) + " fps");
    engine::ResetWorld();
    GameObject* go = engine::Object::Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    Animation* a = go->GetComponent<Animation>();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->IsPlaying("Bob"));
    // Each stretch is four whole passes out and back: the clip ends each one
    // where it began.
    const int stretches = static_cast<int>(r.hours * 3600.0f / 8.0f);
    for (int i = 0; i < stretches; ++i) Step(8.0f);
    ASSERT_TRUE(a->IsPlaying("Bob"));
    const float dt = 1.0f / static_cast<float>(r.fps);
    for (int i = 1; i <= r.fps / 2; ++i) {
      Step(dt);
      EXPECT_NEAR(go->transform()->localPosition().x, static_cast<float>(i) * dt, 1e-3f) << "frame " << i;
    }
    // The way back comes down by the same steps.
    for (int i = 1; i <= r.fps; ++i) Step(dt);
    EXPECT_NEAR(go->transform()->localPosition().x, 0.5f, 1e-3f);
  }
  // A time put far past the clip (a whole number of passes: every float that
  // large is an even count of seconds) plays on from there.
  GameObject* go = engine::Object::Instantiate(*tpl);
  Animation* a = go->GetComponent<Animation>();
  a->GetState("Bob")->time = 1e30f;
  Step(0.25f);
  EXPECT_NEAR(go->transform()->localPosition().x, 0.25f, 1e-4f);
  Step(0.25f);
  EXPECT_NEAR(go->transform()->localPosition().x, 0.5f, 1e-4f);
}

// A script that gives an animator a speed of no number for a frame (a
// duration over a length of 0, say), or plays a state from a start of no
// number, holds the state where it stands, as a speed of 0 would: the door's
// opening goes on from there afterwards and moves to its resting state only
// once it has run its whole length, not in the very next frame.
TEST_F(AnimationTest, AnAnimatorGivenNoNumberHoldsItsStateAndGoesOn) {
  auto tpl = engine::Template::Parse(R"({"name": "HomeDoor", "components": [
      {"type": "Animator", "defaultState": "Open",
       "states": [{"name": "Open", "length": 1.0}, {"name": "Opened", "length": 1.0, "loop": true}],
       "transitions": [{"from": "Open", "to": "Opened", "exitTime": 1.0, "duration": 0.2}]}]})");
  ASSERT_TRUE(tpl);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* what;
    int framesBefore;  // frames at speed 1 before the slip
    float heldAt;      // the normalised time through the slip's frame
  };
  const Row rows[] = {{"speed", 3, 0.3f}, {"speed", 0, 0.0f}, {"start", 0, 0.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.what) + " after " + std::to_string(r.framesBefore) + " frames");
    engine::ResetWorld();
    auto* an = engine::Object::Instantiate(*tpl)->GetComponent<Animator>();
    ASSERT_TRUE(an);
    for (int i = 0; i < r.framesBefore; ++i) Step();
    if (std::string(r.what) == "speed") {
      an->speed = nan;
      Step();
      an->speed = 1.0f;
    } else {
      an->Play("Open", 0, nan);
    }
    EXPECT_TRUE(an->GetCurrentAnimatorStateInfo().IsName("Open")) << an->currentStateName();
    EXPECT_NEAR(an->GetCurrentAnimatorStateInfo().normalizedTime, r.heldAt, 1e-4f);
    // The rest of the opening, a frame at a time; then the resting state.
    const int left = static_cast<int>(std::lround((1.0f - r.heldAt) / kFrame));
    for (int i = 1; i <= left; ++i) {
      Step();
      EXPECT_TRUE(an->GetCurrentAnimatorStateInfo().IsName("Open")) << "frame " << i << ": " << an->currentStateName();
      EXPECT_NEAR(an->GetCurrentAnimatorStateInfo().normalizedTime, r.heldAt + static_cast<float>(i) * kFrame, 1e-4f);
    }
    Step();
    EXPECT_TRUE(an->GetCurrentAnimatorStateInfo().IsName("Opened")) << an->currentStateName();
    EXPECT_TRUE(an->IsInTransition());
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_FALSE(an->IsInTransition());
    EXPECT_NEAR(an->GetCurrentAnimatorStateInfo().normalizedTime, 0.4f, 1e-4f);
  }
}

}  // namespace
