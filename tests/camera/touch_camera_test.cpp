// The touch camera on a battle scene: one finger orbits the pivot, two
// fingers zoom, the orbit keeps to its pitch and distance limits and stops at
// obstacles. Touches are injected as a device reports them, frame by frame.
#include "battle_scene.h"

namespace camera_test {
namespace {

using engine::Quaternion;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

class TouchCameraTest : public BattleSceneFixture {
 protected:
  static void Touch(int finger, TouchPhase phase, Vector2 p) { engine::Input::InjectTouch(finger, phase, p); }
  // A one-finger drag: down, then each move in its own frame, then up.
  void Drag(Vector2 from, const std::vector<Vector2>& moves) {
    Touch(0, TouchPhase::Began, from);
    Frames(1);
    for (Vector2 p : moves) {
      Touch(0, TouchPhase::Moved, p);
      Frames(1);
    }
    Touch(0, TouchPhase::Ended, moves.empty() ? from : moves.back());
    Frames(2);
  }
  // Two fingers down at a separation, then the separations in turn.
  void Pinch(float from, const std::vector<float>& separations) {
    Touch(0, TouchPhase::Began, {500, 300});
    Touch(1, TouchPhase::Began, {500 + from, 300});
    Frames(1);
    for (float s : separations) {
      Touch(1, TouchPhase::Moved, {500 + s, 300});
      Frames(1);
    }
    Touch(0, TouchPhase::Ended, {500, 300});
    Touch(1, TouchPhase::Ended, {500 + separations.back(), 300});
    Frames(2);
  }
  // The battle scene made again from its data with these settings on its touch camera.
  void RemakeWithTouchSettings(const nlohmann::json& settings) {
    engine::Object::DestroyImmediate(engine::GameObject::Find("BattleCamera"));
    nlohmann::json tree = BattleSceneTree();
    for (auto& c : tree["children"][0]["children"][0]["components"])
      if (c["type"] == "TouchCamera") c.update(settings);
    engine::GameObject* root = engine::Object::Instantiate(engine::Template(tree));
    ASSERT_NE(root, nullptr);
    root->SetName("BattleCamera");
    cameraObj_ = engine::GameObject::Find("BattleCamera/CameraNode/Camera");
    ASSERT_NE(cameraObj_, nullptr);
    touch_ = cameraObj_->GetComponent<camera::TouchCamera>();
    ASSERT_NE(touch_, nullptr);
    Frames(1);  // the module binds the scene's camera
  }
  // Where the orbit puts the camera (pivot at the origin).
  static Vector3 Orbit(float pitch, float yaw, float distance) {
    return engine::Euler(pitch, yaw, 0.0f) * Vector3(0, 0, -distance);
  }
};

TEST_F(TouchCameraTest, SwitchingOnTakesTheCamerasPoseAndMovesNothing) {
  const Vector3 before = Cam()->transform()->position();
  touch_->Active(true);
  EXPECT_NEAR(touch_->Distance(), 10.0f, 1e-3f);
  EXPECT_NEAR(touch_->Pitch(), 30.0f, 1e-3f);
  EXPECT_NEAR(touch_->Yaw(), 0.0f, 1e-3f);
  EXPECT_EQ(touch_->State(), camera::TouchCamera::TouchState::None);
  Frames(3);
  EXPECT_TRUE(Near(Cam()->transform()->position(), before));
}

TEST_F(TouchCameraTest, OneFingerTurnsTheOrbitByTheRotateSpeedPerPixel) {
  touch_->Active(true);
  // The first frame only records; each pixel right is 0.1 degree of yaw, each pixel up 0.1 degree less pitch.
  Touch(0, TouchPhase::Began, {100, 100});
  Frames(1);
  EXPECT_NEAR(touch_->Yaw(), 0.0f, 1e-4f);
  EXPECT_EQ(touch_->State(), camera::TouchCamera::TouchState::Rotate);
  Touch(0, TouchPhase::Moved, {150, 120});
  Frames(1);
  EXPECT_NEAR(touch_->Yaw(), 5.0f, 1e-4f);
  EXPECT_NEAR(touch_->Pitch(), 28.0f, 1e-4f);
  EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(28, 5, 10), 1e-3f));
  EXPECT_TRUE(Near(Cam()->transform()->rotation(), engine::Euler(28, 5, 0)));
  // The camera looks straight at the pivot.
  EXPECT_TRUE(Near(Cam()->transform()->forward(), glm::normalize(-Cam()->transform()->position()), 1e-4f));
  Touch(0, TouchPhase::Moved, {130, 110});
  Frames(1);
  EXPECT_NEAR(touch_->Yaw(), 3.0f, 1e-4f);
  EXPECT_NEAR(touch_->Pitch(), 29.0f, 1e-4f);
  Touch(0, TouchPhase::Ended, {130, 110});
  Frames(2);
  EXPECT_EQ(touch_->State(), camera::TouchCamera::TouchState::None);
}

