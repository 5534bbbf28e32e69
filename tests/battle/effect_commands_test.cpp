// The effect and evolution commands on packed timeline templates played on
// spawned actors: effects on a node (left or following, on a shown or a
// hidden actor, owner or target), on the formation's places and in the
// interface, each from its command's own pool and back into it (at once or
// after its fade, waiting out battle pauses where it should), frozen and
// resumed with the battle, hidden and stopped; projectiles and effects of
// one timeline played again and again from their pools; the evolution's
// property phases on the creature's own materials. And the faults: an
// attached effect stands under its own parent whatever parent its pool was
// made for, a command stopped without an instance gives nothing back, the
// evolution never reaches the shared material or another creature and is
// gone at the stop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/actors/kyrel_battle_formation.h"
#include "battle/commands/kyrel_cmt_effect.h"
#include "battle/commands/kyrel_cmt_evolution_material.h"
#include "battle/commands/kyrel_cmt_track.h"
#include "battle/core_layer.h"
#include "core/services.h"
#include "engine/animation/animation.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/objects/transform.h"
#include "timeline_fixture.h"

namespace battle_test {
namespace {

using battle::KyrelBattleFormation;
using battle::KyrelCmtEffectOnNode;
using battle::KyrelCmtEffectOnPos;
using battle::KyrelCmtEvolutionMaterial;
using battle::KyrelCmtTrack;
using battle::KyrelCmtUIEffect;
using engine::GameObject;
using engine::Vector3;
using nlohmann::json;

const Vector3 kBearAt{-4.0f, 0.0f, 0.0f};
const Vector3 kWolfAt{4.0f, 0.0f, 0.0f};
// The models' "Body" node stands one unit up (two on the bear, scaled 2).
const Vector3 kBearBody{-4.0f, 2.0f, 0.0f};
const Vector3 kWolfBody{4.0f, 1.0f, 0.0f};
const Vector3 kEast{1, 0, 0};
const Vector3 kWest{-1, 0, 0};

bool Near(const Vector3& a, const Vector3& b, float tol = 1e-4f) { return glm::length(a - b) < tol; }

// An effect command's entry: template Fx_Hit over the first half second.
json NodeFx(json fields = json::object(), float end = 0.5f) {
  fields["Template"] = "Fx_Hit";
  return CmdOf("KyrelCmtEffectOnNode", 0.0f, end, std::move(fields));
}

class EffectCommandsTest : public TimelineFixture {
 protected:
  void SetUp() override {
    TimelineFixture::SetUp();
    // The effect: looping particles, a trail, a glow clip and a mesh.
    templates_["Fx_Hit"] = {
        {"name", "Fx_Hit"},
        {"components",
         {{{"type", "ParticleSystem"}, {"duration", 1.0}, {"startLifetime", 0.5}, {"emissionRate", 8.0}},
          {{"type", "ParticleSystemRenderer"}, {"sortingOrder", 5}},
          {{"type", "TrailRenderer"}, {"time", 0.4}},
          {{"type", "Animation"}, {"clips", {{{"name", "Glow"}, {"length", 2.0}, {"wrapMode", 2}}}}, {"clip", "Glow"}},
          {{"type", "MeshRenderer"}}}}};
    templates_["Fx_Arrow"] = {{"name", "Fx_Arrow"},
                              {"components", {{{"type", "ParticleSystem"}}, {{"type", "MeshRenderer"}}}}};
    for (const char* model : {"Monster_Bear", "Monster_Wolf"}) templates_[model]["children"][0]["position"] = {0, 1, 0};
    templates_["Monster_Bear"]["children"][0]["children"].push_back(Part("Skin", "Material/BearSkin", "Material/BearGlow"));
    templates_["Monster_Bear"]["children"][0]["children"].push_back(Part("Fur", "Material/BearFur", "Material/BearGlow"));
    // A holder without a renderer, and one on an inactive part: neither changes.
    templates_["Monster_Bear"]["children"][0]["children"].push_back(
        {{"name", "Eye"},
         {"components", {{{"type", "EvolutionMaterial"}, {"Normal", "Material/BearSkin"}, {"Evolution", "Material/BearGlow"}}}}});
    // A creature whose part names no normal material: the part's own comes back.
    templates_["Monster_Boar"] = characters_test::ModelJson("Monster_Boar", characters_test::BearClips());
    templates_["Monster_Boar"]["children"][0]["position"] = {0, 1, 0};
    templates_["Monster_Boar"]["children"][0]["children"].push_back(
        {{"name", "Hide"},
         {"components",
          {{{"type", "SkinnedMeshRenderer"}, {"material", "Hide"}},
           {{"type", "EvolutionMaterial"}, {"Evolution", "Material/BearGlow"}}}}});
    json claw = Part("Claw", "Material/BearSkin", "Material/BearGlow");
    claw["active"] = false;
    templates_["Monster_Bear"]["children"][0]["children"].push_back(claw);
    for (const char* m : {"BearSkin", "BearFur", "BearGlow"})
      dir_.Write(std::string("data/Resources/Material/") + m + ".mat.json",
                 json({{"name", m}, {"shader", "VaskGame/Character/Standard_Toon_light"}, {"floats", {{"_Glow", 0.25}}}})
                     .dump());

    struct NodeRow {
      const char* name;
      json fields;
    };
    const NodeRow nodes[] = {
        {"Skill_OnSelf", {{"EffectNode", 1}}},
        {"Skill_OnTarget", {{"EffectNode", 1}, {"EffectTarget", 1}}},
        {"Skill_Follow", {{"EffectNode", 1}, {"IsFollow", true}}},
        {"Skill_FollowReset", {{"EffectNode", 1}, {"IsFollow", true}, {"IsResetRot", true}}},
        {"Skill_ResetOnly", {{"EffectNode", 1}, {"IsResetRot", true}}},
        {"Skill_OnHiddenTarget", {{"EffectNode", 1}, {"EffectTarget", 1}}},
        {"Skill_FollowHiddenTarget", {{"EffectNode", 1}, {"EffectTarget", 1}, {"IsFollow", true}}},
    };
    for (const NodeRow& r : nodes) templates_[r.name] = TimelineOf(r.name, 30, {NodeFx(r.fields)});
    templates_["Skill_Fade"] = TimelineOf("Skill_Fade", 30, {NodeFx({{"EffectNode", 1}, {"DelayReleaseTime", 2.0}})});
    templates_["Skill_FadeOnPos"] = TimelineOf(
        "Skill_FadeOnPos", 30,
        {CmdOf("KyrelCmtEffectOnPos", 0.0f, 0.5f, {{"Template", "Fx_Hit"}, {"PosType", 6}, {"DelayReleaseTime", 2.0}})});
    templates_["Skill_Long"] = TimelineOf("Skill_Long", 90, {NodeFx({{"EffectNode", 1}, {"DelayReleaseTime", 2.0}}, 2.5f)});
    // Following the target's body, fading 2 s after the stop: a short span and a long one.
    templates_["Skill_FollowTargetFade"] = TimelineOf(
        "Skill_FollowTargetFade", 30,
        {NodeFx({{"EffectNode", 1}, {"EffectTarget", 1}, {"IsFollow", true}, {"DelayReleaseTime", 2.0}})});
    templates_["Skill_FollowTargetLong"] = TimelineOf(
        "Skill_FollowTargetLong", 90,
        {NodeFx({{"EffectNode", 1}, {"EffectTarget", 1}, {"IsFollow", true}, {"DelayReleaseTime", 2.0}}, 2.5f)});
    // Fades a template may hold that no clock runs out: below 0, or past a float.
    for (const auto& [fade, delay] : std::vector<std::pair<std::string, double>>{{"Negative", -1.0}, {"Endless", 1e39}}) {
      templates_["Skill_FadeNode" + fade] =
          TimelineOf("Skill_FadeNode" + fade, 30, {NodeFx({{"EffectNode", 1}, {"DelayReleaseTime", delay}})});
      templates_["Skill_FadePos" + fade] = TimelineOf(
          "Skill_FadePos" + fade, 30,
          {CmdOf("KyrelCmtEffectOnPos", 0.0f, 0.5f, {{"Template", "Fx_Hit"}, {"PosType", 6}, {"DelayReleaseTime", delay}})});
      templates_["Skill_FadeTrack" + fade] = TimelineOf(
          "Skill_FadeTrack" + fade, 30,
          {CmdOf("KyrelCmtTrack", 0.0f, 0.5f,
                 {{"Template", "Fx_Arrow"}, {"SelfNode", 1}, {"TargetNode", 1}, {"DelayReleaseTime", delay}})});
    }
    for (int type : {0, 1, 2, 3, 4, 5, 6, 9})
      templates_["Skill_Pos" + std::to_string(type)] =
          TimelineOf("Skill_Pos" + std::to_string(type), 30,
                     {CmdOf("KyrelCmtEffectOnPos", 0.0f, 0.5f, {{"Template", "Fx_Hit"}, {"PosType", type}})});
    templates_["Skill_PosUnscaled"] = TimelineOf(
        "Skill_PosUnscaled", 30,
        {CmdOf("KyrelCmtEffectOnPos", 0.0f, 0.5f, {{"Template", "Fx_Hit"}, {"PosType", 6}, {"IsScale", false}})});
    templates_["Skill_UI"] = TimelineOf("Skill_UI", 30, {CmdOf("KyrelCmtUIEffect", 0.0f, 0.5f, {{"Template", "Fx_Hit"}})});
    // A hit on the target, a ground effect and a projectile, with a span too short to play.
    templates_["Skill_Volley"] = TimelineOf(
        "Skill_Volley", 30,
        {NodeFx({{"EffectNode", 1}, {"EffectTarget", 1}}),
         CmdOf("KyrelCmtEffectOnPos", 0.2f, 0.6f, {{"Template", "Fx_Hit"}, {"PosType", 5}, {"DelayReleaseTime", 0.1}}),
         CmdOf("KyrelCmtTrack", 0.0f, 0.4f, {{"Template", "Fx_Arrow"}, {"SelfNode", 1}, {"TargetNode", 1}}),
         NodeFx({{"EffectNode", 1}}, 0.0f)});
    // A node the models lack (Socket_001).
    templates_["Skill_NoNode"] = TimelineOf("Skill_NoNode", 30, {NodeFx({{"EffectNode", 7}})});

    templates_["Skill_Evolve"] = TimelineOf("Skill_Evolve", 75, {Evolution(0.5f, 0.5f)});
    templates_["Skill_EvolveFlat"] = TimelineOf("Skill_EvolveFlat", 75, {Evolution(1.2f, 1.0f)});
    json onTarget = Evolution(0.5f, 0.5f);
    onTarget["m_eTarget"] = 1;
    templates_["Skill_EvolveTarget"] = TimelineOf("Skill_EvolveTarget", 75, {onTarget});
    core::GetLayers().battle = &battle::CoreLayer();  // pooled objects see the battle's pause
    Boot();
    bear_->transform()->SetPositionAndRotation(kBearAt, engine::Euler({0, 90, 0}));
    bear_->transform()->SetLocalScale({2, 2, 2});
    wolf_->transform()->SetPositionAndRotation(kWolfAt, engine::Euler({0, -90, 0}));
  }

