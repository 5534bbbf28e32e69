// The battle scene access: the battle camera's look-ups and look-at
// operations on a battle scene's camera rig, the pause without timelines,
// and PauseObject's freeze and resume of what animates under an effect.
#include <gtest/gtest.h>

#include "camera/battle_camera.h"
#include "camera/touch_camera.h"
#include "engine/animation/animation.h"
#include "engine/render/renderer.h"
#include "engine/objects/transform.h"
#include "timeline_fixture.h"

namespace battle_test {
namespace {

using engine::GameObject;

// The fixture boots without a camera rig. A test that needs one calls Rig itself, so it can also
// check what the look-ups do before the rig exists.
class BattleEngineTest : public TimelineFixture {
 protected:
  void SetUp() override {
    TimelineFixture::SetUp();
    Boot();
  }
  // "BattleCamera" with its camera node and the five look-at nodes.
  camera::BattleCamera* Rig(bool touch = true) {
    // The look-at nodes hang directly under the root, beside CameraNode and not under it, so their
    // path from the root is one name deep, as in BattleCamera/Node3_SelfRangeAttack.
    GameObject* root = GameObject::Create("BattleCamera");
    GameObject* node = GameObject::Create("CameraNode");
    node->transform()->SetParent(root->transform(), false);
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetParent(node->transform(), false);
    for (const char* n : {"Node1_EnemyFront", "Node2_Default", "Node3_SelfRangeAttack", "Node4_WinSelfFront",
                          "Node5_BattleTactics"}) {
      GameObject* look = GameObject::Create(n);
      look->transform()->SetParent(root->transform(), false);
    }
    // Both components sit on the Camera object. With touch false only the BattleCamera is added,
    // which gives the rig that the root look-up reports as incomplete.
    if (touch) cam->AddComponent<camera::TouchCamera>();
    return cam->AddComponent<camera::BattleCamera>();
  }
};

TEST_F(BattleEngineTest, BattleCameraRootIsFoundWithItsComponents) {
  EXPECT_EQ(KyrelBattleEngine::GetBattleCameraRoot(), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[GetBattleCameraRoot]no BattleCamera node in this scene"));
  // Before the root is found the camera operations do nothing.
  KyrelBattleEngine::CameraLookAtPos(2, true);
  // The rig now stands in the scene, but the last root look-up failed and none has run since.
  // CameraLookAtPos does not search by itself, so the target stays null until GetBattleCameraRoot
  // succeeds.
  camera::BattleCamera* cam = Rig();
  KyrelBattleEngine::CameraLookAtPos(2, true);
  EXPECT_EQ(cam->Target(), nullptr);
  // Drops the error of the failed look-up above, so that the zero count below speaks for the
  // successful one alone.
  log_.Clear();
  GameObject* root = KyrelBattleEngine::GetBattleCameraRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "BattleCamera");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
  EXPECT_EQ(KyrelBattleEngine::GetBattleCameraRoot(), root);

  struct Row {
    int pos;
    const char* node;
  };
  // Positions count from 1, in the order of the node names: 1 gives Node1_EnemyFront and 5 gives
  // Node5_BattleTactics.
  for (const Row& r : {Row{1, "Node1_EnemyFront"}, Row{2, "Node2_Default"}, Row{3, "Node3_SelfRangeAttack"},
                       Row{4, "Node4_WinSelfFront"}, Row{5, "Node5_BattleTactics"}}) {
    KyrelBattleEngine::CameraLookAtPos(r.pos, false);
    ASSERT_NE(cam->Target(), nullptr);
    EXPECT_EQ(cam->Target()->gameObject()->name(), r.node);
  }
  // The two values just outside the range 1 to 5. The log is cleared on each pass, so each value
  // has to raise its own error.
  for (int pos : {0, 6}) {
    log_.Clear();
    KyrelBattleEngine::CameraLookAtPos(pos, false);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[CameraLookAtPos]pos is out of range"));
  }
  // Position 3 is in range but its node is now gone, which is a separate failure with its own
  // message naming the position.
  engine::Object::DestroyImmediate(GameObject::Find("BattleCamera/Node3_SelfRangeAttack"));
  KyrelBattleEngine::CameraLookAtPos(3, false);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[GetBattleCamera]no target pos:3"));

  // The actor look-at follows the component's switch; the node look-at does not.
  KyrelBattleEngine::CameraLookAtActor(bear_, false);
  EXPECT_EQ(cam->Target(), bear_->transform());
  KyrelBattleEngine::ActiveBattleCamera(false);
  EXPECT_FALSE(cam->enabled());
  KyrelBattleEngine::CameraLookAtActor(wolf_, false);
  EXPECT_EQ(cam->Target(), bear_->transform());
  // The BattleCamera is still disabled here, yet the target moves from the bear to the node.
  KyrelBattleEngine::CameraLookAtPos(1, false);
  EXPECT_EQ(cam->Target()->gameObject()->name(), "Node1_EnemyFront");
  KyrelBattleEngine::ActiveTouchCamera(true);
  EXPECT_TRUE(cam->GetComponent<camera::TouchCamera>()->IsActive());
}

TEST_F(BattleEngineTest, CameraNodeWithoutTouchCameraStillYieldsTheBattleCamera) {
  camera::BattleCamera* cam = Rig(false);
  ASSERT_NE(KyrelBattleEngine::GetBattleCameraRoot(), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[GetBattleCamera]no TouchCamera component on camera node"));
  // The missing TouchCamera costs exactly one error and does not stop the look-up: the root is
  // returned and the look-at below still works.
  EXPECT_EQ(log_.Count(engine::LogType::Error), 1u);
  KyrelBattleEngine::ActiveTouchCamera(true);  // nothing to switch
  KyrelBattleEngine::CameraLookAtPos(4, false);
  EXPECT_EQ(cam->Target()->gameObject()->name(), "Node4_WinSelfFront");
}

TEST_F(BattleEngineTest, PauseWithoutTimelinesOnlySetsTheFlag) {
  KyrelBattleEngine::Pause(true);
  EXPECT_TRUE(KyrelBattleEngine::IsPause);
  KyrelBattleEngine::Pause(false);
  // IsPause is static, so this resume also leaves the flag cleared when the test ends.
  EXPECT_FALSE(KyrelBattleEngine::IsPause);
  // Roots are found once and kept.
  GameObject* skill = KyrelBattleEngine::GetSkillRoot();
  EXPECT_EQ(KyrelBattleEngine::GetSkillRoot(), skill);
  EXPECT_EQ(skill->name(), "SkillRoot");
}

TEST_F(BattleEngineTest, PauseObjectGivesBackTheSpeedsFromBeforeThePause) {
  GameObject* fx = GameObject::Create("Fx");
  auto* anim = fx->AddComponent<engine::Animation>();
  // The speeds differ from 1 and from each other, so a resume that wrote a default or one shared
  // value to all of them would fail.
  anim->AddClip("Slow", 1.0f);
  anim->AddClip("Fast", 1.0f);
  (*anim)["Slow"]->speed = 0.5f;
  (*anim)["Fast"]->speed = 1.5f;
  GameObject* child = GameObject::Create("Child");
  child->transform()->SetParent(fx->transform(), false);
  // These components sit on a child while the Animation sits on fx itself, so the freeze has to
  // reach down the hierarchy.
  auto* animator = child->AddComponent<engine::Animator>();
  animator->speed = 2.0f;
  auto* ps = child->AddComponent<engine::ParticleSystem>();
  ps->simulationSpeed = 0.7f;
  auto* trail = child->AddComponent<engine::TrailRenderer>();
  trail->time = 3.0f;
  auto* cmd = fx->AddComponent<battle::KyrelCmtBase>();

  cmd->PauseObject(fx, true);
  EXPECT_FLOAT_EQ((*anim)["Slow"]->speed, 0.0f);
  EXPECT_FLOAT_EQ((*anim)["Fast"]->speed, 0.0f);
  EXPECT_FLOAT_EQ(animator->speed, 0.0f);
  EXPECT_FLOAT_EQ(ps->simulationSpeed, 0.0f);
  // A trail is held by raising its time to a huge value, where the speeds above are held by
  // dropping to 0.
  EXPECT_FLOAT_EQ(trail->time, 1000000.0f);
  // Recording again here would store the frozen values: Slow would be noted as 0 instead of 0.5,
  // and the resume would leave it standing still.
  cmd->PauseObject(fx, true);  // a second freeze keeps the first record
  // A trail that appears during the pause keeps its own time.
  GameObject* late = GameObject::Create("Late");
  late->transform()->SetParent(fx->transform(), false);
  auto* lateTrail = late->AddComponent<engine::TrailRenderer>();
  lateTrail->time = 2.0f;

  // The late trail has no record from the freeze, so the resume must leave its 2.0 as it is,
  // neither resetting it nor giving it the 3.0 of the other trail.
  cmd->PauseObject(fx, false);
  EXPECT_FLOAT_EQ((*anim)["Slow"]->speed, 0.5f);
  EXPECT_FLOAT_EQ((*anim)["Fast"]->speed, 1.5f);
  EXPECT_FLOAT_EQ(animator->speed, 2.0f);
  EXPECT_FLOAT_EQ(ps->simulationSpeed, 0.7f);
  EXPECT_FLOAT_EQ(trail->time, 3.0f);
  EXPECT_FLOAT_EQ(lateTrail->time, 2.0f);
}

TEST_F(BattleEngineTest, CommandPoolsCarryTheCommandsInstanceId) {
  GameObject* proto = GameObject::Create("Spark");
  proto->SetActive(false);
  auto* a = GameObject::Create("A")->AddComponent<battle::KyrelCmtBase>();
  auto* b = GameObject::Create("B")->AddComponent<battle::KyrelCmtBase>();
  // Both commands ask for the same base name. The instance id appended to it keeps the pools
  // apart: with id 12 the name would be Fx_Spark12.
  core::GameObjectPool* pa = a->CreateCommandPool("Fx_Spark", battle::PoolRootType::SKILL, proto);
  core::GameObjectPool* pb = b->CreateCommandPool("Fx_Spark", battle::PoolRootType::OTHER, proto);
  ASSERT_TRUE(pa && pb);
  EXPECT_NE(pa, pb);
  EXPECT_EQ(pa->Name(), "Fx_Spark" + std::to_string(a->GetInstanceID()));
  core::GameObjectPool* pc = a->CreateCommandPool("Fx_Actor", battle::PoolRootType::ACTOR, proto);
  ASSERT_NE(pc, nullptr);
  // Reading front() relies on a pool holding at least one object as soon as it is created.
  EXPECT_EQ(pc->GetAllObjects().front()->transform()->parent()->gameObject(), KyrelBattleEngine::GetActorRoot());
  // A pool of type OTHER has its objects under the skill root.
  EXPECT_EQ(pb->GetAllObjects().front()->transform()->parent()->gameObject(), KyrelBattleEngine::GetSkillRoot());
  a->ClearCommandPool(pa);
  // The pool is looked up by its full name, rebuilt from the id of the command, since pa was given
  // up by the call above and must not be read through any more.
  EXPECT_EQ(Pools().GetPool(pa == nullptr ? "" : "Fx_Spark" + std::to_string(a->GetInstanceID())), nullptr);
  a->ClearCommandPool(nullptr);  // ignored
}

}  // namespace
}  // namespace battle_test
