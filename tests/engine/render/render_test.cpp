#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/animation/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/render/evolution_material.h"
#include "engine/render/renderer.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace {

using engine::GameObject;

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  static void Step(float dt) { engine::Engine::Get().Step(dt); }
  // A system that has not played (the one added here played on awake).
  static engine::ParticleSystem* StoppedParticles() {
    auto* ps = GameObject::Create("Fx")->AddComponent<engine::ParticleSystem>();
    ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    return ps;
  }
};

TEST_F(RenderTest, PerObjectMaterialIsClonedOnFirstAccess) {
  auto shared = std::make_shared<engine::Material>("Hologram", "ZQ/Hologram");
  shared->SetFloat("_Alpha", 0.5f);
  shared->SetColor("_Color", {1, 0, 0, 1});
  auto* r1 = GameObject::Create("A")->AddComponent<engine::MeshRenderer>();
  auto* r2 = GameObject::Create("B")->AddComponent<engine::SkinnedMeshRenderer>();
  r1->set_sharedMaterial(shared);
  r2->set_sharedMaterial(shared);

  auto own = r1->material();
  EXPECT_NE(own, shared);
  EXPECT_EQ(r1->material(), own);        // cloned once
  EXPECT_EQ(r1->sharedMaterial(), own);  // the renderer now uses its instance
  EXPECT_EQ(own->name(), "Hologram (Instance)");
  EXPECT_EQ(own->shaderName(), "ZQ/Hologram");
  EXPECT_FLOAT_EQ(own->GetFloat("_Alpha"), 0.5f);  // starts as a copy
  own->SetFloat("_Alpha", 0.9f);
  own->SetVector("_Offset", {1, 2, 3, 4});
  EXPECT_FLOAT_EQ(shared->GetFloat("_Alpha"), 0.5f);
  EXPECT_FALSE(shared->HasProperty("_Offset"));
  EXPECT_EQ(r2->sharedMaterial(), shared);
  EXPECT_FLOAT_EQ(r2->sharedMaterial()->GetFloat("_Alpha"), 0.5f);
  EXPECT_EQ(own->GetVector("_Offset"), engine::Vector4(1, 2, 3, 4));
  EXPECT_EQ(own->GetColor("_Color"), engine::Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(own->GetFloat("_Missing"), 0.0f);

  // A clone of the object gets its own copy of the instance, not the same one.
  GameObject* copy = engine::Object::Instantiate(r1->gameObject());
  auto* rc = copy->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(rc);
  EXPECT_NE(rc->sharedMaterial(), own);
  rc->material()->SetFloat("_Alpha", 0.1f);
  EXPECT_FLOAT_EQ(own->GetFloat("_Alpha"), 0.9f);
  // A renderer without any material gets a fresh one on access.
  auto* bare = GameObject::Create("C")->AddComponent<engine::MeshRenderer>();
  ASSERT_TRUE(bare->material());
}

TEST_F(RenderTest, ParticlesAdvanceWithScaledTimeAndStop) {
  auto* ps = GameObject::Create("Fx")->AddComponent<engine::ParticleSystem>();
  ps->duration = 1.0f;
  ps->loop = false;
  ps->startLifetime = 0.5f;
  EXPECT_TRUE(ps->isPlaying());  // play on awake
  Step(0.25f);
  EXPECT_FLOAT_EQ(ps->time(), 0.25f);
  engine::Time::SetTimeScale(0.5f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(ps->time(), 0.5f);
  engine::Time::SetTimeScale(0.0f);
  Step(1.0f);
  EXPECT_FLOAT_EQ(ps->time(), 0.5f);  // frozen with the game
  engine::Time::SetTimeScale(1.0f);
  Step(0.6f);  // past the duration: emission ends, particles live on
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  Step(0.6f);  // past their lifetime
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());

  // Unscaled systems ignore the time scale; a looping one wraps its time.
  auto* ui = GameObject::Create("UiFx")->AddComponent<engine::ParticleSystem>();
  ui->useUnscaledTime = true;
  ui->duration = 1.0f;
  engine::Time::SetTimeScale(0.0f);
  Step(0.75f);
  Step(0.5f);
  EXPECT_NEAR(ui->time(), 0.25f, 1e-5f);
  EXPECT_TRUE(ui->isPlaying());
  ui->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_TRUE(ui->isStopped());
}

struct EventLog : engine::Behaviour, engine::IAnimationEventReceiver {
  std::vector<std::string> names;
  void OnAnimationEvent(const engine::AnimationEvent& e) override { names.push_back(e.functionName); }
};

TEST_F(RenderTest, AnimationClipsAdvanceWrapAndFireEvents) {
  GameObject* go = GameObject::Create("Doll");
  auto* log = go->AddComponent<EventLog>();
  auto* anim = go->AddComponent<engine::Animation>();
  auto attack = std::make_shared<engine::AnimationClip>("attack", 1.0f);
  attack->AddEvent({0.5f, "Hit", "", 0, 0});
  attack->AddEvent({0.9f, "End", "", 0, 0});
  anim->AddClip(attack, "attack");
  auto idle = std::make_shared<engine::AnimationClip>("idle", 2.0f);
  idle->wrapMode = engine::WrapMode::Loop;
  idle->AddEvent({1.0f, "Step", "", 0, 0});
  anim->AddClip(idle, "idle");

  ASSERT_TRUE(anim->Play("attack"));
  EXPECT_FALSE(anim->Play("nope"));
  Step(0.4f);
  EXPECT_TRUE(anim->IsPlaying("attack"));
  EXPECT_FLOAT_EQ((*anim)["attack"]->time, 0.4f);
  EXPECT_TRUE(log->names.empty());
  engine::Time::SetTimeScale(0.5f);
  Step(0.4f);  // 0.2 of clip time: crosses 0.5
  EXPECT_EQ(log->names, std::vector<std::string>{"Hit"});
  EXPECT_NEAR((*anim)["attack"]->normalizedTime(), 0.6f, 1e-5f);
  engine::Time::SetTimeScale(1.0f);
  (*anim)["attack"]->speed = 2.0f;
  Step(0.5f);  // to the end: fires End, stops and rewinds (Once)
  EXPECT_EQ(log->names, (std::vector<std::string>{"Hit", "End"}));
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_FLOAT_EQ((*anim)["attack"]->time, 0.0f);

  log->names.clear();
  std::vector<std::string> viaEvent;
  anim->onAnimationEvent.AddListener([&](const engine::AnimationEvent& e) { viaEvent.push_back(e.functionName); });
  anim->Play("idle");
  Step(1.5f);
  Step(2.0f);  // wraps once: 3.5 -> 1.5 into the second pass, Step fired on both passes
  EXPECT_TRUE(anim->IsPlaying("idle"));
  EXPECT_NEAR((*anim)["idle"]->time, 1.5f, 1e-5f);
  EXPECT_EQ(log->names, (std::vector<std::string>{"Step", "Step"}));
  EXPECT_EQ(viaEvent, log->names);
  // A listener that destroys the object mid-event is survived.
  anim->onAnimationEvent.AddListener([&](const engine::AnimationEvent&) { engine::Object::DestroyImmediate(go); });
  Step(1.0f);
  Step(0.1f);
}

TEST_F(RenderTest, AnimatorAndAudioState) {
  GameObject* go = GameObject::Create("Actor");
  auto* animator = go->AddComponent<engine::Animator>();
  animator->AddState("Idle", 1.0f, true);
  animator->AddState("Skill", 2.0f);
  animator->AddTriggerTransition("Idle", "cast", "Skill");
  animator->Play("Idle");
  animator->SetFloat("Speed", 1.5f);
  animator->SetBool("Run", true);
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 1.5f);
  EXPECT_TRUE(animator->GetBool("Run"));
  Step(0.5f);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-5f);
  animator->SetTrigger("cast");
  Step(0.5f);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Skill"));
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.25f, 1e-5f);
  EXPECT_FALSE(animator->IsTriggerSet("cast"));

  auto* audio = go->AddComponent<engine::AudioSource>();
  audio->clip = std::make_shared<engine::AudioClip>("bgm_town", 2.0f);
  audio->Play();
  engine::Time::SetTimeScale(0.0f);  // sound plays on in a paused game
  Step(0.5f);
  EXPECT_FLOAT_EQ(audio->time(), 0.5f);
  audio->PlayOneShot(std::make_shared<engine::AudioClip>("se_click", 0.2f));
  EXPECT_EQ(audio->oneShotsPlaying(), 1);
  Step(0.5f);
  EXPECT_EQ(audio->oneShotsPlaying(), 0);
  Step(1.5f);  // past the end without loop
  EXPECT_FALSE(audio->isPlaying());
  audio->loop = true;
  audio->Play();
  Step(2.5f);
  EXPECT_TRUE(audio->isPlaying());
  EXPECT_NEAR(audio->time(), 0.5f, 1e-5f);
}