  static json Part(const std::string& name, const std::string& normal, const std::string& evolution) {
    return {{"name", name},
            {"components",
             {{{"type", "SkinnedMeshRenderer"}, {"material", name}},
              {{"type", "EvolutionMaterial"}, {"Normal", normal}, {"Evolution", evolution}}}}};
  }
  static json Evolution(float first, float third) {
    return CmdOf("KyrelCmtEvolutionMaterial", 0.0f, 2.0f,
                 {{"ShaderProperty", "_Glow"}, {"StartValue", 0.0}, {"EndValue", 1.0}, {"FirstTime", first},
                  {"ThirdTime", third}});
  }

  static GameObject* Instance(KyrelCmtTimeLineCtrl* t, std::size_t i = 0) {
    auto* cmd = Command<battle::KyrelCmtEffectBase>(t, i);
    return cmd && cmd->Effect() ? cmd->Effect()->gameObject() : nullptr;
  }
  // Every clone of the command's pool is free again (and the pool never grew past `most`).
  static void ExpectAllBack(const core::GameObjectPool* pool, int most = 1) {
    ASSERT_NE(pool, nullptr);
    auto* p = const_cast<core::GameObjectPool*>(pool);
    EXPECT_EQ(p->GetAvailableCount(), p->GetAllCount()) << p->Name();
    EXPECT_LE(p->GetAllCount(), most) << p->Name();
  }
  static GameObject* Interface() {
    GameObject* canvas = GameObject::Create("UICanvas");
    GameObject* node = canvas;
    for (const char* n : {"GUIRoot", "UI_Battle_Effects_Panel", "Node_EffectsParent"}) {
      GameObject* child = GameObject::Create(n);
      child->transform()->SetParent(node->transform(), false);
      node = child;
    }
    node->transform()->SetPosition({0, 5, 0});
    return node;
  }
  static std::shared_ptr<engine::Material> Mat(const char* path) { return engine::Resources::Load<engine::Material>(path); }
  KyrelActorCtrl* Bear2() {
    KyrelActorCtrl* b = Actor("Monster_Bear", 2, 1, "Bear2");
    b->transform()->SetPosition({-8, 0, 0});
    return b;
  }
  static engine::SkinnedMeshRenderer* Skin(KyrelActorCtrl* a, const char* part) {
    return a->transform()->Find(std::string("Body/") + part)->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
  }
  // Steps until the command's playing time has reached t (the step applies
  // the time before its increment).
  static void RunTo(const KyrelCmtEvolutionMaterial* cmd, float t) {
    for (int i = 0; i < 1000 && cmd->ElapsedTime() < t + 0.5f / 60.0f; ++i) Frames(1);
  }
};

// ---- on a node --------------------------------------------------------------

TEST_F(EffectCommandsTest, EffectOnANodeStandsFacesAndScalesAsTheActorSays) {
  struct Row {
    const char* timeline;
    bool hideTarget;
    Vector3 at, facing;
    bool followsNode;
    bool nodeRotation;  // its rotation relative to the node is the identity
  };
  const Row rows[] = {
      {"Skill_OnSelf", false, kBearBody, kEast, false, false},
      // Placed and turned by the target, scaled by the owner.
      {"Skill_OnTarget", false, kWolfBody, kWest, false, false},
      {"Skill_Follow", false, kBearBody, kEast, true, false},
      {"Skill_FollowReset", false, kBearBody, kEast, true, true},
      {"Skill_ResetOnly", false, kBearBody, kEast, false, false},
      // Where the node is when the hidden actor is shown again ...
      {"Skill_OnHiddenTarget", true, kWolfBody, kWest, false, false},
      // ... or on the node itself, going with the hidden actor.
      {"Skill_FollowHiddenTarget", true, kWolfBody - Vector3(0, 1000, 0), kWest, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.timeline);
    wolf_->Show(!r.hideTarget);
    KyrelCmtTimeLineCtrl* t = Play(r.timeline);
    auto* cmd = Command<KyrelCmtEffectOnNode>(t, 0);
    ASSERT_NE(cmd, nullptr);
    GameObject* fx = Instance(t);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(cmd->Pool()->Name(), "Fx_Hit" + std::to_string(cmd->GetInstanceID()));
    EXPECT_TRUE(Near(fx->transform()->position(), r.at));
    EXPECT_TRUE(Near(fx->transform()->forward(), r.facing));
    EXPECT_TRUE(Near(fx->transform()->lossyScale(), Vector3(2)));  // the owner's, also on the target
    engine::Transform* node = (r.hideTarget || std::string(r.timeline) == "Skill_OnTarget" ? wolf_ : bear_)
                                  ->GetRoot(battle::RootType::BODY)
                                  ->transform();
    EXPECT_EQ(fx->transform()->parent() == node, r.followsNode);
    if (!r.followsNode) {
      EXPECT_EQ(fx->transform()->parent()->gameObject(), KyrelBattleEngine::GetSkillRoot());
    }
    if (r.nodeRotation) {
      EXPECT_TRUE(characters_test::Near(fx->transform()->localRotation(), engine::kIdentity));
    }
    EXPECT_TRUE(fx->GetComponent<engine::ParticleSystem>()->isPlaying());
    // The command's end frame gives it back at once (no fade time).
    Frames(31);
    EXPECT_FALSE(cmd->IsPlaying());
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_EQ(fx->transform()->parent()->gameObject(), KyrelBattleEngine::GetSkillRoot());
    EXPECT_EQ(cmd->Effect(), nullptr);
    ExpectAllBack(cmd->Pool());
  }
  wolf_->Show(true);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(EffectCommandsTest, NormalStopFadesForItsDelayWaitingOutBattlePauses) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Fade");
  GameObject* fx = Instance(t);
  ASSERT_NE(fx, nullptr);
  auto* ps = fx->GetComponent<engine::ParticleSystem>();
  Frames(32);  // the end frame (15): emission stops, the particles fade
  EXPECT_FALSE(Command<KyrelCmtEffectOnNode>(t, 0)->IsPlaying());
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_GT(ps->particleCount(), 0);
  EXPECT_TRUE(fx->activeSelf());
  Frames(60);
  EXPECT_TRUE(fx->activeSelf());
  EXPECT_FALSE(ps->IsAlive());  // faded out
  // Under a timeline that can pause, the delay stands still while the battle is paused.
  KyrelBattleEngine::Pause(true);
  Frames(180);
  EXPECT_TRUE(fx->activeSelf());
  KyrelBattleEngine::Pause(false);
  Frames(62);
  EXPECT_FALSE(fx->activeSelf());
  ExpectAllBack(Command<KyrelCmtEffectOnNode>(t, 0)->Pool());

  // An effect on a place counts its delay on through the pause.
  t = Play("Skill_FadeOnPos");
  fx = Instance(t);
  ASSERT_NE(fx, nullptr);
  Frames(32);
  EXPECT_TRUE(fx->activeSelf());
  KyrelBattleEngine::Pause(true);
  Frames(122);
  EXPECT_FALSE(fx->activeSelf());
  KyrelBattleEngine::Pause(false);
}

TEST_F(EffectCommandsTest, StopMidWayImmediateGivesTheEffectBackAtOnce) {
  for (bool immediate : {true, false}) {
    SCOPED_TRACE(immediate);
    KyrelCmtTimeLineCtrl* t = Play("Skill_Long");
    GameObject* fx = Instance(t);
    ASSERT_NE(fx, nullptr);
    Frames(30);
    ASSERT_TRUE(Command<KyrelCmtEffectOnNode>(t, 0)->IsPlaying());
    t->Stop(immediate);
    EXPECT_FALSE(t->IsPlaying());
    // Immediate: back at once whatever the delay; else it fades its 2 s first.
    EXPECT_EQ(fx->activeSelf(), !immediate);
    EXPECT_FALSE(fx->GetComponent<engine::ParticleSystem>()->isEmitting());
    Frames(125);
    EXPECT_FALSE(fx->activeSelf());
  }
}

TEST_F(EffectCommandsTest, BattlePauseFreezesTheEffectAndTheResumeRestoresItsSpeeds) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Long");
  GameObject* fx = Instance(t);
  ASSERT_NE(fx, nullptr);
  auto* ps = fx->GetComponent<engine::ParticleSystem>();
  auto* trail = fx->GetComponent<engine::TrailRenderer>();
  engine::AnimationState* glow = (*fx->GetComponent<engine::Animation>())["Glow"];
  ASSERT_NE(glow, nullptr);
  fx->transform()->SetPosition(fx->transform()->position() + Vector3(0, 0, 1));
  Frames(20);
  const float psTime = ps->time();
  const float clipTime = glow->time;
  const int particles = ps->particleCount();
  const int points = trail->positionCount();
  ASSERT_GT(points, 0);
  for (int twice = 0; twice < 2; ++twice) KyrelBattleEngine::Pause(true);  // the second changes nothing
  EXPECT_FLOAT_EQ(ps->simulationSpeed, 0.0f);
  EXPECT_FLOAT_EQ(glow->speed, 0.0f);
  EXPECT_FLOAT_EQ(trail->time, 1000000.0f);
  Frames(120);
  EXPECT_FLOAT_EQ(ps->time(), psTime);
  EXPECT_EQ(ps->particleCount(), particles);
  EXPECT_FLOAT_EQ(glow->time, clipTime);
  EXPECT_EQ(trail->positionCount(), points);  // no point aged out
  KyrelBattleEngine::Pause(false);
  EXPECT_FLOAT_EQ(ps->simulationSpeed, 1.0f);
  EXPECT_FLOAT_EQ(glow->speed, 1.0f);
  EXPECT_FLOAT_EQ(trail->time, 0.4f);
  Frames(6);
  EXPECT_GT(ps->time(), psTime);
  EXPECT_GT(glow->time, clipTime);
  t->Stop(true);
}

TEST_F(EffectCommandsTest, HiddenEffectComesBackForItsFadeAtTheStop) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Fade");
  GameObject* fx = Instance(t);
  ASSERT_NE(fx, nullptr);
  t->Show(false);
  EXPECT_FALSE(fx->activeSelf());
  Frames(32);
  // Activated again, so that its release counts down.
  EXPECT_TRUE(fx->activeSelf());
  Frames(122);
  EXPECT_FALSE(fx->activeSelf());
}

