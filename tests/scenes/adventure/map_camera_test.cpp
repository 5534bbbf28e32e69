// The map scene's touch look-around on the booted client: the clamp and
// bounds tables, Begin and End around the shared zoom and the gestures,
// pans and taps from injected touches (the taps cast real rays into the
// scene), the follow target and the look-offset tween, the map scene
// control driving the controller, and scripts using the bound names.
#include <algorithm>
#include <vector>

#include "camera/generic_map_scene_ctrl.h"
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "engine/core/debug.h"
#include "engine/ui/canvas.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "map_fixture.h"
#include "scenes/adventure/map_camera_ctrl.h"

namespace adventure_test {
namespace {

using camera::HeadLookCamera;
using camera::HeadLookCameraConfigObj;
using scenes::MapCameraCtrl;

int Registered(const std::shared_ptr<gestures::GkAbstractGestureRecognizer>& r) {
  const auto& all = gestures::GestureKit::instance().recognizers();
  return static_cast<int>(std::count(all.begin(), all.end(), r));
}

class MapCameraTest : public MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    if (HasFatalFailure()) return;
    player_ = engine::GameObject::Create("Player");
    player_->transform()->SetPosition(Vector3(2, 0, 3));
    map_ = engine::GameObject::Create("MapScene");
    obj_ = map_->AddComponent<HeadLookCameraConfigObj>();
    follow_ = map_->AddComponent<HeadLookCamera>();
    ctrl_ = map_->AddComponent<MapCameraCtrl>();
    ctrl_->_headLookObj = obj_;
    ctrl_->_camFollow = follow_;
    ctrl_->EventLayer = 1 << kLayerEvent;
    Config().m_YawAngle = 0.0f;
    ctrl_->OnTapAction = [this](engine::GameObject* go) { taps_.push_back(go ? go->name() : "none"); };
    ctrl_->OnPanAction = [this](float x, float z) { pans_.push_back(Vector3(x, 0, z)); };
  }
  camera::HeadLookCameraConfig& Config() { return *obj_->m_Config; }
  Vector3 Offset() { return Config().m_CameraLookOffset; }

  engine::GameObject* player_ = nullptr;
  engine::GameObject* map_ = nullptr;
  HeadLookCameraConfigObj* obj_ = nullptr;
  HeadLookCamera* follow_ = nullptr;
  MapCameraCtrl* ctrl_ = nullptr;
  std::vector<std::string> taps_;
  std::vector<Vector3> pans_;
};

TEST(MapCameraClamp, XAndZAreClampedAndYIsKept) {
  struct Row {
    Vector3 value, min, max, want;
  };
  const Row rows[] = {
      {{5, 7, 5}, {0, 0, 0}, {10, 0, 10}, {5, 7, 5}},      // inside
      {{-3, 1, 12}, {0, 0, 0}, {10, 0, 10}, {0, 1, 10}},   // below x, above z
      {{11, -4, -1}, {0, 0, 0}, {10, 0, 10}, {10, -4, 0}}, // above x, below z
      {{0, 2, 10}, {0, 0, 0}, {10, 0, 10}, {0, 2, 10}},    // on the edges
      {{3, 3, 3}, {4, 0, 4}, {4, 0, 4}, {4, 3, 4}},        // a one-point rectangle pins
  };
  for (const Row& r : rows) {
    const Vector3 got = MapCameraCtrl::Clamp(r.value, r.min, r.max);
    EXPECT_FLOAT_EQ(got.x, r.want.x);
    EXPECT_FLOAT_EQ(got.y, r.want.y);
    EXPECT_FLOAT_EQ(got.z, r.want.z);
  }
}

