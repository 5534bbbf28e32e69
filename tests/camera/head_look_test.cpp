// The follow camera and its configurations, on a town-like scene: the scene
// controller's object with the camera and its configuration object, the
// player, the main camera and the game manager's camera module.
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "camera/lerp_move_camera.h"
#include "camera_fixture.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/objects/template.h"
#include "ui/tween/bezier_curve.h"

namespace camera_test {
namespace {

using camera::HeadLookCamera;
using camera::HeadLookCameraConfig;
using camera::HeadLookCameraConfigObj;
using engine::Vector3;

// Each test gets a fresh scene from SetUp: one object holds both the follow camera and its
// configuration object, and the player stands apart from it. Tests then steer through follow_ or
// obj_, run frames, and read the result from cam_'s transform, so what they check is the pose that
// reaches the main camera and not only the follow camera's inner state.
class HeadLookTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    cam_ = MakeMainCamera("Main Camera", nullptr, 60.0f);
    player_ = engine::GameObject::Create("Player");
    engine::GameObject* ctrl = engine::GameObject::Create("TownScene");
    // No call links these two components; being on the same object is their only tie, so a test
    // that needs the pair must not split them.
    obj_ = ctrl->AddComponent<HeadLookCameraConfigObj>();
    follow_ = ctrl->AddComponent<HeadLookCamera>();
    MakeGameManager();
  }
  // The scene's start of the follow: aim at the player and hand the camera back.
  void Follow() {
    // A null configuration selects the player mode, in which the camera uses the scene's own
    // configuration object. The true and false pair that follows begins and ends an animation
    // state, and it is the ending that leaves the follow in charge.
    follow_->SetTarget(player_->transform(), nullptr, false);
    follow_->CameraAniState(true, false);
    follow_->CameraAniState(false, false);
  }
  // The engine's factories make these objects and the fixture only points at them, so it deletes
  // none.
  engine::Camera* cam_ = nullptr;
  engine::GameObject* player_ = nullptr;
  HeadLookCameraConfigObj* obj_ = nullptr;
  HeadLookCamera* follow_ = nullptr;
};

TEST_F(HeadLookTest, ANewConfigurationAndACopyHoldTheirDefaults) {
  HeadLookCameraConfig c;
  EXPECT_EQ(c.m_HeadLookCameraType, camera::HeadLookCameraType::None);
  EXPECT_FLOAT_EQ(c.m_CameraFOV, 45.0f);
  EXPECT_FLOAT_EQ(c.m_Distance, 20.0f);
  EXPECT_FLOAT_EQ(c.m_YawAngle, -15.0f);
  EXPECT_FLOAT_EQ(c.m_PitchAngle, 30.0f);
  EXPECT_FLOAT_EQ(c.m_CameraSpeed, 10.0f);
  EXPECT_FLOAT_EQ(c.m_ChangeSpeed, 1.0f);
  EXPECT_FLOAT_EQ(c.m_DistancePectMin, 20.0f);
  EXPECT_FLOAT_EQ(c.m_DistancePect, 100.0f);
  EXPECT_FLOAT_EQ(c.m_ActionTimeDelay, -1.0f);
  EXPECT_EQ(c.m_AudioID, -1);
  EXPECT_FLOAT_EQ(c.m_MaxDis, -1.0f);
  EXPECT_TRUE(Near(c.m_CameraLookOffset, {0, 0, 0}));
  EXPECT_TRUE(c.CurvePoints.empty());
  EXPECT_FALSE(c.m_HasCurve);
  // Each value set here differs from its default, so the copy shows which fields are carried over
  // and which start again.
  c.m_ChangeSpeed = 5.0f;
  c.m_DistancePect = 60.0f;
  c.m_YawAngle = 12.0f;
  c.m_PitchAngle = 40.0f;
  c.m_Distance = 7.0f;
  c.m_CameraFOV = 30.0f;
  c.m_CameraSpeed = 3.0f;
  c.m_CameraLookOffset = {0, 2, 0};
  c.m_Name = "Fountain";
  // Copying is deliberately partial: angles, distance, field of view, camera speed and look offset
  // come across, while change speed, zoom and name return to their defaults. The 5 becomes 1, the
  // 60 becomes 100 and the name is empty.
  HeadLookCameraConfig copy(c);
  EXPECT_FLOAT_EQ(copy.m_ChangeSpeed, 1.0f);
  EXPECT_FLOAT_EQ(copy.m_DistancePect, 100.0f);
  EXPECT_TRUE(copy.m_Name.empty());
  EXPECT_FLOAT_EQ(copy.m_YawAngle, 12.0f);
  EXPECT_FLOAT_EQ(copy.m_PitchAngle, 40.0f);
  EXPECT_FLOAT_EQ(copy.m_Distance, 7.0f);
  EXPECT_FLOAT_EQ(copy.m_CameraFOV, 30.0f);
  EXPECT_FLOAT_EQ(copy.m_CameraSpeed, 3.0f);
  EXPECT_TRUE(Near(copy.m_CameraLookOffset, {0, 2, 0}));
}