// An actor falls and goes back to its pool while an effect follows one of its
// nodes (still played, or fading after its stop), or while an effect the
// scripts attached to it counts its life: the effect counts its time out
// and goes back to its own pool, never frozen in the actor's pool to show
// on the actor's next use.
TEST_F(EffectCommandsTest, AnEffectOnAnActorGoneBackToItsPoolGoesBackToItsOwn) {
  struct Row {
    const char* timeline;  // empty: the scripts' effect on the actor
    int releaseAt;         // frames after the start
  };
  const Row rows[] = {{"Skill_FollowTargetLong", 20}, {"Skill_FollowTargetFade", 40}, {"", 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(*r.timeline ? r.timeline : "PlayEffect");
    GameObject* fx = nullptr;
    core::GameObjectPool* pool = nullptr;
    KyrelCmtTimeLineCtrl* t = nullptr;
    if (*r.timeline) {
      t = Play(r.timeline);
      fx = Instance(t);
      pool = Command<KyrelCmtEffectOnNode>(t, 0)->Pool();
    } else {
      core::PoolCtrl* c = wolf_->PlayEffect("Fx_Hit", battle::RootType::BODY, true, 2.0f);
      fx = c ? c->gameObject() : nullptr;
      pool = Pool("Fx_Hit");
    }
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(fx->transform()->IsChildOf(wolf_->transform()));
    Frames(r.releaseAt);
    const Vector3 at = fx->transform()->position();
    wolf_->Release();
    // Left where it stood, counting its time out.
    EXPECT_TRUE(fx->activeInHierarchy());
    EXPECT_FALSE(fx->transform()->IsChildOf(wolf_->transform()));
    EXPECT_TRUE(Near(fx->transform()->position(), at));
    Frames(300);
    if (t) {
      EXPECT_FALSE(t->IsPlaying());
    }
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_FALSE(fx->transform()->IsChildOf(wolf_->transform()));
    ExpectAllBack(pool);
    // The wolf's next use carries nothing of the last one.
    wolf_ = Actor("Monster_Wolf", 1, 2, "Wolf");
    ASSERT_NE(wolf_, nullptr);
    wolf_->transform()->SetPositionAndRotation(kWolfAt, engine::Euler({0, -90, 0}));
    EXPECT_EQ(wolf_->GetComponentsInChildren<core::PoolCtrl>(true).size(), 1u);
    Frames(1);
    EXPECT_FALSE(fx->activeInHierarchy());
  }
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// ---- on a place -------------------------------------------------------------

TEST_F(EffectCommandsTest, EffectOnAPlaceOfTheFormation) {
  // The target's side has no formation yet: its centre is the world origin.
  KyrelCmtTimeLineCtrl* t = Play("Skill_Pos5");
  ASSERT_NE(Instance(t), nullptr);
  EXPECT_TRUE(Near(Instance(t)->transform()->position(), Vector3(0)));
  t->Stop(true);

  // Owner: force 1, slot 1; target: force 2, slot 1; a 2 x 2 grid each.
  KyrelBattleFormation::SetFormationSize(2, 2, 5.0f);
  const float side[2][4][2] = {{{-4, 0}, {-4, 2}, {-6, 0}, {-6, 2}}, {{4, 0}, {4, 2}, {6, 0}, {6, 2}}};
  for (int f = 0; f < 2; ++f)
    for (int id = 1; id <= 4; ++id)
      KyrelBattleFormation::SetFormationPos(f + 1, id, side[f][id - 1][0], 0.0f, side[f][id - 1][1]);
  KyrelBattleFormation::SetSceneCenter({0, 0, 1});
  struct Row {
    int type;
    Vector3 at;
  };
  const Row rows[] = {{0, {-4, 0, 0}}, {1, {-4, 0, 1}}, {2, {-5, 0, 1}},  {3, {4, 0, 0}},
                      {4, {4, 0, 1}},  {5, {5, 0, 1}},  {6, {0, 0, 1}},   {9, {0, 0, 0}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    t = Play("Skill_Pos" + std::to_string(r.type));
    GameObject* fx = Instance(t);
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(Near(fx->transform()->position(), r.at));
    // The owner's facing and scale, for the target's places too.
    EXPECT_TRUE(Near(fx->transform()->forward(), kEast));
    EXPECT_TRUE(Near(fx->transform()->localScale(), Vector3(2)));
    Frames(40);
    EXPECT_FALSE(fx->activeSelf());
    ExpectAllBack(Command<KyrelCmtEffectOnPos>(t, 0)->Pool());
  }
  t = Play("Skill_PosUnscaled");
  ASSERT_NE(Instance(t), nullptr);
  EXPECT_TRUE(Near(Instance(t)->transform()->localScale(), Vector3(1)));
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// ---- in the interface -----------------------------------------------------------

TEST_F(EffectCommandsTest, InterfaceEffectStandsOnTheEffectsNodeAndGoesBackAtOnce) {
  // No interface node: said, and nothing taken.
  KyrelCmtTimeLineCtrl* t = Play("Skill_UI");
  auto* cmd = Command<KyrelCmtUIEffect>(t, 0);
  ASSERT_NE(cmd, nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error,
                            "[KyrelCmtUIEffect]no UI node:UICanvas//GUIRoot//UI_Battle_Effects_Panel//Node_EffectsParent"));
  EXPECT_EQ(cmd->Effect(), nullptr);
  Frames(40);
  ExpectAllBack(cmd->Pool());

  // Twice, each time under the interface of the moment.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    GameObject* node = Interface();
    t = Play("Skill_UI");
    GameObject* fx = Instance(t);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->transform()->parent(), node->transform());
    EXPECT_TRUE(Near(fx->transform()->localPosition(), Vector3(0)));
    Frames(40);
    EXPECT_FALSE(fx->activeSelf());
    ExpectAllBack(Command<KyrelCmtUIEffect>(t, 0)->Pool());
    engine::Object::DestroyImmediate(GameObject::Find("UICanvas"));
  }
}

TEST_F(EffectCommandsTest, AttachedEffectStandsUnderItsOwnParentWhateverItsPoolWasMadeFor) {
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  b->transform()->SetPosition({3, 0, 0});
  core::PoolCtrl* first = KyrelBattleEngine::CreateEffect("Fx_Hit", a, true, 0.0f, false, nullptr);
  core::PoolCtrl* second = KyrelBattleEngine::CreateEffect("Fx_Hit", b, true, 0.0f, false, nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->transform()->parent(), a->transform());
  EXPECT_EQ(second->transform()->parent(), b->transform());
  EXPECT_TRUE(Near(second->transform()->position(), Vector3(3, 0, 0)));
  first->Release();
  second->Release();
  // The pool's root followed the latest parent: both went back there.
  EXPECT_EQ(first->transform()->parent(), b->transform());
  EXPECT_EQ(Pool("Fx_Hit")->GetAvailableCount(), 2);
  // A parent that is gone takes its free clones with it; the pool makes new ones.
  engine::Object::DestroyImmediate(b);
  core::PoolCtrl* third = KyrelBattleEngine::CreateEffect("Fx_Hit", a, true, 0.0f, false, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->transform()->parent(), a->transform());
  // Not attached: at the parent's place, under the root its pool was made
  // with (the skill root: the battle preloaded it).
  a->transform()->SetPosition({1, 2, 3});
  core::PoolCtrl* loose = KyrelBattleEngine::CreateEffect("Fx_Arrow", a, false, 0.0f, false, nullptr);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->transform()->parent()->gameObject(), KyrelBattleEngine::GetSkillRoot());
  EXPECT_TRUE(Near(loose->transform()->position(), Vector3(1, 2, 3)));
}