TEST_F(MapCameraTest, TheBoundsAreTheRectangleAroundThePairsShiftedByTheOffset) {
  EXPECT_TRUE(Near(ctrl_->MinCorner(), Vector3(0)));
  EXPECT_TRUE(Near(ctrl_->MaxCorner(), Vector3(0)));
  struct Row {
    std::vector<float> points;
    Vector3 offset, min, max;
  };
  const Row rows[] = {
      {{10, 20, 0, 0}, {0, 0, 0}, {0, 0, 0}, {10, 0, 20}},
      {{0, 0, 10, 20}, {0, 0, 0}, {0, 0, 0}, {10, 0, 20}},
      {{0, 0, 10, 20}, {2, 5, 3}, {2, 0, 3}, {12, 0, 23}},  // the offset's y has no effect
      {{4, -6}, {0, 0, 0}, {4, 0, -6}, {4, 0, -6}},          // one point
      {{3, 9, -2, 1, 7, -5}, {0, 0, 0}, {-2, 0, -5}, {7, 0, 9}},
  };
  for (const Row& r : rows) {
    ctrl_->BoundsOffset = r.offset;
    ctrl_->InitSceneBound(r.points);
    EXPECT_TRUE(Near(ctrl_->MinCorner(), r.min)) << r.points.size();
    EXPECT_TRUE(Near(ctrl_->MaxCorner(), r.max)) << r.points.size();
    EXPECT_TRUE(ctrl_->HasBounds());
  }
}

TEST_F(MapCameraTest, AnOddCountIsRefusedAndKeepsTheBounds) {
  ctrl_->InitSceneBound({-10, -10, 10, 10});
  engine::LogCapture log;
  ctrl_->InitSceneBound({1, 2, 3});
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[MapCameraCtrl]InitSceneBound: an odd number of values (3)"));
  EXPECT_TRUE(Near(ctrl_->MinCorner(), Vector3(-10, 0, -10)));
  EXPECT_TRUE(Near(ctrl_->MaxCorner(), Vector3(10, 0, 10)));
}

TEST_F(MapCameraTest, BeginParksTheZoomOnceAndEndGivesItBack) {
  HeadLookCamera::Patch_DistancePect = 70.0f;
  ctrl_->Begin();
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 0.0f);
  EXPECT_EQ(Registered(ctrl_->TapRecognizer()), 1);
  EXPECT_EQ(Registered(ctrl_->PanRecognizer()), 1);
  // A second Begin keeps the 70 it saved and adds no second set.
  HeadLookCamera::Patch_DistancePect = 30.0f;
  ctrl_->Begin();
  EXPECT_FLOAT_EQ(ctrl_->SavedDistancePect(), 70.0f);
  EXPECT_EQ(Registered(ctrl_->TapRecognizer()), 1);
  EXPECT_EQ(Registered(ctrl_->PanRecognizer()), 1);
  ctrl_->End();
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 70.0f);
  EXPECT_EQ(Registered(ctrl_->TapRecognizer()), 0);
  EXPECT_EQ(Registered(ctrl_->PanRecognizer()), 0);
  // An End without its Begin removes nothing and gives back the zoom last
  // saved; a controller that never began gives back 0.
  HeadLookCamera::Patch_DistancePect = 45.0f;
  engine::LogCapture log;
  ctrl_->End();
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 70.0f);
  EXPECT_FALSE(ctrl_->Begun());
  MapCameraCtrl* fresh = engine::GameObject::Create("OtherMap")->AddComponent<MapCameraCtrl>();
  fresh->_headLookObj = obj_;
  HeadLookCamera::Patch_DistancePect = 45.0f;
  fresh->End();
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 0.0f);
  EXPECT_EQ(Registered(fresh->TapRecognizer()), 0);
  EXPECT_EQ(Registered(fresh->PanRecognizer()), 0);
  EXPECT_EQ(log.Count(engine::LogType::Warning), 0u) << "nothing was unregistered";
  // Begin and End still pair up after that.
  HeadLookCamera::Patch_DistancePect = 25.0f;
  fresh->Begin();
  EXPECT_EQ(Registered(fresh->TapRecognizer()), 1);
  fresh->End();
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 25.0f);
  EXPECT_EQ(Registered(fresh->TapRecognizer()), 0);
}

TEST_F(MapCameraTest, PansMoveTheLookPointAgainstTheFingerTurnedByTheYaw) {
  struct Row {
    float yaw;
    engine::Vector2 step;
    Vector3 want;  // the reported (x, 0, z) of one step
  };
  const Row rows[] = {
      {0.0f, {100, 0}, {-0.8f, 0, 0}},
      {0.0f, {0, -60}, {0, 0, 0.48f}},
      {90.0f, {100, 0}, {0, 0, 0.8f}},
      {180.0f, {50, 75}, {0.4f, 0, 0.6f}},
  };
  ctrl_->InitSceneBound({-100, -100, 100, 100});
  ctrl_->Target = player_->transform();
  for (const Row& r : rows) {
    Config().m_YawAngle = r.yaw;
    Config().m_CameraLookOffset = Vector3(0, 1, 0);
    pans_.clear();
    ctrl_->Begin();
    Drag({600, 400}, r.step, 2);
    ctrl_->End();
    ASSERT_EQ(pans_.size(), 2u) << r.yaw;
    for (const Vector3& p : pans_) EXPECT_TRUE(Near(p, r.want)) << r.yaw << ": " << p.x << ", " << p.z;
    EXPECT_TRUE(Near(Offset(), Vector3(0, 1, 0) + 2.0f * r.want)) << r.yaw;
  }
  EXPECT_TRUE(taps_.empty()) << "a drag is no tap";
}