TEST_F(RenderTest, TemplatesCarryRendererAndStateHolders) {
  auto tpl = engine::Template::Parse(R"({"name": "Fx", "components": [
      {"type": "MeshRenderer", "sortingLayerName": "Effect", "sortingOrder": 3, "material": "glow", "shader": "FX/Add"},
      {"type": "ParticleSystem", "duration": 2, "loop": false, "playOnAwake": false},
      {"type": "Animation", "clips": [{"name": "show", "length": 0.5, "events": [{"time": 0.25, "functionName": "Mid"}]}],
       "clip": "show", "playAutomatically": false}]})");
  ASSERT_TRUE(tpl);
  GameObject* go = engine::Object::Instantiate(*tpl);
  auto* r = go->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->sortingLayerName, "Effect");
  EXPECT_EQ(r->sortingOrder, 3);
  ASSERT_TRUE(r->sharedMaterial());
  EXPECT_EQ(r->sharedMaterial()->shaderName(), "FX/Add");
  auto* ps = go->GetComponent<engine::ParticleSystem>();
  ASSERT_TRUE(ps);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FLOAT_EQ(ps->duration, 2.0f);
  auto* anim = go->GetComponent<engine::Animation>();
  ASSERT_TRUE(anim && anim->clip());
  EXPECT_FLOAT_EQ(anim->clip()->length, 0.5f);
  ASSERT_EQ(anim->clip()->events.size(), 1u);
  EXPECT_FALSE(anim->isPlaying());
}