TEST_F(TouchCameraTest, PitchStopsAtItsLimitsAndYawRunsOn) {
  touch_->Active(true);
  Drag({0, 0}, {{0, 400}, {0, 800}});  // upward: the pitch falls to its lowest
  EXPECT_FLOAT_EQ(touch_->Pitch(), 15.0f);
  Drag({0, 800}, {{0, 0}, {0, -800}});  // downward: its highest
  EXPECT_FLOAT_EQ(touch_->Pitch(), 65.0f);
  Drag({0, 0}, {{2000, 0}, {4000, 0}, {6000, 0}});
  EXPECT_NEAR(touch_->Yaw(), 600.0f, 1e-3f);  // no wrap-around
  EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(65, 600, 10), 1e-3f));
}

TEST_F(TouchCameraTest, TwoFingersZoomWithinTheDistanceLimits) {
  touch_->Active(true);
  // 12 pixels of separation cover the whole default range (8 to 20).
  Pinch(200, {197});  // together by 3: farther by 3
  EXPECT_NEAR(touch_->Distance(), 13.0f, 1e-4f);
  EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(30, 0, 13), 1e-3f));
  Pinch(200, {180, 150});
  EXPECT_FLOAT_EQ(touch_->Distance(), 20.0f);
  Pinch(200, {212});
  EXPECT_FLOAT_EQ(touch_->Distance(), 8.0f);
  // A third finger changes nothing; lifting one of two starts a drag afresh without a jump.
  Touch(0, TouchPhase::Began, {500, 300});
  Touch(1, TouchPhase::Began, {600, 300});
  Touch(2, TouchPhase::Began, {50, 50});
  Frames(1);
  Touch(2, TouchPhase::Moved, {900, 900});
  Frames(1);
  EXPECT_FLOAT_EQ(touch_->Distance(), 8.0f);
  Touch(1, TouchPhase::Ended, {600, 300});
  Touch(2, TouchPhase::Ended, {900, 900});
  Frames(2);
  const float yaw = touch_->Yaw();
  Touch(0, TouchPhase::Moved, {510, 300});
  Frames(1);
  EXPECT_NEAR(touch_->Yaw(), yaw + 1.0f, 1e-4f);
}

// A script puts the pivot where no number is, or at an infinity, as touch
// control is switched on: once the pivot is back, a drag orbits it at a
// distance within the limits, not at no number for good.
TEST_F(TouchCameraTest, SwitchingOnWhileThePivotIsAtNoNumberLeavesADistanceToOrbitAt) {
  Scripts();
  for (const char* lost : {"Vector3.New(0/0, 0, 0)", "Vector3.New(0, 1/0, 0)", "Vector3.New(0, 0, -1/0)"}) {
    SCOPED_TRACE(lost);
    touch_->Active(true);
    ASSERT_TRUE(Run(std::string("GameObject.Find('BattleCamera/Node5_BattleTactics').transform.position = ") + lost));
    touch_->Active(true);
    EXPECT_GE(touch_->Distance(), touch_->DistanceMin);
    EXPECT_LE(touch_->Distance(), touch_->DistanceMax);
    ASSERT_TRUE(Run("GameObject.Find('BattleCamera/Node5_BattleTactics').transform.position = Vector3.New(0, 0, 0)"));
    Drag({100, 100}, {{150, 100}});
    Frames(1);
    EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(touch_->Pitch(), touch_->Yaw(), touch_->Distance()), 1e-3f));
    Pinch(200, {197});
    EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(touch_->Pitch(), touch_->Yaw(), touch_->Distance()), 1e-3f));
    EXPECT_TRUE(engine::Finite(Cam()->transform()->position()));
  }
}

