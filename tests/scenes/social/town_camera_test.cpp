// The town's follow camera (area configurations by level, point objects on
// arrival), the area effects, and the entry sequences through the home door
// played on real animators and a real walk on the navigation mesh.
#include "scenes/social/area_effect_config.h"
#include "scenes/social/town_fixture.h"

namespace town_test {
namespace {

using camera::HeadLookCameraConfigObj;
using camera::HeadLookCameraType;
using engine::AnimatorConditionMode;
using engine::AnimatorTransition;

class TownCamera : public TownFixture {
 protected:
  // A trigger area with an area configuration of that level.
  engine::Collider* Area(const std::string& name, int level) {
    engine::GameObject* go = engine::GameObject::Create(name);
    auto* c = go->AddComponent<engine::BoxCollider>();
    c->set_isTrigger(true);
    auto* cfg = go->AddComponent<HeadLookCameraConfigObj>();
    cfg->m_Config->m_HeadLookCameraType = HeadLookCameraType::Area;
    cfg->m_Config->m_Level = level;
    return c;
  }
  static std::shared_ptr<camera::HeadLookCameraConfig> ConfigOf(engine::Collider* c) {
    return c->gameObject()->GetComponent<HeadLookCameraConfigObj>()->m_Config;
  }
  // The door: Default -> DoorOpen while "DoorOpen"; back when it clears;
  // DoorOpen -> Closing while "DoorClose", then Default.
  engine::Animator* Door() {
    auto* a = engine::GameObject::Create("HomeDoor")->AddComponent<engine::Animator>();
    a->AddState("Default", 1.0f, true);
    a->AddState("DoorOpen", 0.5f);
    a->AddState("Closing", 0.5f);
    a->defaultState = "Default";
    a->AddTransition({"Default", "DoorOpen", {{AnimatorConditionMode::If, "DoorOpen"}}});
    a->AddTransition({"DoorOpen", "Closing", {{AnimatorConditionMode::If, "DoorClose"}}});
    a->AddTransition({"DoorOpen", "Default", {{AnimatorConditionMode::IfNot, "DoorOpen"}}});
    a->AddTransition({"Closing", "Default", {}, 1.0f});
    a->SetEnabled(false);
    a->SetEnabled(true);
    return a;
  }
  // The camera moves: the flight (Camera_01, ending in Camera_02) when
  // `flight`, and the leave-home move (Camera_03).
  engine::Animator* CameraMoves(bool flight) {
    auto* a = engine::GameObject::Create("CameraMoves")->AddComponent<engine::Animator>();
    a->AddState("Idle", 1.0f, true);
    a->AddState("Camera_01", 1.0f);
    a->AddState("Camera_02", 0.5f);
    a->AddState("Camera_03", 1.0f);
    a->defaultState = "Idle";
    using C = engine::AnimatorCondition;
    if (flight) {
      a->AddTransition({"Idle", "Camera_01", {C{AnimatorConditionMode::If, "IsPlay"}}});
      a->AddTransition({"Camera_01", "Camera_02", {}, 1.0f});
      a->AddTransition({"Camera_02", "Camera_03", {C{AnimatorConditionMode::If, "IsPlay"}}, 1.0f});
    } else {
      a->AddTransition({"Idle", "Camera_03", {C{AnimatorConditionMode::If, "IsPlay"}}});
    }
    a->AddTransition({"Camera_03", "Idle", {C{AnimatorConditionMode::IfNot, "IsPlay"}}});
    a->SetEnabled(false);
    a->SetEnabled(true);
    return a;
  }
  int DoorSounds() { return test_support::SourcesPlaying(audio_->gameObject(), "door"); }
};

TEST_F(TownCamera, AreasSortByLevelAndLeavingFallsBackToTheNextAndThenThePlayer) {
  GameTownSceneControl* t = Town();
  Own(7);
  engine::Collider* low = Area("Low", 2);
  engine::Collider* high = Area("High", 5);
  t->OnOwnPlayerEnterArea(low);
  t->OnOwnPlayerEnterArea(high);
  t->OnOwnPlayerEnterArea(high);  // once in the list
  ASSERT_EQ(t->AreaCameraConfigs().size(), 2u);
  EXPECT_EQ(t->AreaCameraConfigs().front(), ConfigOf(high));
  EXPECT_EQ(head_->CameraType(), HeadLookCameraType::Area);
  EXPECT_EQ(head_->TargetConfig(), ConfigOf(high));
  t->OnOwnPlayerExitArea(high);
  EXPECT_EQ(head_->TargetConfig(), ConfigOf(low));
  t->OnOwnPlayerExitArea(low);
  EXPECT_EQ(head_->CameraType(), HeadLookCameraType::Player);
  // A point configuration as a trigger changes nothing: neither the camera
  // nor the area effects it carries.
  engine::Collider* point = Area("Point", 9);
  point->gameObject()->GetComponent<HeadLookCameraConfigObj>()->m_Config->m_HeadLookCameraType =
      HeadLookCameraType::Point;
  point->gameObject()->AddComponent<scenes::AreaEffectConfigObj>()->m_Configs.push_back(
      std::make_shared<scenes::AreaEffectConfig>());
  t->OnOwnPlayerEnterArea(point);
  EXPECT_TRUE(t->AreaCameraConfigs().empty());
  EXPECT_EQ(head_->CameraType(), HeadLookCameraType::Player);
  EXPECT_EQ(t->ActiveAreaEffectCount(), 0u);
  // Leaving it while in an area keeps the area's camera and effects.
  engine::Collider* low2 = Area("Low2", 2);
  low2->gameObject()->AddComponent<scenes::AreaEffectConfigObj>()->m_Configs.push_back(
      std::make_shared<scenes::AreaEffectConfig>());
  t->OnOwnPlayerEnterArea(low2);
  ASSERT_EQ(t->ActiveAreaEffectCount(), 1u);
  t->OnOwnPlayerExitArea(point);
  EXPECT_EQ(t->ActiveAreaEffectCount(), 1u);
  EXPECT_EQ(head_->TargetConfig(), ConfigOf(low2));
}

TEST_F(TownCamera, AreaEffectsStartAndStopAfterTheirOwnDelays) {
  GameTownSceneControl* t = Town();
  Own(7);
  auto* fxAnim = engine::GameObject::Create("Fx")->AddComponent<engine::Animator>();
  engine::GameObject* zone = engine::GameObject::Create("Zone");
  zone->AddComponent<engine::BoxCollider>()->set_isTrigger(true);
  auto* holder = zone->AddComponent<scenes::AreaEffectConfigObj>();
  auto entry = std::make_shared<scenes::AreaEffectConfig>();
  entry->m_EffectAnimator = fxAnim;
  entry->m_StartDelayTime = 2.0f;
  holder->m_Configs = {entry, nullptr};
  t->OnOwnPlayerEnterArea(zone->GetComponent<engine::Collider>());
  t->OnOwnPlayerEnterArea(zone->GetComponent<engine::Collider>());
  EXPECT_EQ(t->ActiveAreaEffectCount(), 1u);
  Frames(30);  // 1 s
  EXPECT_FALSE(fxAnim->GetBool("Start"));
  t->OnOwnPlayerExitArea(zone->GetComponent<engine::Collider>());
  Frames(1);
  EXPECT_TRUE(fxAnim->GetBool("Stop"));
  EXPECT_EQ(t->ActiveAreaEffectCount(), 0u);
  Frames(32);  // past 2 s: leaving cancelled the start scheduled at entering
  EXPECT_FALSE(fxAnim->GetBool("Start"));
}

TEST_F(TownCamera, ArrivingAtAConfiguredObjectTurnsTheCameraToItAndTheNextWalkTurnsItBack) {
  GameTownSceneControl* t = Town();
  Scripts();
  ASSERT_TRUE(Run("arrived = nil; town = {}; function onArrive(self, obj) arrived = obj.name end"));
  t->SetClickObjCallbackLuaFunc(Global("town").AsTable(), {}, {}, Global("onArrive").AsFunction(), {}, {});
  Own(7);
  Settle(2);
  engine::GameObject* statue = objsRoot_->Find("PF_root/PF_Statue")->gameObject();
  auto* cfg = statue->AddComponent<HeadLookCameraConfigObj>();
  cfg->m_Config->m_HeadLookCameraType = HeadLookCameraType::Point;
  cfg->m_IsSetConfigToTarget = true;
  ASSERT_TRUE(t->OwnPlayerGotoObj(statue));
  ASSERT_TRUE(FramesUntil([&] { return Global("arrived").AsString() == "PF_Statue"; }));
  EXPECT_EQ(head_->CameraType(), HeadLookCameraType::Point);
  EXPECT_EQ(head_->TargetConfig(), cfg->m_Config);
  ASSERT_TRUE(t->OwnPlayerGoto({-6, 0, -2}));
  Frames(2);
  EXPECT_EQ(head_->CameraType(), HeadLookCameraType::Player);
}

TEST_F(TownCamera, FirstEntryHidesThePlayerFliesWalksOutOfTheDoorAndFinishesOnce) {
  GameTownSceneControl* t = Town();
  t->m_HomeDoorAnimator = Door();
  t->m_CameraMoveAnimator = CameraMoves(true);
  t->m_RuntimeAnimatorController = "LeaveHome";
  Own(7);
  t->CreatePet("cat", 100, 7, {0, 0, 0}, false);
  Settle(2);
  int done = 0;
  t->EnterTownWithFirstEnterTownAni([&] { ++done; });
  EXPECT_FALSE(t->CanClick);
  EXPECT_TRUE(t->CameraAniStarted());
  Frames(5);
  EXPECT_FALSE(t->GetOwnPlayerObj()->activeSelf());  // hidden during the flight
  // The flight reaches Camera_02, plays its length, then leaves home.
  ASSERT_TRUE(FramesUntil([&] { return t->DoorOpening() || t->IsWalkingOut(); }, 120));
  EXPECT_GE(DoorSounds(), 1);
  EXPECT_FALSE(t->HomeDoorObstacle()->activeSelf());
  ASSERT_TRUE(FramesUntil([&] { return t->IsWalkingOut(); }, 60));
  EXPECT_TRUE(t->CanClick);
  EXPECT_TRUE(t->GetOwnPlayerObj()->activeSelf());
  // The walk ends at PF_Born; a second later the pet follows again.
  ASSERT_TRUE(FramesUntil([&] { return !t->IsWalkingOut(); }, 300));
  Frames(35);
  EXPECT_EQ(t->FindPet(7)->PetTarget(), t->OwnMoveCtrl()->transform());
  ASSERT_TRUE(FramesUntil([&] { return done == 1; }, 300));
  Frames(90);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(t->HomeDoorObstacle()->activeSelf());
  EXPECT_TRUE(t->OwnMoveCtrl()->IsJoyStickMode());
  EXPECT_FALSE(t->CameraAniPlaying());
}

TEST_F(TownCamera, EnteringAtOnceLetsThePetFollowAndOpensTheDoorOnce) {
  GameTownSceneControl* t = Town();
  engine::Animator* door = Door();
  t->m_HomeDoorAnimator = door;
  t->m_CameraMoveAnimator = CameraMoves(false);
  Own(7);
  t->CreatePet("cat", 100, 7, {0, 0, 0}, false);
  Frames(1);
  t->CanClick = false;
  t->EnterTownWithNoAni();
  t->EnterTownWithNoAni();
  EXPECT_TRUE(t->CanClick);
  EXPECT_EQ(t->FindPet(7)->PetTarget(), t->OwnMoveCtrl()->transform());
  Frames(2);
  EXPECT_EQ(door->currentStateName(), "DoorOpen");
  EXPECT_EQ(DoorSounds(), 1);
  // The open state's length later the door swings back.
  Frames(25);
  EXPECT_EQ(door->currentStateName(), "Default");
  EXPECT_FALSE(door->GetBool("DoorOpen"));
}

TEST_F(TownCamera, GoingHomeClosesTheDoorHidesThePlayerAndFinishesAfterTheDelay) {
  GameTownSceneControl* t = Town();
  engine::Animator* door = Door();
  t->m_HomeDoorAnimator = door;
  Own(7);
  t->CreatePet("cat", 100, 7, {0, 0, 0}, false);
  Settle();
  int done = 0;
  t->TryPlayGoHome(2.0f, [&] { ++done; });
  EXPECT_FALSE(t->CanClick);
  EXPECT_TRUE(t->IsWalkingIn());
  EXPECT_FLOAT_EQ(t->OwnMoveCtrl()->StopDistance(), 0.0f);
  EXPECT_EQ(t->FindPet(7)->PetTarget(), nullptr);
  Frames(10);
  EXPECT_EQ(door->currentStateName(), "DoorOpen");
  Frames(52);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(t->IsWalkingIn());
  EXPECT_FALSE(t->GetOwnPlayerObj()->activeSelf());
  EXPECT_FALSE(t->CanClick);
  EXPECT_GE(DoorSounds(), 1);
}

TEST_F(TownCamera, ASecondWalkHomeReplacesTheFirstsDelayedSteps) {
  GameTownSceneControl* t = Town();
  t->m_HomeDoorAnimator = Door();
  Own(7);
  Settle();
  int first = 0, second = 0;
  t->TryPlayGoHome(2.0f, [&] { ++first; });
  Frames(30);  // 1 s
  t->TryPlayGoHome(2.0f, [&] { ++second; });
  Frames(40);  // 2.3 s after the first call: the first walk's end would have run
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(t->GetOwnPlayerObj()->activeSelf());
  EXPECT_TRUE(t->IsWalkingIn());
  Frames(25);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(t->GetOwnPlayerObj()->activeSelf());
}

// Going home while the leave-home steps are pending stops them: the
// walk-out step never runs, and the go-home walk ends as its own.
TEST_F(TownCamera, GoingHomeStopsThePendingLeaveHomeSteps) {
  GameTownSceneControl* t = Town();
  t->m_HomeDoorAnimator = Door();
  t->m_CameraMoveAnimator = CameraMoves(false);
  Own(7);
  Settle();
  int done = 0;
  t->TryPlayLeaveHome();
  Frames(15);  // 0.5 s: the player is not out yet
  EXPECT_FALSE(t->IsWalkingOut());
  t->TryPlayGoHome(2.0f, [&] { ++done; });
  Frames(18);  // 1.1 s after leaving began: its walk-out step would have run
  EXPECT_FALSE(t->IsWalkingOut());
  ASSERT_TRUE(FramesUntil([&] { return done == 1; }, 60));
  EXPECT_FALSE(t->GetOwnPlayerObj()->activeSelf());
  Frames(60);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(t->IsWalkingOut());
}

TEST_F(TownCamera, LeavingHomeAloneWalksOutAndFinishesAfterTheLeaveHomeMove) {
  GameTownSceneControl* t = Town();
  t->m_HomeDoorAnimator = Door();
  t->m_CameraMoveAnimator = CameraMoves(false);
  t->m_RuntimeAnimatorController = "LeaveHome";
  Own(7);
  Settle();
  int done = 0;
  t->EnterTownWithLeaveHomeAni([&] { ++done; });
  EXPECT_FALSE(t->CanClick);
  EXPECT_FALSE(t->HomeDoorObstacle()->activeSelf());
  EXPECT_EQ(t->m_CameraMoveAnimator->runtimeAnimatorController, "LeaveHome");
  Frames(32);  // past the door's 1 s: the player stands in the doorway, walking out
  EXPECT_TRUE(t->CanClick);
  EXPECT_TRUE(t->IsWalkingOut());
  EXPECT_TRUE(t->GetOwnPlayerObj()->activeSelf());
  ASSERT_TRUE(FramesUntil([&] { return done == 1; }, 200));
  Frames(80);  // 2.5 s after walking out: obstacle back, joystick on
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(t->HomeDoorObstacle()->activeSelf());
  EXPECT_TRUE(t->OwnMoveCtrl()->IsJoyStickMode());
  EXPECT_FALSE(t->m_CameraMoveAnimator->enabled());
}

TEST_F(TownCamera, YawAngleIsZeroWithoutCameraAndTheCurrentConfigurationsOtherwise) {
  GameTownSceneControl* t = Town();
  EXPECT_EQ(t->GetHeadLookCameraYawAngle(), 0.0f);
  Own(7);
  EXPECT_FLOAT_EQ(t->GetHeadLookCameraYawAngle(), head_->NowConfig()->m_YawAngle);
}

}  // namespace
}  // namespace town_test