TEST_F(HeadLookTest, TheCameraGivesItsConfigurationObjectTheDefaultCurve) {
  EXPECT_EQ(obj_->m_Config->m_Name, "TownScene");
  EXPECT_TRUE(obj_->HasCurve());
  // The zoom is a static member shared by every follow camera, not a field of this one. It stands
  // at 50 here, and the tests below count on that starting value.
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 50.0f);
  ui::BezierCurve* curve = obj_->Curve();
  ASSERT_NE(curve, nullptr);
  engine::GameObject* root = curve->gameObject();
  EXPECT_EQ(root->name(), "CurveRoot");
  EXPECT_EQ(root->transform()->parent(), obj_->transform());
  EXPECT_EQ(root->transform()->GetSiblingIndex(), 0);
  ASSERT_EQ(curve->pointCount(), 3);
  const Vector3 pos[] = {{0, 0, 0}, {0, -3, -18}, {0, 0, -30}};
  const Vector3 handle[] = {{0, 3, 4}, {0, 0, 2}, {0, -2, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Near((*curve)[i]->localPosition(), pos[i]));
    EXPECT_TRUE(Near((*curve)[i]->handle1(), handle[i]));
    // The second handle is the first one mirrored through its anchor, which keeps the curve smooth
    // there; only handle1 needs to be given.
    EXPECT_TRUE(Near((*curve)[i]->handle2(), -handle[i]));
  }
  // Off: the root and the curve go; on again: a fresh default curve.
  obj_->SetHasCurve(false);
  EXPECT_EQ(obj_->Curve(), nullptr);
  EXPECT_EQ(obj_->transform()->childCount(), 0);
  obj_->SetHasCurve(true);
  EXPECT_EQ(obj_->Curve()->pointCount(), 3);
}

TEST_F(HeadLookTest, AnAuthoredCurveStaysAsItIs) {
  engine::GameObject* poi = engine::GameObject::Create("Statue");
  engine::GameObject* root = engine::GameObject::Create("CurveRoot");
  root->transform()->SetParent(poi->transform(), false);
  auto* curve = root->AddComponent<ui::BezierCurve>();
  // Two points, where the default curve has three, so the count alone tells whether the authored
  // curve was kept or replaced.
  curve->AddPointAt({1, 1, 1}, true);
  curve->AddPointAt({2, 2, 2}, true);
  auto* o = poi->AddComponent<HeadLookCameraConfigObj>();
  o->SetHasCurve(true);
  EXPECT_EQ(o->Curve(), curve);
  EXPECT_EQ(curve->pointCount(), 2);
}