// Steps of 1/8 s with 8 particles a second: one birth a step, at the step's end.
TEST_F(RenderTest, ParticlesAreBornLiveTheirLifetimeAndDieInOrder) {
  engine::ParticleSystem* ps = StoppedParticles();
  ps->duration = 1.0f;
  ps->loop = false;
  ps->startLifetime = 0.5f;
  ps->emissionRate = 8.0f;
  EXPECT_FALSE(ps->IsAlive());
  ps->Play();
  struct Row {
    float step;
    int count;
    bool emitting, alive;
  };
  // Four steps fill the lifetime; the eighth ends the cycle (its part of
  // the step still emits); then the last ones age out, oldest first.
  const Row rows[] = {{0.125f, 1, true, true},   {0.125f, 2, true, true},  {0.25f, 4, true, true},
                      {0.25f, 4, true, true},    {0.25f, 4, false, true},  {0.25f, 2, false, true},
                      {0.25f, 0, false, false}};
  int i = 0;
  for (const Row& r : rows) {
    if (r.step == 0.25f) {
      Step(0.125f);
      Step(0.125f);
    } else {
      Step(r.step);
    }
    EXPECT_EQ(ps->particleCount(), r.count) << "row " << i;
    EXPECT_EQ(ps->isEmitting(), r.emitting) << "row " << i;
    EXPECT_EQ(ps->IsAlive(), r.alive) << "row " << i;
    ++i;
  }
  EXPECT_TRUE(ps->isStopped());
}