// A device's slip reports fingers far outside the screen: a finger jumping
// from far left to far right in one frame, two fingers so far apart that
// their separation is past any float, for two frames. The orbit takes the
// travel it can; afterwards an ordinary drag and pinch orbit the camera
// again at a distance within the limits, not at no number for good.
TEST_F(TouchCameraTest, FingersFarOutsideTheScreenLeaveTheOrbitToFollowTheNextTouches) {
  struct Slip {
    const char* what;
    std::vector<std::pair<Vector2, Vector2>> frames;  // finger 0, finger 1 (x < 0: up)
    int times = 1;
  };
  const float far = 2.0e38f;
  const std::vector<Slip> slips = {
      {"a drag from far left to far right", {{{-far, 100}, {-1, 0}}, {{far, 100}, {-1, 0}}}},
      {"twelve drags from far left to far right, past any float of yaw",
       {{{-far, 100}, {-1, 0}}, {{far, 100}, {-1, 0}}},
       12},
      {"a drag from far down to far up", {{{100, -far}, {-1, 0}}, {{100, far}, {-1, 0}}}},
      {"a pinch 2e19 pixels wide", {{{-1e19f, 300}, {1e19f, 300}}, {{-1e19f, 300}, {1.1e19f, 300}}}},
      {"a pinch from the far corners", {{{-far, -far}, {far, far}}, {{-far, -far}, {far, 3e38f}}}},
  };
  for (const Slip& slip : slips) {
    SCOPED_TRACE(slip.what);
    touch_->Active(true);
    for (int time = 0; time < slip.times; ++time) {
      bool down0 = false, down1 = false;
      for (const auto& frame : slip.frames) {
        Touch(0, down0 ? TouchPhase::Moved : TouchPhase::Began, frame.first);
        down0 = true;
        if (frame.second.x >= 0) {
          Touch(1, down1 ? TouchPhase::Moved : TouchPhase::Began, frame.second);
          down1 = true;
        }
        Frames(1);
      }
      Touch(0, TouchPhase::Ended, slip.frames.back().first);
      if (down1) Touch(1, TouchPhase::Ended, slip.frames.back().second);
      Frames(2);
    }
    EXPECT_TRUE(std::isfinite(touch_->Yaw()));
    EXPECT_GE(touch_->Pitch(), touch_->RotateYMin);
    EXPECT_LE(touch_->Pitch(), touch_->RotateYMax);
    EXPECT_GE(touch_->Distance(), touch_->DistanceMin);
    EXPECT_LE(touch_->Distance(), touch_->DistanceMax);
    const float yaw = touch_->Yaw();
    Drag({100, 100}, {{150, 100}});
    EXPECT_NEAR(touch_->Yaw(), yaw + 5.0f, 1e-3f * std::max(1.0f, std::abs(yaw)));
    Pinch(200, {197});
    EXPECT_TRUE(engine::Finite(Cam()->transform()->position()));
    EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(touch_->Pitch(), touch_->Yaw(), touch_->Distance()), 1e-3f));
  }
}

// A battle scene whose touch speeds are past any float (an authored 1e39
// reads as an infinity): a finger or a pinch held still in a frame travels
// nothing, which at such a speed is no number of degrees or units. Such a
// step holds the orbit; a travel turns or zooms it to its limits, and the
// camera stays on the orbit.
TEST_F(TouchCameraTest, TouchSpeedsPastAnyFloatKeepTheOrbitOnItsLimits) {
  const char* speeds[] = {R"({"RotateSpeed": 1e39})", R"({"RotateSpeed": -1e39})", R"({"MobileZoomSeepd": 1e39})",
                          R"({"MobileZoomSeepd": -1e39})"};
  for (const char* speed : speeds) {
    SCOPED_TRACE(speed);
    RemakeWithTouchSettings(nlohmann::json::parse(speed));
    touch_->Active(true);
    Touch(0, TouchPhase::Began, {100, 100});
    Frames(3);  // held still
    Touch(0, TouchPhase::Moved, {100, 130});
    Frames(2);
    Touch(1, TouchPhase::Began, {300, 100});
    Frames(3);  // a pinch held still
    Touch(1, TouchPhase::Moved, {320, 100});
    Frames(2);
    Touch(0, TouchPhase::Ended, {100, 130});
    Touch(1, TouchPhase::Ended, {320, 100});
    Frames(2);
    EXPECT_TRUE(std::isfinite(touch_->Yaw()));
    EXPECT_GE(touch_->Pitch(), touch_->RotateYMin);
    EXPECT_LE(touch_->Pitch(), touch_->RotateYMax);
    EXPECT_GE(touch_->Distance(), touch_->DistanceMin);
    EXPECT_LE(touch_->Distance(), touch_->DistanceMax);
    EXPECT_TRUE(engine::Finite(Cam()->transform()->position()));
    EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(touch_->Pitch(), touch_->Yaw(), touch_->Distance()), 1e-3f));
  }
}