TEST_F(HeadLookTest, CurvesLerpAndLoadOnlyFromWholeAnchorPairs) {
  ui::BezierCurve* curve = obj_->Curve();
  // The list alternates anchor and first handle: entry 2b is the position of anchor b and entry 2b
  // + 1 its handle1. Six entries therefore fit the three anchors of the default curve.
  std::vector<Vector3> six = {{1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, 2, 0}, {3, 0, 0}, {0, 3, 0}};
  obj_->LerpToNewCurve({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}, 1.0f);  // 4: another anchor count
  obj_->LerpToNewCurve(std::vector<Vector3>(7, Vector3(9.0f)), 1.0f);        // 7: odd
  // Both unfit lists must leave the curve untouched even at a blend of 1, which would otherwise
  // have moved this anchor to (9, 9, 9).
  EXPECT_TRUE(Near((*curve)[1]->localPosition(), {0, -3, -18}));
  obj_->LerpToNewCurve(six, 0.5f);
  // Half way from (0, -3, -18) to (2, 0, 0).
  EXPECT_TRUE(Near((*curve)[1]->localPosition(), {1, -1.5f, -9}));
  obj_->LerpToNewCurve(six, 1.0f);
  for (int b = 0; b < 3; ++b) {
    EXPECT_TRUE(Near((*curve)[b]->localPosition(), six[2 * b]));
    EXPECT_TRUE(Near((*curve)[b]->handle1(), six[2 * b + 1]));
  }
  obj_->LoadToCurve({{0, 0, 0}, {0, 1, 1}, {0, 0, -10}, {0, 1, 0}, {5, 5, 5}});  // 5: ignored
  EXPECT_EQ(obj_->Curve()->pointCount(), 3);
  // Loading, unlike blending, may change the number of anchors: four entries make two, in place of
  // the three before.
  obj_->LoadToCurve({{0, 0, 0}, {0, 1, 1}, {0, 0, -10}, {0, 1, 0}});
  ASSERT_EQ(obj_->Curve()->pointCount(), 2);
  EXPECT_TRUE(Near((*obj_->Curve())[1]->localPosition(), {0, 0, -10}));
  EXPECT_TRUE(Near((*obj_->Curve())[0]->handle1(), {0, 1, 1}));
}

TEST_F(HeadLookTest, TheCameraFollowsThePlayerAlongTheCurveAtTheSharedZoom) {
  player_->transform()->SetPosition({10, 0, 5});
  Follow();
  Frames(600);
  // On the curve at half its length, the root at the player turned by the
  // configuration's pitch and yaw, and looking at the player.
  engine::Vector3 dir;
  // 0.5 is the shared zoom of 50 percent as a fraction of the curve's length. The direction is an
  // output the call requires; the test has no use for it.
  const Vector3 want = obj_->Curve()->GetPointAt(0.5f, dir);
  EXPECT_TRUE(Near(obj_->Curve()->transform()->position(), {10, 0, 5}));
  EXPECT_TRUE(Near(cam_->transform()->position(), want, 1e-2f));
  EXPECT_TRUE(Near(cam_->transform()->forward(), glm::normalize(Vector3(10, 0, 5) - want), 1e-3f));
  EXPECT_FLOAT_EQ(cam_->fieldOfView, 45.0f);
  EXPECT_FALSE(follow_->SpeedTweenRunning());
  // A paused game moves nothing.
  const Vector3 held = cam_->transform()->position();
  engine::Time::SetTimeScale(0.0f);
  player_->transform()->SetPosition({20, 0, 5});
  Frames(10);
  EXPECT_TRUE(Near(cam_->transform()->position(), held));
  // The time scale is global engine state, so it is put back to keep the pause from outlasting
  // this test.
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(HeadLookTest, ABlockingBoxPullsTheCameraInAndOtherTagsDoNot) {
  follow_->IsUseCameraBlock = true;
  Follow();
  Frames(600);
  const Vector3 free = cam_->transform()->position();
  // The player was never moved from the origin, so the length of the camera's position is also its
  // distance from the player.
  const float reach = glm::length(free);
  ASSERT_GT(reach, 5.0f);
  // A wall across the line from the player to the camera, half way.
  engine::GameObject* wall = engine::GameObject::Create("Wall");
  wall->transform()->SetPosition(free * 0.5f);
  // The wall's thin side lies along the line of sight, so the ray meets its near face at half the
  // reach less 0.1, half the thickness of 0.2.
  wall->transform()->SetRotation(engine::LookRotation(free));
  wall->AddComponent<engine::BoxCollider>()->set_size({30, 30, 0.2f});
  Frames(30);
  EXPECT_FALSE(follow_->Blocked());  // untagged: ignored
  wall->SetTag(HeadLookCamera::kBlockTag);
  Frames(1);
  ASSERT_TRUE(follow_->Blocked());
  engine::RaycastHit hit;
  // The test casts the same ray itself, from the player towards the free position. The blocked
  // camera must want exactly that hit point, with no margin in front of the wall.
  ASSERT_TRUE(engine::Physics::Raycast(Vector3(0.0f), glm::normalize(free), hit, reach));
  EXPECT_TRUE(Near(follow_->WantedPos(), hit.point, 1e-3f));
  // Taken after the first blocked frame: from then on the camera still moves in, but its rotation
  // must not change until the way is clear.
  const engine::Quaternion frozen = cam_->transform()->rotation();
  Frames(120);
  EXPECT_TRUE(Near(cam_->transform()->position(), hit.point, 1e-2f));
  EXPECT_TRUE(Near(cam_->transform()->rotation(), frozen));
  // Once the wall is gone the camera eases back out.
  engine::Object::DestroyImmediate(wall);
  Frames(1);
  EXPECT_FALSE(follow_->Blocked());
  // Being unblocked changes the wanted position straight away but not the camera's own. The
  // distance after one frame is kept to show that it then grows gradually, before the last check
  // finds it back at the free position.
  const float out1 = glm::length(cam_->transform()->position());
  Frames(240);
  EXPECT_GT(glm::length(cam_->transform()->position()), out1);
  Frames(360);
  EXPECT_TRUE(Near(cam_->transform()->position(), free, 1e-2f));
}

TEST_F(HeadLookTest, ACurveSwitchedOffIsReportedOnceNotEveryFrame) {
  Follow();
  Frames(2);
  // The capture starts once the follow is running, so that only messages about the missing curve
  // are counted.
  engine::LogCapture log;
  obj_->SetHasCurve(false);
  Frames(30);
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "m_HasCurve[False],m_Curve == null"));
  // Frames with the curve present rearm the report, so the second loss adds exactly one more
  // error, two in total.
  obj_->SetHasCurve(true);
  Frames(2);
  obj_->SetHasCurve(false);
  Frames(2);
  EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
}