// A looping system of the defaults (as a scene's fountain has it: ten a
// second, each living five seconds) left playing for hours, at the frame
// rates phones run at: every frame ages its particles by the frame's own
// length, so a particle lives its five seconds and the fountain keeps its
// fifty, however long the scene has been open.
TEST_F(RenderTest, ParticlesOfASystemPlayingForHoursLiveTheirLifetime) {
  struct Row {
    float hours;
    int fps;
  };
  const Row rows[] = {{0.0f, 60}, {1.0f, 60}, {10.0f, 60}, {20.0f, 90},
                      {30.0f, 120}, {40.0f, 120}, {47.0f, 60}, {47.0f, 30}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.hours) + " h at " + std::to_string(r.fps) + " fps");
    engine::ResetWorld();
    auto tpl = engine::Template::Parse(R"({"name": "Fountain", "components": [{"type": "ParticleSystem"}]})");
    ASSERT_TRUE(tpl);
    GameObject* go = engine::Object::Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    engine::ParticleSystem* ps = go->GetComponent<engine::ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    // A spark of a system of its own that emits nothing by itself.
    auto spark = engine::Template::Parse(R"({"name": "Spark", "components": [{"type": "ParticleSystem",
        "emissionRate": 0, "startLifetime": 2}]})");
    ASSERT_TRUE(spark);
    engine::ParticleSystem* one = engine::Object::Instantiate(*spark)->GetComponent<engine::ParticleSystem>();
    ASSERT_NE(one, nullptr);
    Step(1.0f / 60.0f);
    for (int stretch = 0; stretch < static_cast<int>(r.hours * 6.0f); ++stretch) Step(600.0f);
    const float dt = 1.0f / static_cast<float>(r.fps);
    for (int i = 0; i < 6 * r.fps; ++i) Step(dt);
    for (int i = 0; i < r.fps; ++i) {
      Step(dt);
      EXPECT_NEAR(ps->particleCount(), 50, 1) << "frame " << i;
      ASSERT_GT(ps->particleCount(), 0);
      EXPECT_LT(ps->GetParticle(0).age, 5.0f);
      EXPECT_GE(ps->GetParticle(0).age, 4.9f - dt - 1e-3f);  // one is born every tenth of a second
    }
    one->Emit(1);
    ASSERT_EQ(one->particleCount(), 1);
    const int frames = static_cast<int>(std::lround(2.0f / dt));
    for (int i = 1; i < frames; ++i) {
      const float before = one->GetParticle(0).age;
      Step(dt);
      ASSERT_EQ(one->particleCount(), 1) << "frame " << i;
      EXPECT_NEAR(one->GetParticle(0).age - before, dt, 1e-4f) << "frame " << i;
    }
    // Gone within a frame of its lifetime.
    Step(dt);
    Step(dt);
    EXPECT_EQ(one->particleCount(), 0) << "a spark outlived its lifetime";
  }
}

TEST_F(RenderTest, EmitStopClearAndSpeedOfParticles) {
  engine::ParticleSystem* ps = StoppedParticles();
  ps->startLifetime = 0.5f;
  ps->emissionRate = 8.0f;
  ps->maxParticles = 3;
  // A burst on a stopped system plays out without emitting; the maximum caps it.
  ps->Emit(5);
  EXPECT_EQ(ps->particleCount(), 3);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  ps->Emit(1);
  EXPECT_EQ(ps->particleCount(), 3);
  Step(0.25f);
  EXPECT_EQ(ps->particleCount(), 3);
  Step(0.25f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());

  // Speed 0 holds the cycle and every particle; speed 2 runs twice as fast.
  ps->maxParticles = 100;
  ps->Play();
  Step(0.25f);
  Step(0.125f);
  ASSERT_EQ(ps->particleCount(), 3);
  ps->simulationSpeed = 0.0f;
  for (int k = 0; k < 10; ++k) Step(0.125f);
  EXPECT_EQ(ps->particleCount(), 3);
  EXPECT_FLOAT_EQ(ps->time(), 0.375f);
  ps->simulationSpeed = 2.0f;
  Step(0.125f);
  EXPECT_FLOAT_EQ(ps->time(), 0.625f);
  EXPECT_EQ(ps->particleCount(), 5);  // two more births, none yet half a second old on its own clock
  ps->simulationSpeed = 1.0f;

  // Stop lets the live ones age out; Clear drops them at once.
  ps->Stop();
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->IsAlive());
  Step(0.25f);
  EXPECT_TRUE(ps->IsAlive());
  Step(0.25f);
  EXPECT_FALSE(ps->IsAlive());
  ps->Play();
  Step(0.25f);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isEmitting());  // clearing leaves the emission on
  ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_TRUE(ps->isStopped());
  // A paused system holds; Play resumes it where it was.
  ps->Play();
  Step(0.25f);
  ps->Pause();
  Step(1.0f);
  EXPECT_FLOAT_EQ(ps->time(), 0.25f);
  EXPECT_EQ(ps->particleCount(), 2);
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FLOAT_EQ(ps->time(), 0.25f);
}