// Limits at their edges, as a battle scene's data may give them: the wrong
// way round they still bound the range between them, and the orbit moves
// the way the fingers do within it; a single distance or pitch holds it
// there; a nearest distance of 0 brings the camera onto the pivot.
TEST_F(TouchCameraTest, LimitsAtTheirEdgesBoundTheOrbitTheWayTheFingersMoveIt) {
  struct Case {
    const char* settings;
    float pitch0, distance0;  // at switching on (the camera stands at 30 degrees, 10 away)
    float pitch1;             // after a drag 100 pixels up
    float distance1;          // after a pinch together by 3 pixels
    float distance2;          // after a spread by 30 pixels
  };
  const Case cases[] = {
      {R"({"RotateYMin": 65, "RotateYMax": 15, "DistanceMin": 20, "DistanceMax": 8})", 30, 10, 20, 13, 8},
      {R"({"RotateYMin": 40, "RotateYMax": 40, "DistanceMin": 12, "DistanceMax": 12})", 40, 12, 40, 12, 12},
      {R"({"DistanceMin": 0})", 30, 10, 20, 13, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    RemakeWithTouchSettings(nlohmann::json::parse(c.settings));
    touch_->Active(true);
    EXPECT_NEAR(touch_->Pitch(), c.pitch0, 1e-3f);
    EXPECT_NEAR(touch_->Distance(), c.distance0, 1e-3f);
    Drag({100, 100}, {{100, 200}});
    EXPECT_NEAR(touch_->Pitch(), c.pitch1, 1e-3f);
    Pinch(200, {197});
    EXPECT_NEAR(touch_->Distance(), c.distance1, 1e-3f);
    Pinch(200, {230});
    EXPECT_NEAR(touch_->Distance(), c.distance2, 1e-3f);
    EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(touch_->Pitch(), touch_->Yaw(), touch_->Distance()), 1e-3f));
  }
}

TEST_F(TouchCameraTest, AnObstacleHoldsTheCameraOnItsSurfaceAndAZoomOutIsNotSwallowed) {
  // A wall across the orbit line, its near face 12 from the pivot.
  engine::BoxCollider* wall = Obstacle(Orbit(30, 0, 12.5f), {20, 20, 1});
  wall->transform()->SetRotation(engine::Euler(30, 0, 0));
  touch_->Active(true);
  ASSERT_NEAR(touch_->Distance(), 10.0f, 1e-3f);
  EXPECT_FALSE(touch_->DistanceDirty());
  Pinch(200, {197, 194, 196});  // -3, -3, +2
  // 13: held at 12; 16: re-synced to 12 and held at 12; then 10, in the clear.
  EXPECT_NEAR(touch_->Distance(), 10.0f, 1e-3f);
  EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(30, 0, 10), 1e-3f));
  // Boxes on other layers do not stop it.
  engine::Object::DestroyImmediate(wall->gameObject());
  Obstacle(Orbit(30, 0, 5), {20, 20, 1}, "Default")->transform()->SetRotation(engine::Euler(30, 0, 0));
  Drag({0, 0}, {{0, 1}, {0, 0}});
  EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(30, 0, 10), 1e-3f));
}

TEST_F(TouchCameraTest, ACameraLookingSlightlyUpStartsAtTheLowestPitch) {
  Module().SetRot(engine::Euler(350, 20, 0));  // x Euler angle 350: ten degrees up
  touch_->Active(true);
  EXPECT_FLOAT_EQ(touch_->Pitch(), 15.0f);
  EXPECT_NEAR(touch_->Yaw(), 20.0f, 1e-3f);
  EXPECT_FLOAT_EQ(camera::SignedAngle(350.0f), -10.0f);
  EXPECT_FLOAT_EQ(camera::SignedAngle(65.0f), 65.0f);
  EXPECT_FLOAT_EQ(camera::SignedAngle(180.0f), 180.0f);
}

TEST_F(TouchCameraTest, AProjectWithoutTheObstacleLayerHasNothingToStopTheCameraAndAsksOnce) {
  const int layer = engine::LayerMask::NameToLayer("SceneObstacle");
  engine::LayerMask::SetLayerName(layer, "");
  EXPECT_EQ(touch_->ObstacleLayerMask(), 0);
  engine::LayerMask::SetLayerName(layer, "SceneObstacle");
  EXPECT_EQ(touch_->ObstacleLayerMask(), 0);  // kept: not looked up again
  Obstacle(Orbit(30, 0, 5), {20, 20, 1})->transform()->SetRotation(engine::Euler(30, 0, 0));
  touch_->Active(true);
  Drag({0, 0}, {{0, 1}, {0, 0}});
  EXPECT_TRUE(Near(Cam()->transform()->position(), Orbit(30, 0, 10), 1e-3f));
}