TEST_F(HeadLookTest, TheZoomStaysBetweenTheMinimumAndAHundred) {
  follow_->ChangeCameraDistanceByOffset(1000.0f);  // no target yet: only the upper limit
  // An offset of 1000 raises the zoom from 50 to 70, which is 0.02 percent for each unit. The next
  // call would overshoot by far and stops at 100.
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 70.0f);
  follow_->ChangeCameraDistanceByOffset(1e6f);
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 100.0f);
  follow_->ChangeCameraDistanceByOffset(-1e7f);
  // The lower limit comes from the configuration in use, and without a target there is none, so
  // the zoom may fall below zero. After SetTarget the same offset stops at 20, the default
  // minimum.
  EXPECT_LT(HeadLookCamera::Patch_DistancePect, 0.0f);
  follow_->SetTarget(player_->transform(), nullptr, false);
  follow_->ChangeCameraDistanceByOffset(-1e7f);
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 20.0f);
  // From 0 (as the map scenes start) the zoom rises towards the minimum at the change speed.
  HeadLookCamera::Patch_DistancePect = 0.0f;
  follow_->CameraAniState(true, false);
  follow_->CameraAniState(false, false);
  Frames(1, 0.1f);
  // The step is the gap to the minimum times change speed times frame time: (20 - 0) * 1 * 0.1 =
  // 2.
  EXPECT_NEAR(HeadLookCamera::Patch_DistancePect, 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(follow_->NowConfig()->m_DistancePect, HeadLookCamera::Patch_DistancePect);
}