// Counts a template gives past what a system can hold: the births stop at
// the room there is, the ring is made within the limit, and nothing else
// of the system changes.
TEST_F(RenderTest, ParticleCountsOfATemplatePastTheRoomFillItAndNoMore) {
  struct Row {
    const char* fields;
    int count;  // after one step of 0.1 s
  };
  const Row rows[] = {
      {R"("maxParticles": 50, "emissionRate": 1e12)", 50},
      {R"("maxParticles": 50, "emissionRate": 1e38)", 50},
      {R"("maxParticles": 50, "emissionRate": 0, "bursts": [[0, 1e10]])", 50},
      {R"("maxParticles": 50, "emissionRate": 0, "bursts": [[0, 3e9], [0, 7]])", 50},
      {R"("maxParticles": 2147483647, "emissionRate": 10)", 1},
      {R"("maxParticles": 2147483647, "emissionRate": 0, "bursts": [[0, 1e10]])", 100000},
      {R"("maxParticles": -5, "emissionRate": 1e12)", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fields);
    engine::ResetWorld();
    auto tpl = engine::Template::Parse(std::string(R"({"name": "Fx", "components": [{"type": "ParticleSystem", )") +
                                       R"("duration": 1, "startLifetime": 5, )" + r.fields + "}]}");
    ASSERT_TRUE(tpl);
    GameObject* go = engine::Object::Instantiate(*tpl);
    auto* ps = go->GetComponent<engine::ParticleSystem>();
    ASSERT_TRUE(ps);
    ASSERT_NO_THROW(Step(0.1f));
    EXPECT_EQ(ps->particleCount(), r.count);
    // The emission goes on after a full ring (what it owes is not kept).
    ASSERT_NO_THROW(Step(0.1f));
    EXPECT_EQ(ps->particleCount(), r.count == 1 ? 2 : r.count);
    EXPECT_EQ(ps->isEmitting(), true);
  }
}

TEST_F(RenderTest, TrailsRecordTheirObjectsWayAndAgeOut) {
  GameObject* go = GameObject::Create("Arrow");
  auto* trail = go->AddComponent<engine::TrailRenderer>();
  trail->time = 1.0f;
  trail->minVertexDistance = 0.5f;
  auto xs = [&] {
    std::vector<float> out;
    for (int i = 0; i < trail->positionCount(); ++i) out.push_back(trail->GetPosition(i).x);
    return out;
  };
  // One unit a quarter second; a point each step, each dropped a second old.
  for (int x = 0; x <= 4; ++x) {
    go->transform()->SetPosition({static_cast<float>(x), 0, 0});
    Step(0.25f);
  }
  EXPECT_EQ(xs(), (std::vector<float>{1, 2, 3, 4}));
  // Closer than minVertexDistance: no point; aging goes on.
  go->transform()->SetPosition({4.25f, 0, 0});
  Step(0.25f);
  EXPECT_EQ(xs(), (std::vector<float>{2, 3, 4}));
  // A long time keeps every point, also when the game's time runs on.
  trail->time = 1000000.0f;
  for (int k = 0; k < 20; ++k) Step(0.25f);
  EXPECT_EQ(trail->positionCount(), 3);
  trail->time = 1.0f;
  Step(0.25f);
  EXPECT_EQ(xs(), (std::vector<float>{4.25f}));  // the old ones gone, a new one where it stands
  // Not emitting: nothing recorded. Hidden: nothing recorded, nothing aged.
  trail->emitting = false;
  go->transform()->SetPosition({8, 0, 0});
  Step(0.5f);
  Step(0.5f);
  EXPECT_EQ(trail->positionCount(), 0);
  trail->emitting = true;
  Step(0.25f);
  EXPECT_EQ(xs(), (std::vector<float>{8}));
  go->SetActive(false);
  go->transform()->SetPosition({9, 0, 0});
  for (int k = 0; k < 10; ++k) Step(0.25f);
  go->SetActive(true);
  EXPECT_EQ(xs(), (std::vector<float>{8}));
  trail->Clear();
  EXPECT_EQ(trail->positionCount(), 0);
  EXPECT_EQ(trail->GetPosition(0), engine::Vector3(0.0f));
  // Frozen game time ages nothing.
  Step(0.25f);
  engine::Time::SetTimeScale(0.0f);
  for (int k = 0; k < 10; ++k) Step(0.25f);
  engine::Time::SetTimeScale(1.0f);
  EXPECT_EQ(xs(), (std::vector<float>{9}));
}

