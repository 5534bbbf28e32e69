// The scripts' way to dolls and their actors: DollControl, DollTypeEnum,
// AnimType, AnimationCtrl and KyrelActorCtrl by their script names, in a
// Lua state started through the script state manager with every binder
// the layers installed, on models from packed bundles.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "camera/rt_camera_ctrl.h"
#include "characters/animation_ctrl.h"
#include "doll_fixture.h"
#include "engine/animation/animation.h"
#include "engine/physics/physics.h"
#include "lua/state.h"
#include "support/watchdog.h"

namespace {

using characters::DollControl;

class DollScriptTest : public characters_test::DollFixture {};

TEST_F(DollScriptTest, AScriptMakesADollPlaysItsActorAndReleasesIt) {
  lua::State& s = Scripts();
  ASSERT_TRUE(Run(R"(
    loaded = nil
    doll = DollControl.CreateDollAsync("Monster_Bear", 150, "ScriptDoll", nil, Vector3.New(1, 0, 2),
      Vector3.New(0, 90, 0), DollTypeEnum.Monster, true, false, true, function(d) loaded = d end)
    pending = doll.ModelObj == nil and doll.ActorCtrl == nil
    agent = doll.NavAgent ~= nil
  )"));
  EXPECT_TRUE(s.GetGlobal("pending").AsBool());
  EXPECT_TRUE(s.GetGlobal("agent").AsBool());
  ASSERT_TRUE(FramesUntil([&] { return !s.GetGlobal("loaded").IsNil(); }));
  ASSERT_TRUE(Run(R"(
    actor = loaded.ActorCtrl
    slot = actor.FormationID
    actor:PlayAnim(AnimType.WALK, 0.2)
    walking = actor:IsPlayingAnim(AnimType.WALK)
    ctrl = actor.m_kAnimCtrl
    deathLength = ctrl:GetAnimLength(AnimType.DIE)
    hasWalk = ctrl:SetAnimSpeed(AnimType.WALK, 2.0)
    idx = ctrl:CallAnim(AnimType.ATTACK, 0.1, 0, 1.5, true)
    mine = AnimationCtrl.New(actor)
    mine:SetAnimNames()
    actor.m_kAnimCtrl = mine
    swapped = actor.m_kAnimCtrl:GetAnimLength(AnimType.IDLE)
    loaded:SetBornPos(Vector3.New(3, 0, 3), 90)
    loaded.HPOffsetY = 150
    loaded.IsCustomCtrlModel = false
    scale = loaded.ModelScale
  )"));
  EXPECT_EQ(s.GetGlobal("slot").AsNumber(), 1);
  EXPECT_TRUE(s.GetGlobal("walking").AsBool());
  EXPECT_DOUBLE_EQ(s.GetGlobal("deathLength").AsNumber(), 2.5f);
  EXPECT_TRUE(s.GetGlobal("hasWalk").AsBool());
  EXPECT_EQ(s.GetGlobal("idx").AsNumber(), 0);
  EXPECT_DOUBLE_EQ(s.GetGlobal("swapped").AsNumber(), 2.0f);
  EXPECT_EQ(s.GetGlobal("scale").AsNumber(), 150);
  auto* doll = engine::GameObject::Find("ScriptDoll")->GetComponent<DollControl>();
  ASSERT_NE(doll, nullptr);
  EXPECT_EQ(doll->HPOffsetY, 150);
  EXPECT_TRUE(characters_test::Near(doll->transform()->position(), engine::Vector3(3, 0, 3)));
  Frames(1);
  EXPECT_TRUE(characters_test::Near(doll->ModelObj()->transform()->position(), engine::Vector3(3, 0, 3)));
  // Released from the script: the doll and its model go, and a script that
  // still holds them reads them as absent.
  ASSERT_TRUE(Run("loaded:Release()"));
  Frames(1);
  ASSERT_TRUE(Run("gone = IsNull(doll)"));
  EXPECT_TRUE(s.GetGlobal("gone").AsBool());
  EXPECT_EQ(Uses("Monster_Bear"), 0);
  // Placement, nodes and effects by their script names.
  ASSERT_TRUE(Run(R"(
    other = DollControl.CreateDoll("Monster_Bear", 100, "SyncScriptDoll", nil, DollTypeEnum.Npc, false, false, false)
    other:SetPosRot(Vector3.New(2, 0, 1), Quaternion.Euler(0, 45, 0), true)
    other:SetLayerID("UI")
    body = other.ActorCtrl:GetRoot(RootType.BODY)
    fx = KyrelBattleEngine.PlayEffectOnPosition("NoSuchEffect", 1, 2, 3, 1.0)
    psRoot = KyrelBattleEngine.GetPSRoot()
    dead = other.ActorCtrl:IsDie()
  )"));
  EXPECT_FALSE(s.GetGlobal("body").IsNil());
  EXPECT_TRUE(s.GetGlobal("fx").IsNil());
  EXPECT_FALSE(s.GetGlobal("psRoot").IsNil());
  EXPECT_FALSE(s.GetGlobal("dead").AsBool());
  auto* other = engine::GameObject::Find("SyncScriptDoll")->GetComponent<DollControl>();
  EXPECT_TRUE(characters_test::Near(other->ModelObj()->transform()->position(), engine::Vector3(2, 0, 1)));
  EXPECT_EQ(other->LayerID(), engine::LayerMask::NameToLayer("UI"));
  // Wrong arguments are refused by name.
  EXPECT_FALSE(Run("AnimationCtrl.New(nil)"));
}

// A control a script makes lives while a script or the actor holds it: one
// the script drops goes with the script's collection, however many a script
// makes (one a frame, say) while the actor lives; the one the actor plays
// with stays.
TEST_F(DollScriptTest, AnAnimationControlTheScriptDroppedGoesWithItsCollection) {
  lua::State& s = Scripts();
  ASSERT_TRUE(Run(R"(
    loaded = nil
    DollControl.CreateDollAsync("Monster_Bear", 100, "CtrlDoll", nil, Vector3.New(0, 0, 0),
      Vector3.New(0, 0, 0), DollTypeEnum.Monster, true, false, true, function(d) loaded = d end)
  )"));
  ASSERT_TRUE(FramesUntil([&] { return !s.GetGlobal("loaded").IsNil(); }));
  ASSERT_TRUE(Run(R"(
    actor = loaded.ActorCtrl
    dropped = AnimationCtrl.New(actor)
    kept = AnimationCtrl.New(actor)
    kept:SetAnimNames()
    local played = AnimationCtrl.New(actor)
    played:SetAnimNames()
    actor.m_kAnimCtrl = played
    for i = 1, 200 do AnimationCtrl.New(actor):SetAnimNames() end
  )"));
  auto* dropped = s.GetGlobal("dropped").AsObject<characters::AnimationCtrl>();
  ASSERT_NE(dropped, nullptr);
  const std::weak_ptr<characters::AnimationCtrl> droppedOne = dropped->weak_from_this();
  ASSERT_FALSE(droppedOne.expired());
  ASSERT_TRUE(Run("dropped = nil collectgarbage() collectgarbage()"));
  Frames(1);
  EXPECT_TRUE(droppedOne.expired());
  ASSERT_TRUE(Run(R"(
    keptLength = kept:GetAnimLength(AnimType.IDLE)
    playedLength = actor.m_kAnimCtrl:GetAnimLength(AnimType.IDLE)
  )"));
  EXPECT_DOUBLE_EQ(s.GetGlobal("keptLength").AsNumber(), 2.0f);
  EXPECT_DOUBLE_EQ(s.GetGlobal("playedLength").AsNumber(), 2.0f);
}

// A model whose pool is at hand comes back inside the loader's call; the
// script still gets its doll only after CreateDollAsync has returned, in a
// later frame, with the layer, agent and collider the creation set up.
TEST_F(DollScriptTest, AModelAtHandStillArrivesAfterTheCallReturnedInALaterFrame) {
  lua::State& s = Scripts();
  Preload("Monster_Bear");
  struct Row {
    const char* type;
    bool ui;
    const char* dollLayer;   // the doll object's layer, set before the callback
    const char* modelLayer;  // the model's, when the callback runs
  };
  const Row rows[] = {
      {"Monster", false, "Default", "Default"},
      {"Player", true, "UI", "UI"},
      {"UIShowRt", false, "UIRT", "UIRT"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    ASSERT_TRUE(Run(std::string(R"(
      returned, seen = false, nil
      made = Time.frameCount
      doll = DollControl.CreateDollAsync("Monster_Bear", 150, "Cached", nil, Vector3.New(1, 0, 2),
        Vector3.New(0, 90, 0), DollTypeEnum.)") + r.type + ", true, " + (r.ui ? "true" : "false") +
                    R"(, true, function(d)
          seen = { returned = returned, later = Time.frameCount > made, agent = d.NavAgent ~= nil,
                   collider = d.DollObj:GetComponent("CapsuleCollider") ~= nil, layer = d.DollObj.layer,
                   modelLayer = d.ModelObj.layer }
        end)
      returned = true
      pending = doll.ModelObj == nil and doll.ActorCtrl == nil and seen == nil
    )"));
    EXPECT_TRUE(s.GetGlobal("pending").AsBool());
    auto* doll = engine::GameObject::Find("Cached")->GetComponent<DollControl>();
    ASSERT_NE(doll, nullptr);
    EXPECT_NE(doll->LoadRequestID(), 0);
    EXPECT_EQ(Uses("Monster_Bear"), 2);
    Frames(1);
    ASSERT_TRUE(Run(R"(
      ok = seen ~= nil and seen.returned and seen.later and seen.agent and seen.collider
      layer, modelLayer = seen and seen.layer or -1, seen and seen.modelLayer or -1
    )"));
    EXPECT_TRUE(s.GetGlobal("ok").AsBool());
    EXPECT_EQ(s.GetGlobal("layer").AsNumber(), engine::LayerMask::NameToLayer(r.dollLayer));
    EXPECT_EQ(s.GetGlobal("modelLayer").AsNumber(), engine::LayerMask::NameToLayer(r.modelLayer));
    EXPECT_EQ(doll->LoadRequestID(), 0);
    ASSERT_TRUE(Run("doll:Release()"));
    Frames(1);
    EXPECT_EQ(Uses("Monster_Bear"), 1);
  }
}

// A script may start a looping clip at any fraction of its length: one far
// past either end, or of no number, still gives a frame that ends, with the
// clip's time back within its length and going on from there.
TEST_F(DollScriptTest, ALoopStartedFarOutsideItsClipStillLetsTheFrameEnd) {
  lua::State& s = Scripts();
  ASSERT_TRUE(Run(R"(
    loaded = nil
    DollControl.CreateDollAsync("Monster_Bear", 100, "FarDoll", nil, Vector3.New(0, 0, 0), Vector3.New(0, 0, 0),
      DollTypeEnum.Monster, false, false, false, function(d) loaded = d end)
  )"));
  ASSERT_TRUE(FramesUntil([&] { return !s.GetGlobal("loaded").IsNil(); }));
  auto* doll = engine::GameObject::Find("FarDoll")->GetComponent<DollControl>();
  ASSERT_NE(doll, nullptr);
  ASSERT_NE(doll->AniCtrl(), nullptr);
  struct Row {
    const char* fraction;
    float speed;
  };
  const Row rows[] = {{"1e30", 1.0f}, {"-1e30", -1.0f}, {"1e9", 1.0f}, {"-1e9", 1.0f}, {"0/0", 1.0f}, {"3.25", 1.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fraction);
    ASSERT_TRUE(Run("loaded.ActorCtrl.m_kAnimCtrl:CallAnimWithTime(AnimType.SKILL1, 0, 2, 1, " +
                    std::to_string(r.speed) + ", " + r.fraction + ")"));
    {
      const test_support::Watchdog watchdog(std::chrono::seconds(10));
      Frames(2);
    }
    engine::AnimationState* st = (*doll->AniCtrl())["Ani_Bear_Skill_01"];
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(std::isfinite(st->time));
    EXPECT_GE(st->time, 0.0f);
    EXPECT_LE(st->time, st->length());
  }
  // A start within the clip plays on from where it was put.
  ASSERT_TRUE(Run("loaded.ActorCtrl.m_kAnimCtrl:CallAnimWithTime(AnimType.SKILL1, 0, 2, 1, 1, 0.5)"));
  Frames(3);
  EXPECT_NEAR((*doll->AniCtrl())["Ani_Bear_Skill_01"]->time, 0.75f + 3.0f / 30.0f, 1e-4f);
}

// A clip played once from a start fraction of no number (a script's 0/0)
// starts from its beginning and ends after its length; one given a speed of
// no number holds where it is. Its time stays a number either way.
TEST_F(DollScriptTest, AClipPlayedOnceFromNoNumberStillEnds) {
  lua::State& s = Scripts();
  ASSERT_TRUE(Run(R"(
    loaded = nil
    DollControl.CreateDollAsync("Monster_Bear", 100, "OnceDoll", nil, Vector3.New(0, 0, 0), Vector3.New(0, 0, 0),
      DollTypeEnum.Monster, false, false, false, function(d) loaded = d end)
  )"));
  ASSERT_TRUE(FramesUntil([&] { return !s.GetGlobal("loaded").IsNil(); }));
  auto* doll = engine::GameObject::Find("OnceDoll")->GetComponent<DollControl>();
  ASSERT_NE(doll, nullptr);
  ASSERT_NE(doll->AniCtrl(), nullptr);
  struct Row {
    const char* wrap;
    const char* speed;
    const char* fraction;
    bool ends;
  };
  // The skill clip lasts 1.5 s: 45 frames.
  const Row rows[] = {{"1", "1", "0/0", true}, {"0", "1", "0/0", true}, {"1", "0/0", "0.5", false},
                      {"8", "0/0", "0.5", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.wrap) + " " + r.speed + " " + r.fraction);
    ASSERT_TRUE(Run(std::string("ctrl = loaded.ActorCtrl.m_kAnimCtrl\n") +
                    "ctrl:CallAnimWithTime(AnimType.SKILL1, 0, " + r.wrap + ", 1, " + r.speed + ", " + r.fraction +
                    ")"));
    Frames(30);
    engine::AnimationState* st = (*doll->AniCtrl())["Ani_Bear_Skill_01"];
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(std::isfinite(st->time));
    ASSERT_TRUE(Run("playing = ctrl:IsPlayingAnim(AnimType.SKILL1)"));
    EXPECT_TRUE(s.GetGlobal("playing").AsBool());
    Frames(20);
    EXPECT_TRUE(std::isfinite(st->time));
    EXPECT_GE(st->time, 0.0f);
    EXPECT_LE(st->time, st->length());
    ASSERT_TRUE(Run("playing = ctrl:IsPlayingAnim(AnimType.SKILL1)"));
    EXPECT_EQ(s.GetGlobal("playing").AsBool(), !r.ends);
    ASSERT_TRUE(Run("ctrl:Stop(AnimType.SKILL1)"));
  }
}

// A doll a script made with the render-texture camera gives that camera
// back when it goes, whatever its type (the script may also have changed the
// type meanwhile): a hundred rounds leave no camera behind.
TEST_F(DollScriptTest, ADollWithARenderTextureCameraGivesItBackWhateverItsType) {
  Scripts();
  for (int round = 0; round < 100; ++round) {
    ASSERT_TRUE(Run("ROUND = " + std::to_string(round) + R"(
      local types = {DollTypeEnum.UIShow, DollTypeEnum.Monster, DollTypeEnum.UIShowRt}
      local k = ROUND % 3 + 1
      doll = DollControl.CreateDollAsync("Monster_Bear", 100, "CamDoll", nil, Vector3.New(0, 0, 5),
        Vector3.New(0, 0, 0), types[k], false, false, false, nil, true, 64, 64)
      if k == 3 then doll.DollType = DollTypeEnum.Player end
    )")) << round;
    if (round % 2 == 0) {
      auto* d = engine::GameObject::Find("CamDoll")->GetComponent<DollControl>();
      ASSERT_TRUE(FramesUntil([&] { return d->ModelObj() != nullptr; })) << round;
    }
    ASSERT_TRUE(Run("doll:Release() doll = nil")) << round;
    Frames(1);
    EXPECT_EQ(camera::RTCameraCtrl::CameraCount(), 0u) << round;
  }
  EXPECT_EQ(Uses("Monster_Bear"), 0);
}

}  // namespace