TEST_F(MapCameraTest, APanStopsAtAnEdgeOnThatAxisOnlyAndStillReportsTheWholeStep) {
  ctrl_->InitSceneBound({-1, -10, 3, 10});  // the player stands at x 2, z 3
  ctrl_->Target = player_->transform();
  Config().m_CameraLookOffset = Vector3(0, 1, 0);
  ctrl_->Begin();
  Drag({600, 400}, {-100, -100}, 3);  // +0.8 in x and z per step
  ASSERT_EQ(pans_.size(), 3u);
  for (const Vector3& p : pans_) EXPECT_TRUE(Near(p, Vector3(0.8f, 0, 0.8f)));
  // x stops at the edge 3 (offset 1), z went on by 2.4.
  EXPECT_TRUE(Near(Offset(), Vector3(1, 1, 2.4f))) << Offset().x << ", " << Offset().z;
}

TEST_F(MapCameraTest, PanEdgeCases) {
  ctrl_->Begin();
  // No target: no offset changes, the step is still reported.
  Config().m_CameraLookOffset = Vector3(0, 1, 0);
  Drag({600, 400}, {100, 0}, 1);
  EXPECT_TRUE(Near(Offset(), Vector3(0, 1, 0)));
  EXPECT_EQ(pans_.size(), 1u);
  // Before any bounds both corners are the origin: the look point goes there.
  ctrl_->Target = player_->transform();
  Drag({600, 400}, {100, 0}, 1);
  EXPECT_TRUE(Near(Offset(), Vector3(-2, 1, -3)));
  // A drag that begins over the UI moves nothing and reports nothing.
  engine::GameObject* button = ShowDemoIcon();
  ASSERT_NE(button, nullptr);
  Drag(engine::RectTransformUtility::ScreenCentreOf(button), {100, 0}, 2);
  EXPECT_TRUE(Near(Offset(), Vector3(-2, 1, -3)));
  EXPECT_EQ(pans_.size(), 2u);
  engine::GameObject::Find("UI_Demo_Panel")->SetActive(false);
  // No pairs at all: the look point stays where it is.
  engine::LogCapture log;
  ctrl_->InitSceneBound({});
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "[MapCameraCtrl]InitSceneBound: no points"));
  Config().m_CameraLookOffset = Vector3(5, 1, 5);
  Drag({600, 400}, {100, 0}, 2);
  EXPECT_TRUE(Near(Offset(), Vector3(5, 1, 5)));
  EXPECT_EQ(pans_.size(), 4u);
  // Bounds again: the next pan clamps onto them.
  ctrl_->InitSceneBound({0, 0, 4, 4});
  Drag({600, 400}, {100, 0}, 1);
  EXPECT_TRUE(Near(Offset(), Vector3(4.0f - 2.0f, 1, 4.0f - 3.0f)));
}