// A trail behind an object that has been in the scene for hours (a
// weapon's swing, a pet's tail) keeps its length at the frame rates phones
// run at: every frame ages its points by the frame's own length, so a point
// lives the trail's time whatever the hour.
TEST_F(RenderTest, ATrailShownForHoursKeepsItsLength) {
  struct Row {
    float hours;
    int fps;
  };
  const Row rows[] = {{0.0f, 60}, {1.0f, 60}, {10.0f, 60}, {20.0f, 90}, {30.0f, 120}, {40.0f, 120}, {47.0f, 60}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.hours) + " h at " + std::to_string(r.fps) + " fps");
    engine::ResetWorld();
    GameObject* go = GameObject::Create("Blade");
    auto* trail = go->AddComponent<engine::TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.0f;
    Step(1.0f / 60.0f);
    for (int stretch = 0; stretch < static_cast<int>(r.hours * 6.0f); ++stretch) Step(600.0f);
    // Six units a second along x, a point each frame.
    const float dt = 1.0f / static_cast<float>(r.fps);
    for (int i = 0; i < 2 * r.fps; ++i) {
      go->transform()->SetPosition({6.0f * static_cast<float>(i) * dt, 0.0f, 0.0f});
      Step(dt);
      if (i < r.fps) continue;
      // Points of the last half second: three units behind the blade.
      EXPECT_NEAR(trail->positionCount(), r.fps / 2, 1) << "frame " << i;
      const float tail = go->transform()->position().x - trail->GetPosition(0).x;
      EXPECT_NEAR(tail, 3.0f, 6.0f * dt + 1e-3f) << "frame " << i;
    }
  }
}

TEST_F(RenderTest, TemplatesCarryTrailsParticleRenderersAndEvolutionMaterials) {
  engine::LogCapture log;
  auto tpl = engine::Template::Parse(R"({"name": "Fx", "components": [
      {"type": "TrailRenderer", "time": 0.4, "minVertexDistance": 0.05, "emitting": false, "sortingOrder": 2},
      {"type": "ParticleSystemRenderer", "sortingLayerName": "UI", "sortingOrder": 7},
      {"type": "EvolutionMaterial", "Normal": "Material/NoSuchMaterial"}]})");
  ASSERT_TRUE(tpl);
  GameObject* go = engine::Object::Instantiate(*tpl);
  auto* t = go->GetComponent<engine::TrailRenderer>();
  ASSERT_TRUE(t);
  EXPECT_FLOAT_EQ(t->time, 0.4f);
  EXPECT_FLOAT_EQ(t->minVertexDistance, 0.05f);
  EXPECT_FALSE(t->emitting);
  EXPECT_EQ(t->sortingOrder, 2);
  auto* pr = go->GetComponent<engine::ParticleSystemRenderer>();
  ASSERT_TRUE(pr);
  EXPECT_EQ(pr->sortingLayerName, "UI");
  EXPECT_EQ(pr->sortingOrder, 7);
  // A material path that loads nothing leaves the field empty, with a warning.
  auto* evo = go->GetComponent<engine::EvolutionMaterial>();
  ASSERT_TRUE(evo);
  EXPECT_FALSE(evo->Normal);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "EvolutionMaterial: no material \"Material/NoSuchMaterial\""));
  // Copies share the holder's materials, as renderers share theirs.
  evo->Evolution = std::make_shared<engine::Material>("Glow");
  GameObject* copy = engine::Object::Instantiate(go);
  EXPECT_EQ(copy->GetComponent<engine::EvolutionMaterial>()->Evolution, evo->Evolution);
}

}  // namespace