TEST_F(TouchCameraTest, SwitchingOffHoldsTheCameraAndSwitchingOnDropsTheOldTouches) {
  touch_->Active(true);
  Touch(0, TouchPhase::Began, {100, 100});
  Frames(1);
  Touch(0, TouchPhase::Moved, {200, 100});
  Frames(1);
  touch_->Active(false);
  const Vector3 held = Cam()->transform()->position();
  Touch(0, TouchPhase::Moved, {400, 100});
  Frames(1);
  EXPECT_TRUE(Near(Cam()->transform()->position(), held));
  touch_->Active(true);
  EXPECT_EQ(touch_->State(), camera::TouchCamera::TouchState::None);
  const float yaw = touch_->Yaw();
  Frames(1);  // the finger still down is recorded afresh: no jump
  EXPECT_NEAR(touch_->Yaw(), yaw, 1e-4f);
}

// A finger that lands the frame after the last one lifted is a touch of its
// own: its first frame only records where it is, as any first touch does,
// and the orbit does not jump across the screen to it. The same holds when
// one of two pinching fingers lifts while a third stays down: the pinch goes
// on between the two left from where they stand, with no zoom by the
// separation they happen to have.
TEST_F(TouchCameraTest, ANewFingerInPlaceOfAnotherStartsAfreshWithoutAJump) {
  struct Case {
    const char* name;
    int second;  // the finger that lands after the first lifts
  };
  for (const Case& c : {Case{"another finger", 1}, Case{"the same finger elsewhere", 0}}) {
    SCOPED_TRACE(c.name);
    touch_->Active(true);
    const float yaw = touch_->Yaw(), pitch = touch_->Pitch();
    Touch(0, TouchPhase::Began, {500, 300});
    Frames(1);
    Touch(0, TouchPhase::Moved, {510, 300});
    Frames(1);
    Touch(0, TouchPhase::Ended, {510, 300});
    Frames(1);
    EXPECT_NEAR(touch_->Yaw(), yaw + 1.0f, 1e-4f);
    Touch(c.second, TouchPhase::Began, {1300, 100});
    Frames(1);
    EXPECT_NEAR(touch_->Yaw(), yaw + 1.0f, 1e-4f);
    EXPECT_NEAR(touch_->Pitch(), pitch, 1e-4f);
    Touch(c.second, TouchPhase::Moved, {1310, 100});
    Frames(1);
    EXPECT_NEAR(touch_->Yaw(), yaw + 2.0f, 1e-4f);
    EXPECT_NEAR(touch_->Pitch(), pitch, 1e-4f);
    Touch(c.second, TouchPhase::Ended, {1310, 100});
    Frames(2);
  }

  touch_->Active(true);
  const float distance = touch_->Distance();
  Touch(0, TouchPhase::Began, {500, 300});
  Touch(1, TouchPhase::Began, {600, 300});
  Touch(2, TouchPhase::Began, {1500, 300});
  Frames(2);
  Touch(0, TouchPhase::Ended, {500, 300});
  Frames(2);
  EXPECT_NEAR(touch_->Distance(), distance, 1e-4f);
  Touch(2, TouchPhase::Moved, {1497, 300});  // together by 3: farther by 3
  Frames(1);
  EXPECT_NEAR(touch_->Distance(), distance + 3.0f, 1e-4f);
}

TEST_F(TouchCameraTest, AMissingPivotIsReportedAtEverySwitchUntilItIsThere) {
  engine::Object::DestroyImmediate(engine::GameObject::Find("BattleCamera/Node5_BattleTactics"));
  engine::LogCapture log;
  touch_->Active(false);  // a switch off before any on still looks it up
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[TouchCamera]no this node:BattleCamera\\Node5_BattleTactics"));
  touch_->Active(true);
  EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
  const Vector3 held = Cam()->transform()->position();
  Drag({0, 0}, {{100, 0}});
  EXPECT_TRUE(Near(Cam()->transform()->position(), held));
  engine::GameObject* pivot = engine::GameObject::Create("Node5_BattleTactics");
  pivot->transform()->SetParent(engine::GameObject::Find("BattleCamera")->transform(), false);
  touch_->Active(true);
  EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
}

}  // namespace
}  // namespace camera_test