// ---- effects and projectiles of one timeline, again and again ------------------

TEST_F(EffectCommandsTest, EffectsAndProjectilesComeFromTheirPoolsAndGoBack) {
  std::vector<core::GameObjectPool*> pools;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    KyrelCmtTimeLineCtrl* t = Play("Skill_Volley");
    ASSERT_NE(t, nullptr);
    if (round == 0) {
      EXPECT_EQ(t->GetTimelineSubTemplateList(), (std::vector<std::string>{"Fx_Hit", "Fx_Hit", "Fx_Arrow", "Fx_Hit"}));
      for (std::size_t i = 0; i < 4; ++i) {
        auto* c = t->TimeLines[i].get();
        core::GameObjectPool* p = i == 2 ? Pools().GetPool("Fx_Arrow" + std::to_string(c->GetInstanceID()))
                                         : Command<battle::KyrelCmtEffectBase>(t, i)->Pool();
        ASSERT_NE(p, nullptr);
        pools.push_back(p);
      }
    }
    // The hit and the projectile are out; the ground effect comes at frame 6.
    EXPECT_NE(Instance(t, 0), nullptr);
    EXPECT_NE(Command<KyrelCmtTrack>(t, 2)->Effect(), nullptr);
    EXPECT_EQ(Instance(t, 1), nullptr);
    Frames(14);
    EXPECT_NE(Instance(t, 1), nullptr);
    Frames(60);
    EXPECT_FALSE(t->IsPlaying());
    for (core::GameObjectPool* p : pools) ExpectAllBack(p);
  }
  EXPECT_EQ(Pool("Skill_Volley")->GetAllCount(), 1);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
  // The battle's clear takes the commands' pools with the timelines.
  KyrelBattleEngine::Clear();
  Frames(1);
  EXPECT_TRUE(Pools().GetPools().empty());
}