// A device's slip reports the fingers of a pan far outside the screen: one
// finger jumping to the far right and then to the far left, or two fingers
// both at the far right (their mean is past any float). The look point goes
// to the bounds' edge and stays a number, every step reported is one, and
// the next drag moves it again.
TEST_F(MapCameraTest, FingersFarOutsideTheScreenLeaveTheLookPointOnTheBounds) {
  const float far = 3.0e38f;
  struct Row {
    const char* what;
    int fingers;
    std::vector<float> xs;  // where every finger is moved, frame by frame
    float edgeX;            // the look point's x afterwards (the player stands at x 2)
    float nextStep;         // a drag back from that edge, 100 pixels
  };
  const Row rows[] = {
      {"one finger to the far right, then to the far left", 1, {far, -far}, 5.0f, 100.0f},
      {"two fingers to the far right", 2, {far, far}, -5.0f, -100.0f},
  };
  ctrl_->InitSceneBound({-5, -5, 5, 5});
  ctrl_->Target = player_->transform();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Config().m_CameraLookOffset = Vector3(0, 1, 0);
    pans_.clear();
    ctrl_->Begin();
    for (int f = 0; f < r.fingers; ++f) engine::Input::InjectPointerDown(f, {600.0f + 100.0f * static_cast<float>(f), 400});
    Step();
    for (float x : r.xs) {
      for (int f = 0; f < r.fingers; ++f) engine::Input::InjectPointerMove(f, {x, 400});
      Step();
    }
    for (int f = 0; f < r.fingers; ++f) engine::Input::InjectPointerUp(f, {r.xs.back(), 400});
    Step();
    ASSERT_TRUE(engine::Finite(Offset())) << Offset().x << ", " << Offset().z;
    EXPECT_TRUE(Near(Offset(), Vector3(r.edgeX - 2.0f, 1, 0))) << Offset().x << ", " << Offset().z;
    EXPECT_EQ(pans_.size(), r.xs.size());
    for (const Vector3& p : pans_) EXPECT_TRUE(engine::Finite(p)) << p.x << ", " << p.z;
    Drag({600, 400}, {r.nextStep, 0}, 1);
    EXPECT_TRUE(Near(Offset(), Vector3(r.edgeX - 2.0f - 0.008f * r.nextStep, 1, 0))) << Offset().x << ", " << Offset().z;
    ctrl_->End();
  }
}

TEST_F(MapCameraTest, TapsReportWhatTheRayHitsInTheEventLayers) {
  Box("Tower", Vector3(0, 1, 10), Vector3(2, 2, 2), kLayerEvent);
  Box("Crate", Vector3(-6, 0.5f, 4), Vector3(1, 1, 1), 0);
  // A default-layer shield in front of a layer-20 post: the ray goes through it.
  Box("Post", Vector3(6, 1, 12), Vector3(1, 2, 1), kLayerEvent);
  Box("Shield", Vector3(6, 1, 8), Vector3(3, 3, 0.2f), 0);
  Step();
  TapOn(Vector3(0, 1, 10));  // before Begin: nothing is registered
  EXPECT_TRUE(taps_.empty());
  ctrl_->Begin();
  TapOn(Vector3(0, 1, 10));
  TapOn(Vector3(-6, 0.5f, 4));
  TapOn(Vector3(15, 0, 0));  // bare ground
  TapOn(Vector3(6, 1, 12));
  EXPECT_EQ(taps_, (std::vector<std::string>{"Tower", "none", "none", "Post"}));
  EXPECT_EQ(ctrl_->SceneCamera(), camera_);
  ctrl_->EventLayer = 0;
  taps_.clear();
  TapOn(Vector3(0, 1, 10));
  EXPECT_EQ(taps_, (std::vector<std::string>{"none"}));
  // A tap on the demo panel's icon is the UI's, not the map's.
  ASSERT_EQ(engine::GameObject::Find("UI_Demo_Panel"), nullptr) << "put away by the fixture";
  engine::GameObject* button = ShowDemoIcon();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(engine::Input::InjectTapOn(button));
  Step(2);
  EXPECT_EQ(taps_.size(), 1u) << "the tap over the UI reports nothing";
  ctrl_->End();
  TapOn(Vector3(0, 1, 10));
  EXPECT_EQ(taps_.size(), 1u);
}

TEST_F(MapCameraTest, FollowingATargetDiscardsThePannedOffset) {
  ctrl_->_playerLookPoint = Vector3(0, 1.5f, 0);
  Config().m_CameraSpeed = 4.0f;
  Config().m_CameraLookOffset = Vector3(3, 0, 3);
  auto module = camera::FindCameraModule();
  ASSERT_TRUE(module);
  ctrl_->CameraFollowTarget(player_->transform());
  EXPECT_EQ(ctrl_->Target.get(), player_->transform());
  EXPECT_EQ(follow_->Target(), player_->transform());
  EXPECT_TRUE(Near(Offset(), Vector3(0, 1.5f, 0)));
  EXPECT_FLOAT_EQ(follow_->tempCameraChangeSpeed, 4.0f);
  EXPECT_TRUE(module->Enable);
  // Without a follow camera the target is still taken, with a clear error.
  MapCameraCtrl* bare = engine::GameObject::Create("Bare")->AddComponent<MapCameraCtrl>();
  engine::LogCapture log;
  bare->CameraFollowTarget(player_->transform());
  EXPECT_EQ(bare->Target.get(), player_->transform());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[MapCameraCtrl]CameraFollowTarget"));
}