TEST_F(HeadLookTest, OrbitModeCirclesAPointAndGoingBackToThePlayerSnapsTheConfiguration) {
  Follow();
  Frames(240);
  engine::GameObject* poi = engine::GameObject::Create("Fountain");
  poi->transform()->SetPosition({30, 0, 0});
  auto config = std::make_shared<HeadLookCameraConfig>();
  config->m_Distance = 10.0f;
  config->m_PitchAngle = 20.0f;
  config->m_YawAngle = 90.0f;
  config->m_DistancePect = 50.0f;
  config->m_ChangeSpeed = 2.0f;
  follow_->SetTarget(poi->transform(), config, false);
  // The configuration's own type was left at None; handing one to SetTarget is enough to enter the
  // point mode, and a null one below returns to the player mode.
  EXPECT_EQ(follow_->CameraType(), camera::HeadLookCameraType::Point);
  Frames(600);
  // The orbit radius is distance times zoom, 10 * 50 / 100 = 5, laid out behind the point and then
  // turned by pitch and yaw. No curve takes part in this mode.
  const Vector3 orbit = Vector3(30, 0, 0) + engine::Euler(20, 90, 0) * Vector3(0, 0, -5);
  EXPECT_TRUE(Near(cam_->transform()->position(), orbit, 1e-2f));
  follow_->SetTarget(player_->transform(), nullptr, false);
  EXPECT_EQ(follow_->CameraType(), camera::HeadLookCameraType::Player);
  // A single frame is the point of this check: a gradual blend from 2 would still be short of 1,
  // so equality shows that the player's configuration was taken whole.
  Frames(1);
  EXPECT_FLOAT_EQ(follow_->NowConfig()->m_ChangeSpeed, 1.0f);  // snapped to the player's
}

// A script puts the followed player where no number is, for one frame, or
// at an infinity: the camera holds where it stood, and follows again once
// the player is back.
TEST_F(HeadLookTest, APlayerPutWhereNoNumberIsAndBackIsFollowedAgain) {
  Scripts();
  struct Row {
    const char* name;
    const char* lost;
  };
  // In Lua a division by zero raises no error: 0/0 gives a NaN and 1/0 an infinity, which is how a
  // script can produce such positions.
  const Row rows[] = {{"no number", "Vector3.New(0/0, 0, 0)"},
                      {"an infinity", "Vector3.New(1/0, 0, 0)"},
                      {"minus infinity up", "Vector3.New(0, -1/0, 0)"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    player_->transform()->SetPosition({0, 0, 0});
    Follow();
    Frames(1200);
    // The wanted position is kept as well as the camera's, because a NaN that enters a blended
    // value stays there: each later blend with it is a NaN again, however good the new target is.
    const Vector3 settled = cam_->transform()->position(), wanted = follow_->WantedPos();
    ASSERT_TRUE(engine::Finite(settled));
    ASSERT_TRUE(Run(std::string("GameObject.Find('Player').transform.position = ") + row.lost));
    // Exactly one frame sees the lost position. The many frames after it give the follow time to
    // settle, so any remaining difference comes from state that was spoiled.
    Frames(1);
    ASSERT_TRUE(Run("GameObject.Find('Player').transform.position = Vector3.New(0, 0, 0)"));
    Frames(1200);
    EXPECT_TRUE(Near(cam_->transform()->position(), settled, 1e-2f)) << cam_->transform()->position().x;
    EXPECT_TRUE(Near(follow_->WantedPos(), wanted, 1e-2f));
  }
}

// A script gives the player's configuration no number or an infinity in a
// field the camera blends towards, for one frame, and puts it back: the
// camera holds where it stood, and follows as before once the field is back.
TEST_F(HeadLookTest, AConfigurationFieldOfNoNumberForAFrameAndBackIsFollowedAgain) {
  Scripts();
  script::LuaManager::Find()->state()->SetGlobal("obj", obj_);
  // The default curve's anchors and handles, the first anchor's x given.
  auto points = [](const std::string& x) {
    return "{Vector3.New(" + x +
           ", 0, 0), Vector3.New(0, 3, 4), Vector3.New(0, -3, -18), Vector3.New(0, 0, 2),"
           " Vector3.New(0, 0, -30), Vector3.New(0, -2, 0)}";
  };
  struct Row {
    const char* field;
    std::string lost;
  };
  // Fields go by their script names, so the look offset has no m_ prefix here. The rows cover
  // rates, blended numbers, a vector and the curve's points, since each could carry a NaN into the
  // camera's state.
  const Row rows[] = {{"m_ChangeSpeed", "0/0"},
                      {"m_CameraSpeed", "0/0"},
                      {"m_CameraFOV", "1/0"},
                      {"m_PitchAngle", "-1/0"},
                      {"m_YawAngle", "0/0"},
                      {"CameraLookOffset", "Vector3.New(0, 0/0, 0)"},
                      {"CurvePoints", points("0/0")}};
  player_->transform()->SetPosition({0, 0, 0});
  Follow();
  Frames(1200);
  // Measured once for all rows: each row must bring the camera back to this same pose, so damage
  // left by one row also shows in those after it.
  const Vector3 settled = cam_->transform()->position(), wanted = follow_->WantedPos();
  ASSERT_TRUE(engine::Finite(settled));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    const std::string field = std::string("obj.m_Config.") + row.field;
    // kept is a Lua global, not a local, because the restoring script runs as a separate chunk and
    // must still find it.
    ASSERT_TRUE(Run("kept = " + field + "; " + field + " = " + row.lost));
    Frames(1);
    EXPECT_TRUE(Near(cam_->transform()->position(), settled, 1e-2f));
    ASSERT_TRUE(Run(field + " = kept"));
    if (std::string(row.field) == "CurvePoints") {
      // The default points are written out in full, with 0 for the first x, so the curve has
      // explicit numbers to return to whatever list was kept.
      ASSERT_TRUE(Run(field + " = " + points("0")));
    }
    Frames(1200);
    EXPECT_TRUE(Near(cam_->transform()->position(), settled, 1e-2f)) << cam_->transform()->position().x;
    EXPECT_TRUE(Near(follow_->WantedPos(), wanted, 1e-2f));
    EXPECT_FLOAT_EQ(cam_->fieldOfView, obj_->m_Config->m_CameraFOV);
  }
}