TEST_F(EffectCommandsTest, StopWithoutAnInstanceGivesNothingBack) {
  // A node the model lacks: the step fails (logged) and the command holds nothing.
  KyrelCmtTimeLineCtrl* t = Play("Skill_NoNode");
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[GetRoot]no this node On Actor:Bear,node:Socket_001"));
  EXPECT_EQ(Instance(t), nullptr);
  t->Stop(true);
  // A pooled timeline used again: its never-played command (span shorter
  // than a frame) is stopped at frame 0 and must not give back the hit
  // effect another user holds now.
  t = Play("Skill_Volley");
  Frames(80);
  core::PoolCtrl* other = KyrelBattleEngine::CreateEffect(Command<battle::KyrelCmtEffectBase>(t, 3)->Pool()->Name(),
                                                          nullptr, false, 0.0f, false, nullptr);
  ASSERT_NE(other, nullptr);
  log_.Clear();
  t = Play("Skill_Volley");
  Frames(80);
  EXPECT_TRUE(other->gameObject()->activeSelf());
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "Object has UnSpawn!"));
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(EffectCommandsTest, AFadeThatNoClockRunsOutGivesTheEffectBackAtTheStop) {
  // A skill played again and again: each play's effect goes back to its
  // pool at the command's stop, as with no fade, and the pool stays at one.
  for (const char* kind : {"Node", "Pos", "Track"}) {
    for (const char* fade : {"Negative", "Endless"}) {
      const std::string name = std::string("Skill_Fade") + kind + fade;
      SCOPED_TRACE(name);
      const bool track = std::string(kind) == "Track";
      const core::GameObjectPool* pool = nullptr;
      for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        KyrelCmtTimeLineCtrl* t = Play(name);
        ASSERT_NE(t, nullptr);
        GameObject* fx = track ? Command<KyrelCmtTrack>(t, 0)->Effect() : Instance(t);
        ASSERT_NE(fx, nullptr);
        pool = track ? Pools().GetPool("Fx_Arrow" + std::to_string(t->TimeLines[0]->GetInstanceID()))
                     : Command<battle::KyrelCmtEffectBase>(t, 0)->Pool();
        Frames(32);  // past the end frame (15)
        EXPECT_FALSE(t->TimeLines[0]->IsPlaying());
        EXPECT_FALSE(fx->activeSelf());
        Frames(60);
        EXPECT_FALSE(t->IsPlaying());
      }
      ExpectAllBack(pool);
    }
  }
}