TEST_F(MapCameraTest, TheLookOffsetTweensByTheAmountUnclampedAndThenReports) {
  ctrl_->InitSceneBound({-1, -1, 1, 1});
  Config().m_CameraLookOffset = Vector3(0, 1, 0);
  int done = 0;
  ui::TweenPtr finished;
  ctrl_->MoveCameraOffset(Vector3(6, 0, -3), 0.5f, [&](const ui::TweenPtr& t) {
    ++done;
    finished = t;
  });
  Step(6);  // the tween begins on the next frame: 0.2 s in
  EXPECT_TRUE(Near(Offset(), Vector3(2.4f, 1, -1.2f), 1e-3f)) << Offset().x;
  EXPECT_EQ(done, 0);
  Step(10);
  EXPECT_TRUE(Near(Offset(), Vector3(6, 1, -3)));
  EXPECT_EQ(done, 1);
  ASSERT_NE(finished, nullptr);
  EXPECT_TRUE(finished->IsComplete()) << "the callback gets the tween that finished";
  // The next pan clamps it back onto the rectangle.
  ctrl_->Target = player_->transform();
  ctrl_->Begin();
  Drag({600, 400}, {0, 100}, 1);
  EXPECT_TRUE(Near(Offset(), Vector3(1.0f - 2.0f, 1, -0.8f - 3.0f))) << Offset().x << ", " << Offset().z << " pans " << pans_.size() << " taps " << taps_.size();
}