TEST_F(HeadLookTest, GetPointWalksTheChainOfCubicSegments) {
  std::vector<Vector3> seven;
  for (int i = 0; i < 7; ++i) seven.push_back(Vector3(static_cast<float>(i), 0, 0));
  // Seven points make two cubic segments that share point 3, so 0.5 falls on the joint at x = 3.
  // Parameters outside 0 to 1 are held to the ends: 7 gives the last point and -1 the first.
  EXPECT_TRUE(Near(HeadLookCamera::getPoint(seven, 0.5f), {3, 0, 0}));
  EXPECT_TRUE(Near(HeadLookCamera::getPoint(seven, 1.0f), {6, 0, 0}));
  EXPECT_TRUE(Near(HeadLookCamera::getPoint(seven, 7.0f), {6, 0, 0}));
  EXPECT_TRUE(Near(HeadLookCamera::getPoint(seven, -1.0f), {0, 0, 0}));
  // One segment needs four points; three are refused with an exception, not padded out.
  EXPECT_THROW(HeadLookCamera::getPoint({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.5f), std::out_of_range);
}

TEST_F(HeadLookTest, AConfiguredObjectPlaysItsSoundOnceUntilStopped) {
  AudioRecord audio;
  // The recorder takes the place of the game's audio layer, so the test can read which sounds were
  // asked for and which sources were stopped.
  camera::GetUpperLayers().audio = &audio;
  engine::GameObject* go = engine::GameObject::Create("Bell");
  auto* source = go->AddComponent<engine::AudioSource>();
  audio.source = source;
  auto* o = go->AddComponent<HeadLookCameraConfigObj>();
  // A new configuration has the sound id -1, which means there is nothing to play.
  o->PlaySound();  // no sound id
  EXPECT_TRUE(audio.played.empty());
  o->m_Config->m_AudioID = 7;
  o->PlaySound();
  o->PlaySound();
  // The second call is ignored while the first sound counts as playing, so the list holds one 7.
  // Only StopSound clears that, after which the same object plays again.
  EXPECT_EQ(audio.played, std::vector<int>{7});
  o->StopSound();
  EXPECT_EQ(audio.stopped, std::vector<engine::AudioSource*>{source});
  o->PlaySound();
  EXPECT_EQ(audio.played.size(), 2u);
}

TEST_F(HeadLookTest, SceneDataCarriesTheConfigurationsAndTheCamerasSettings) {
  // The values given differ from the defaults, such as 30 against a field of view of 45, so a key
  // that was not read makes a check fail. The type is stored as a number, 2 being Point, and
  // vectors as arrays of three.
  auto t = engine::Template::Parse(R"({"name": "Fountain", "components": [
      {"type": "HeadLookCameraConfigObj", "m_IsSetConfigToTarget": false,
       "m_Config": {"m_HeadLookCameraType": 2, "m_CameraFOV": 30, "m_Distance": 12, "m_AudioID": 4,
                    "m_CameraLookOffset": [0, 1, 0], "CurvePoints": [[0, 0, 0], [0, 1, 0]]}},
      {"type": "HeadLookCamera", "m_ZoomScale": 0.5, "IsUseCameraBlock": true},
      {"type": "LerpMoveCamera", "m_fSpeed": 0.2}]})");
  ASSERT_TRUE(t);
  engine::GameObject* go = engine::Object::Instantiate(*t);
  auto* o = go->GetComponent<HeadLookCameraConfigObj>();
  ASSERT_NE(o, nullptr);
  EXPECT_FALSE(o->m_IsSetConfigToTarget);
  EXPECT_EQ(o->m_Config->m_HeadLookCameraType, camera::HeadLookCameraType::Point);
  EXPECT_FLOAT_EQ(o->m_Config->m_CameraFOV, 30.0f);
  EXPECT_FLOAT_EQ(o->m_Config->m_Distance, 12.0f);
  EXPECT_EQ(o->m_Config->m_AudioID, 4);
  EXPECT_TRUE(Near(o->m_Config->m_CameraLookOffset, {0, 1, 0}));
  EXPECT_EQ(o->m_Config->CurvePoints.size(), 2u);
  auto* h = go->GetComponent<HeadLookCamera>();
  ASSERT_NE(h, nullptr);
  EXPECT_FLOAT_EQ(h->m_ZoomScale, 0.5f);
  EXPECT_TRUE(h->IsUseCameraBlock);
  EXPECT_FLOAT_EQ(go->GetComponent<camera::LerpMoveCamera>()->m_fSpeed, 0.2f);
}