// ---- evolution --------------------------------------------------------------------

TEST_F(EffectCommandsTest, EvolutionRunsItsPhasesOnTheCreaturesOwnMaterial) {
  const auto glow = Mat("Material/BearGlow");
  ASSERT_NE(glow, nullptr);
  KyrelCmtTimeLineCtrl* t = Play("Skill_Evolve");
  auto* cmd = Command<KyrelCmtEvolutionMaterial>(t, 0);
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->HolderCount(), 3u);  // the inactive claw is not among them
  engine::SkinnedMeshRenderer* skin = Skin(bear_, "Skin");
  engine::SkinnedMeshRenderer* fur = Skin(bear_, "Fur");
  const std::shared_ptr<engine::Material> own = skin->sharedMaterial();
  // Both parts wear one copy of the shared evolution material: never the material itself.
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, glow);
  EXPECT_EQ(fur->sharedMaterial(), own);
  EXPECT_EQ(cmd->OwnMaterialCount(), 1u);
  EXPECT_EQ(own->shaderName(), glow->shaderName());
  // The claw, inactive at the start, keeps its own material.
  EXPECT_EQ(Skin(bear_, "Claw")->sharedMaterial()->name(), "Claw");

  struct Row {
    float time;
    float low, high;
  };
  const Row rows[] = {{0.0f, 0.0f, 0.0f}, {0.4f, 0.0f, 0.0f}, {1.0f, 0.47f, 0.53f}, {1.6f, 0.95f, 1.0f}};
  for (const Row& r : rows) {
    RunTo(cmd, r.time);
    EXPECT_GE(own->GetFloat("_Glow"), r.low) << r.time;
    EXPECT_LE(own->GetFloat("_Glow"), r.high) << r.time;
  }
  // A second bear of the same model evolving now is apart from this one.
  KyrelActorCtrl* bear2 = Bear2();
  KyrelCmtTimeLineCtrl* t2 = KyrelBattleEngine::PlayTimeLine("Skill_Evolve", bear2->gameObject(), wolf_->gameObject(),
                                                            PlayTimeLineMode::DEFAULT_MODE, false, CameraAnimMode::PLAY);
  ASSERT_NE(t2, nullptr);
  EXPECT_NE(Skin(bear2, "Skin")->sharedMaterial(), own);
  EXPECT_FLOAT_EQ(Skin(bear2, "Skin")->sharedMaterial()->GetFloat("_Glow"), 0.0f);
  EXPECT_GT(own->GetFloat("_Glow"), 0.9f);

  for (int i = 0; i < 100 && cmd->IsPlaying(); ++i) Frames(1);
  // The stop: the end value on its own copy, the normal materials back, the copy dropped.
  EXPECT_FLOAT_EQ(own->GetFloat("_Glow"), 1.0f);
  EXPECT_EQ(skin->sharedMaterial(), Mat("Material/BearSkin"));
  EXPECT_EQ(fur->sharedMaterial(), Mat("Material/BearFur"));
  EXPECT_EQ(cmd->OwnMaterialCount(), 0u);
  // The shared materials never saw the evolution.
  for (const char* m : {"Material/BearGlow", "Material/BearSkin", "Material/BearFur"})
    EXPECT_FLOAT_EQ(Mat(m)->GetFloat("_Glow"), 0.25f) << m;
  EXPECT_LT(Skin(bear2, "Skin")->sharedMaterial()->GetFloat("_Glow"), 1.0f);
  t2->Stop(true);
  EXPECT_EQ(Skin(bear2, "Skin")->sharedMaterial(), Mat("Material/BearSkin"));
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// Two skills evolving one creature at once: the first to end leaves the
// creature wearing the other's evolution until that one ends too, and then
// the creature wears its own material again (its normal one, or where the
// part names none, what it wore before either).
TEST_F(EffectCommandsTest, TwoEvolutionsOnOneCreatureShowTheLaterUntilItEndsAndThenTheCreaturesOwn) {
  KyrelActorCtrl* boar = Actor("Monster_Boar", 2, 1, "Boar");
  ASSERT_NE(boar, nullptr);
  const struct {
    KyrelActorCtrl* actor;
    const char* part;
    const char* normal;  // none: what the part wore before
  } cases[] = {{bear_, "Skin", "Material/BearSkin"}, {boar, "Hide", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    engine::SkinnedMeshRenderer* skin = Skin(c.actor, c.part);
    ASSERT_NE(skin, nullptr);
    const std::shared_ptr<engine::Material> before = skin->sharedMaterial();
    ASSERT_NE(before, nullptr);
    auto play = [&](const char* name) {
      return KyrelBattleEngine::PlayTimeLine(name, c.actor->gameObject(), wolf_->gameObject(),
                                             PlayTimeLineMode::DEFAULT_MODE, false, CameraAnimMode::PLAY);
    };
    KyrelCmtTimeLineCtrl* first = play("Skill_Evolve");
    ASSERT_NE(first, nullptr);
    Frames(30);
    KyrelCmtTimeLineCtrl* second = play("Skill_EvolveFlat");
    ASSERT_NE(second, nullptr);
    const std::shared_ptr<engine::Material> worn = skin->sharedMaterial();
    EXPECT_NE(worn, before);
    auto* firstEvo = Command<KyrelCmtEvolutionMaterial>(first, 0);
    auto* secondEvo = Command<KyrelCmtEvolutionMaterial>(second, 0);
    ASSERT_TRUE(firstEvo && secondEvo);
    for (int i = 0; i < 400 && firstEvo->IsPlaying(); ++i) Frames(1);
    ASSERT_FALSE(firstEvo->IsPlaying());
    ASSERT_TRUE(secondEvo->IsPlaying());
    EXPECT_EQ(skin->sharedMaterial(), worn) << "the later evolution still plays";
    for (int i = 0; i < 400 && secondEvo->IsPlaying(); ++i) Frames(1);
    ASSERT_FALSE(secondEvo->IsPlaying());
    EXPECT_EQ(skin->sharedMaterial(), c.normal ? Mat(c.normal) : before);
    EXPECT_FLOAT_EQ(Mat("Material/BearGlow")->GetFloat("_Glow"), 0.25f);
  }
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(EffectCommandsTest, AnEvolutionWhoseTimelineIsReleasedMidPlayGivesTheNormalMaterialsBack) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Evolve");
  ASSERT_NE(Command<KyrelCmtEvolutionMaterial>(t, 0), nullptr);
  Frames(10);
  engine::SkinnedMeshRenderer* skin = Skin(bear_, "Skin");
  ASSERT_NE(skin->sharedMaterial(), Mat("Material/BearSkin"));
  // The battle script gives the timeline's resource back while it plays: its
  // pool goes at once, and the command with it, before its end.
  assets::ResourceManager::ReleaseResource("Skill_Evolve");
  Frames(3);
  EXPECT_EQ(skin->sharedMaterial(), Mat("Material/BearSkin"));
  EXPECT_EQ(Skin(bear_, "Fur")->sharedMaterial(), Mat("Material/BearFur"));
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// Actors are pooled: a creature that falls mid-evolution goes back to its
// pool, and the pool may hand its object out again as another creature
// while the evolution's span still runs. That next use wears its own
// materials, not the fallen one's glow, and the fallen one's end leaves an
// evolution of the next use's own on it.
TEST_F(EffectCommandsTest, ACreatureGoneBackToItsPoolMidEvolutionWearsItsOwnMaterialsInItsNextUse) {
  const struct {
    const char* timeline;
    bool onTarget;  // the bear is the timeline's target, not its owner
    int gap;        // frames between the release and the next use
  } rows[] = {{"Skill_Evolve", false, 2}, {"Skill_Evolve", false, 0}, {"Skill_EvolveTarget", true, 2}};
  int slot = 2;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.timeline) + " gap " + std::to_string(r.gap));
    GameObject* owner = r.onTarget ? wolf_->gameObject() : bear_->gameObject();
    GameObject* target = r.onTarget ? bear_->gameObject() : wolf_->gameObject();
    KyrelCmtTimeLineCtrl* t = KyrelBattleEngine::PlayTimeLine(r.timeline, owner, target, PlayTimeLineMode::DEFAULT_MODE,
                                                              false, CameraAnimMode::PLAY);
    auto* cmd = Command<KyrelCmtEvolutionMaterial>(t, 0);
    ASSERT_NE(cmd, nullptr);
    RunTo(cmd, 1.0f);
    ASSERT_NE(Skin(bear_, "Skin")->sharedMaterial(), Mat("Material/BearSkin"));
    bear_->Release();
    Frames(r.gap);
    KyrelActorCtrl* again = Actor("Monster_Bear", ++slot, 1, "Bear");
    ASSERT_EQ(again, bear_) << "the pool hands the same object out again";
    auto ownMaterials = [&](const char* when) {
      EXPECT_EQ(Skin(again, "Skin")->sharedMaterial(), Mat("Material/BearSkin")) << when;
      EXPECT_EQ(Skin(again, "Fur")->sharedMaterial(), Mat("Material/BearFur")) << when;
    };
    ownMaterials("handed out again");
    Frames(6);
    ASSERT_TRUE(cmd->IsPlaying());
    ownMaterials("while the fallen one's evolution plays on");
    // The next use's own evolution, begun before the fallen one's ends.
    KyrelCmtTimeLineCtrl* next = KyrelBattleEngine::PlayTimeLine(
        "Skill_EvolveFlat", again->gameObject(), wolf_->gameObject(), PlayTimeLineMode::DEFAULT_MODE, false,
        CameraAnimMode::PLAY);
    auto* nextCmd = Command<KyrelCmtEvolutionMaterial>(next, 0);
    ASSERT_NE(nextCmd, nullptr);
    const std::shared_ptr<engine::Material> nextOwn = Skin(again, "Skin")->sharedMaterial();
    EXPECT_NE(nextOwn, Mat("Material/BearSkin"));
    for (int i = 0; i < 400 && cmd->IsPlaying(); ++i) Frames(1);
    ASSERT_FALSE(cmd->IsPlaying());
    ASSERT_TRUE(nextCmd->IsPlaying());
    EXPECT_EQ(Skin(again, "Skin")->sharedMaterial(), nextOwn) << "the next use's evolution still plays";
    EXPECT_EQ(Skin(again, "Fur")->sharedMaterial(), nextOwn) << "the next use's evolution still plays";
    for (int i = 0; i < 400 && nextCmd->IsPlaying(); ++i) Frames(1);
    ownMaterials("after both");
  }
  for (const char* m : {"Material/BearGlow", "Material/BearSkin", "Material/BearFur"})
    EXPECT_FLOAT_EQ(Mat(m)->GetFloat("_Glow"), 0.25f) << m;
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(EffectCommandsTest, EvolutionHoldsThroughAPauseAndWithoutAMiddlePhase) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_Evolve");
  auto* cmd = Command<KyrelCmtEvolutionMaterial>(t, 0);
  ASSERT_NE(cmd, nullptr);
  const std::shared_ptr<engine::Material> own = Skin(bear_, "Skin")->sharedMaterial();
  RunTo(cmd, 1.0f);
  const float held = own->GetFloat("_Glow");
  const float at = cmd->ElapsedTime();
  KyrelBattleEngine::Pause(true);
  Frames(120);
  EXPECT_FLOAT_EQ(own->GetFloat("_Glow"), held);
  EXPECT_FLOAT_EQ(cmd->ElapsedTime(), at);
  KyrelBattleEngine::Pause(false);
  Frames(6);
  EXPECT_GT(own->GetFloat("_Glow"), held);
  t->Stop(true);

  // First and third phases filling the span: the start value until the stop's end value.
  t = Play("Skill_EvolveFlat");
  cmd = Command<KyrelCmtEvolutionMaterial>(t, 0);
  const std::shared_ptr<engine::Material> flat = Skin(bear_, "Skin")->sharedMaterial();
  RunTo(cmd, 1.9f);
  EXPECT_FLOAT_EQ(flat->GetFloat("_Glow"), 0.0f);
  for (int i = 0; i < 100 && cmd->IsPlaying(); ++i) Frames(1);
  EXPECT_FLOAT_EQ(flat->GetFloat("_Glow"), 1.0f);

  // A target without holders: nothing changes on either actor.
  t = Play("Skill_EvolveTarget");
  cmd = Command<KyrelCmtEvolutionMaterial>(t, 0);
  EXPECT_EQ(cmd->HolderCount(), 0u);
  EXPECT_EQ(Skin(bear_, "Skin")->sharedMaterial(), Mat("Material/BearSkin"));
  Frames(80);
  EXPECT_EQ(Skin(bear_, "Skin")->sharedMaterial(), Mat("Material/BearSkin"));
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(EffectCommandsTest, TemplatesKeepTheCommandsFields) {
  KyrelCmtTimeLineCtrl* t = Play("Skill_FollowReset");
  auto* node = Command<KyrelCmtEffectOnNode>(t, 0);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Template, "Fx_Hit");
  EXPECT_EQ(node->EffectNode, battle::RootType::BODY);
  EXPECT_TRUE(node->IsFollow);
  EXPECT_TRUE(node->IsResetRot);
  EXPECT_EQ(node->EffectTarget, KyrelCmtEffectOnNode::eEffectTarget::SELF);
  t = Play("Skill_Pos9");
  auto* pos = Command<KyrelCmtEffectOnPos>(t, 0);
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(static_cast<int>(pos->PosType), 9);  // kept: the command places it at the origin
  EXPECT_TRUE(pos->IsScale);
  t = Play("Skill_EvolveTarget");
  auto* evo = Command<KyrelCmtEvolutionMaterial>(t, 0);
  ASSERT_NE(evo, nullptr);
  EXPECT_EQ(evo->m_eTarget, KyrelCmtEvolutionMaterial::CmtTarget::TARGET);
  EXPECT_EQ(evo->ShaderProperty, "_Glow");
  EXPECT_FLOAT_EQ(evo->FirstTime, 0.5f);
  EXPECT_FLOAT_EQ(evo->EndValue, 1.0f);
  // A node number outside the model's node types is refused by the template builder.
  auto bad = engine::Template::Parse(
      R"({"name": "T", "components": [{"type": "KyrelCmtEffectOnNode", "EffectNode": 30}]})");
  ASSERT_TRUE(bad);
  log_.Clear();
  engine::Object::Instantiate(*bad);
  EXPECT_GT(log_.Count(engine::LogType::Error) + log_.Count(engine::LogType::Warning), 0u);
}

}  // namespace
}  // namespace battle_test