// A script's move by no number (0/0, math.huge) or over a time past any
// number: the look offset stays a number, the next pan still moves and
// clamps it, and the script's callback still comes, within a frame or two
// for a time that is none.
TEST_F(MapCameraTest, ALookOffsetMoveByNoNumberOrForNoTimeLeavesTheOffsetAndReports) {
  auto* gm = map_->AddComponent<camera::GenericMapSceneCtrl>();
  gm->CameraCtrl = ctrl_;
  Step();
  struct Row {
    const char* offset;
    const char* duration;
    Vector3 want;  // the offset once the move has reported, from (0, 1, 0)
  };
  const Row rows[] = {
      {"Vector3.New(0/0, 0, 0)", "0.2", {0, 1, 0}},
      {"Vector3.New(math.huge, 0, -math.huge)", "0.2", {0, 1, 0}},
      {"Vector3.New(0, 1e300, 0)", "0.2", {0, 1, 0}},
      {"Vector3.New(1, 0, 0)", "math.huge", {1, 1, 0}},
      {"Vector3.New(1, 0, 0)", "0/0", {1, 1, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.offset) + " over " + r.duration);
    ASSERT_TRUE(Lua(R"(
      CTRL = GameObject.Find("MapScene"):GetComponent("GenericMapSceneCtrl").CameraCtrl
      CTRL:InitSceneBound({-5, -5, 5, 5})
      CTRL:Begin()
      CTRL:CameraFollowTarget(GameObject.Find("Player").transform)
      DONE = 0
    )"));
    ASSERT_TRUE(Lua(std::string("CTRL:MoveCameraOffset(") + r.offset + ", " + r.duration +
                    ", function() DONE = DONE + 1 end)"));
    EXPECT_TRUE(StepUntil([this] { return Global("DONE").AsNumber() >= 1.0; }, 30)) << "the callback came";
    Step(2);
    EXPECT_EQ(Global("DONE").AsNumber(), 1.0);
    EXPECT_TRUE(Near(Offset(), r.want)) << Offset().x << ", " << Offset().y << ", " << Offset().z;
    // The look point (2 + x, 3 + z) moves against the finger and stays a number.
    Drag({600, 400}, {100, 0}, 1);
    EXPECT_TRUE(engine::Finite(Offset()));
    EXPECT_TRUE(Near(Offset(), r.want - Vector3(0.8f, 0, 0))) << Offset().x << ", " << Offset().z;
    ASSERT_TRUE(Lua("CTRL:End()"));
  }
}

// A controller without a head-look configuration (one a script made with
// New, or a map whose scene data lack it) moves no look offset: it says so,
// and the script that waits for the move still hears it end, once, with the
// finished tween, so that what it chained to the move goes on.
TEST_F(MapCameraTest, ALookOffsetMoveWithoutAConfigurationSaysSoAndStillReports) {
  Step();
  const Vector3 before = Offset();
  engine::LogCapture log;
  ASSERT_TRUE(Lua(R"(
    FRESH = MapCameraCtrl.New()
    DONE, ARGS, KIND = 0, nil, nil
    FRESH:MoveCameraOffset(Vector3.New(1, 0, 0), 0.2, function(...)
      DONE = DONE + 1
      ARGS, KIND = select("#", ...), type((...))
    end)
    FRESH:MoveCameraOffset(Vector3.New(1, 0, 0), 0.2)
  )")) << "the script failed";
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[MapCameraCtrl]MoveCameraOffset: no head-look configuration"));
  EXPECT_TRUE(StepUntil([this] { return Global("DONE").AsNumber() >= 1.0; }, 30)) << "the script's wait never ended";
  Step(10);
  EXPECT_EQ(Global("DONE").AsNumber(), 1.0);
  EXPECT_EQ(Global("ARGS").AsNumber(), 1.0) << "the callback gets the finished tween";
  EXPECT_EQ(Global("KIND").AsString(), "userdata");
  EXPECT_TRUE(Near(Offset(), before)) << "the map's own look offset moved";
}

// A script's bounds whose points are no number (0/0, math.huge) make no
// rectangle: a pair with such a coordinate bounds nothing, so a list of
// only such pairs is a list of none, and pans keep the look point where it
// is rather than throwing it to the far end of the float range. The good
// pairs of a list still make its rectangle.
TEST_F(MapCameraTest, BoundsOfPointsOfNoNumberKeepTheLookPointWhereItIs) {
  auto* gm = map_->AddComponent<camera::GenericMapSceneCtrl>();
  gm->CameraCtrl = ctrl_;
  Step();
  struct Row {
    const char* points;
    bool bounded;
    Vector3 want;  // the offset after a pan of -0.8 in x from (1, 1, 1), the player at (2, 0, 3)
  };
  const Row rows[] = {
      {"{0/0, 0/0}", false, {1, 1, 1}},
      {"{math.huge, 0}", false, {1, 1, 1}},
      {"{0/0, 5, -math.huge, 5}", false, {1, 1, 1}},
      {"{0/0, 0/0, 0, 0, 2, 2}", true, {0, 1, -1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.points);
    ASSERT_TRUE(Lua(std::string(R"(
      CTRL = GameObject.Find("MapScene"):GetComponent("GenericMapSceneCtrl").CameraCtrl
      CTRL:InitSceneBound({-5, -5, 5, 5})
      CTRL:Begin()
      CTRL:CameraFollowTarget(GameObject.Find("Player").transform)
      CTRL:InitSceneBound()") + r.points + ")"));
    EXPECT_EQ(ctrl_->HasBounds(), r.bounded);
    Config().m_CameraLookOffset = Vector3(1, 1, 1);
    Drag({600, 400}, {100, 0}, 1);
    EXPECT_TRUE(engine::Finite(Offset()));
    EXPECT_TRUE(Near(Offset(), r.want)) << Offset().x << ", " << Offset().y << ", " << Offset().z;
    ASSERT_TRUE(Lua("CTRL:End()"));
  }
}

TEST_F(MapCameraTest, TheMapSceneControlBeginsEndsAndBoundsTheController) {
  engine::GameObject* scene = Sleeping("GenericMap");
  auto* cfg = scene->AddComponent<HeadLookCameraConfigObj>();
  auto* ctrl = scene->AddComponent<MapCameraCtrl>();
  auto* gm = scene->AddComponent<camera::GenericMapSceneCtrl>();
  ctrl->_headLookObj = cfg;
  engine::GameObject* lb = engine::GameObject::Create("LB");
  lb->transform()->SetPosition(Vector3(8, 0, 12));
  engine::GameObject* rt = engine::GameObject::Create("RT");
  rt->transform()->SetPosition(Vector3(-4, 3, -2));
  gm->CameraCtrl = ctrl;
  gm->_PointLB = lb->transform();
  gm->_PointRT = rt->transform();
  HeadLookCamera::Patch_DistancePect = 55.0f;
  scene->SetActive(true);
  EXPECT_TRUE(ctrl->Begun());
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 0.0f);
  Step();
  EXPECT_TRUE(Near(ctrl->MinCorner(), Vector3(-4, 0, -2)));
  EXPECT_TRUE(Near(ctrl->MaxCorner(), Vector3(8, 0, 12)));
  std::vector<std::string> seen;
  gm->SetRayActions([&](engine::GameObject* go) { seen.push_back(go ? go->name() : "none"); }, {});
  TapOn(Vector3(20, 0, 5));
  EXPECT_EQ(seen, (std::vector<std::string>{"none"}));
  scene->SetActive(false);
  EXPECT_FALSE(ctrl->Begun());
  EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, 55.0f);
}

TEST_F(MapCameraTest, ScriptsDriveTheControllerThroughTheMapSceneControl) {
  auto* gm = map_->AddComponent<camera::GenericMapSceneCtrl>();
  gm->CameraCtrl = ctrl_;
  Box("Tower", Vector3(0, 1, 10), Vector3(2, 2, 2), kLayerEvent);
  Step();
  ASSERT_TRUE(Lua(R"(
    local map = GameObject.Find("MapScene"):GetComponent("GenericMapSceneCtrl")
    CTRL = map.CameraCtrl
    CTRL:InitSceneBound({-5, -5, 5, 5})
    TAPS, PANS = {}, 0
    map:SetRayActions(function(go) TAPS[#TAPS + 1] = go and go.name or "none" end,
                      function(x, z) PANS = PANS + 1; PAN_X = x end)
    CTRL:Begin()
  )")) << "the script failed";
  EXPECT_TRUE(ctrl_->Begun());
  EXPECT_TRUE(Near(ctrl_->MaxCorner(), Vector3(5, 0, 5)));
  TapOn(Vector3(0, 1, 10));
  TapOn(Vector3(-20, 0, 0));
  Drag({600, 400}, {100, 0}, 2);
  ASSERT_TRUE(Lua("TAP_LOG = table.concat(TAPS, ',')"));
  EXPECT_EQ(Global("TAP_LOG").AsString(), "Tower,none");
  // The controller's actions read back as the functions a script set, so a
  // script can keep one and chain it; cleared, they read nil.
  ASSERT_TRUE(Lua(R"(
    local onTap, onPan = function() end, function() end
    CTRL.OnTapAction = onTap
    CTRL.OnPanAction = onPan
    SAME_TAP, SAME_PAN = CTRL.OnTapAction == onTap, CTRL.OnPanAction == onPan
    CTRL.OnTapAction = nil
    TAP_CLEARED = CTRL.OnTapAction == nil
  )")) << "the script failed";
  EXPECT_TRUE(Global("SAME_TAP").AsBool());
  EXPECT_TRUE(Global("SAME_PAN").AsBool());
  EXPECT_TRUE(Global("TAP_CLEARED").AsBool());
  EXPECT_EQ(Global("PANS").AsNumber(), 2.0);
  EXPECT_NEAR(Global("PAN_X").AsNumber(), -0.8, 1e-5);
  ASSERT_TRUE(Lua(R"(
    CTRL:CameraFollowTarget(GameObject.Find("Player").transform)
    DONE = 0
    CTRL:MoveCameraOffset(Vector3.New(1, 0, 0), 0.2, function(...)
      DONE = DONE + 1
      ARGS, KIND, TWEEN = select("#", ...), type((...)), tostring((...))
    end)
    FRESH = MapCameraCtrl.New()
  )")) << "the script failed";
  ASSERT_TRUE(StepUntil([this] { return Global("DONE").AsNumber() >= 1.0; }, 30));
  EXPECT_TRUE(Near(Offset(), Vector3(1, 1, 0)));
  EXPECT_EQ(Global("ARGS").AsNumber(), 1.0) << "the callback gets the finished tween";
  EXPECT_EQ(Global("KIND").AsString(), "userdata");
  EXPECT_NE(Global("TWEEN").AsString().find("Tween"), std::string::npos) << Global("TWEEN").AsString();
  // A controller made by a script has no configuration: Begin says so and
  // still parks the zoom; End gives it back.
  HeadLookCamera::Patch_DistancePect = 33.0f;
  engine::LogCapture log;
  ASSERT_TRUE(Lua("FRESH:Begin(); FRESH:End(); CTRL:End()"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[MapCameraCtrl]no head-look configuration"));
  EXPECT_FALSE(ctrl_->Begun());
}

}  // namespace
}  // namespace adventure_test