TEST_F(HeadLookTest, ScriptsMakeAndChangeConfigurations) {
  Scripts();
  script::LuaManager::Find()->state()->SetGlobal("obj", obj_);
  // Names without local become globals of the Lua state, which is how the checks below read them
  // back.
  ASSERT_TRUE(Run(R"(
    local c = HeadLookCameraConfig.New()
    fov = c.m_CameraFOV
    c.m_YawAngle = 33
    c.m_HeadLookCameraType = HeadLookCameraType.Area
    c.CameraLookOffset = Vector3.New(0, 1.5, 0)
    c.CurvePoints = {Vector3.New(0, 0, 0), Vector3.New(0, 1, 2)}
    local copy = HeadLookCameraConfig.New(c)
    copyYaw = copy.m_YawAngle
    obj.m_Config = c
    obj.m_IsSetConfigToTarget = false
    points = #obj.m_Config.CurvePoints
  )"));
  EXPECT_EQ(Global("fov").AsNumber(), 45);
  // The script's copy goes by the same rule as the C++ copy: the yaw is among the fields carried
  // over, so 33 arrives and not the default -15.
  EXPECT_EQ(Global("copyYaw").AsNumber(), 33);
  EXPECT_EQ(Global("points").AsNumber(), 2);
  // The script replaced the whole configuration object, so these checks go through obj_->m_Config
  // anew; a pointer to the earlier configuration would not show the changes.
  EXPECT_FLOAT_EQ(obj_->m_Config->m_YawAngle, 33.0f);
  EXPECT_EQ(obj_->m_Config->m_HeadLookCameraType, camera::HeadLookCameraType::Area);
  EXPECT_TRUE(Near(obj_->m_Config->m_CameraLookOffset, {0, 1.5f, 0}));
  EXPECT_FALSE(obj_->m_IsSetConfigToTarget);
}

}  // namespace
}  // namespace camera_test
