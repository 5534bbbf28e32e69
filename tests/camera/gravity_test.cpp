// The device tilt: the rotator of the camera module, driven by the
// accelerometer feed, on a camera that carries the tilt settings.
#include "camera/gravity_camera.h"
#include "camera_fixture.h"
#include "engine/objects/template.h"

#include <cmath>
#include <limits>

namespace camera_test {
namespace {

using GravityTest = CameraFixture;

// The module's camera with the tilt switched on; the device lies flat.
engine::Camera* TiltCamera() {
  engine::Camera* cam = CameraFixture::MakeMainCamera();
  cam->gameObject()->AddComponent<camera::GravityCameraCfg>();
  return cam;
}

TEST_F(GravityTest, WithoutSettingsOnTheCameraThereIsNoTilt) {
  engine::Camera* cam = MakeMainCamera();
  engine::Input::SetAcceleration({0, 0, -1});
  MakeGameManager();
  EXPECT_EQ(Module().GravityRotator().Cfg(), nullptr);
  engine::Input::SetAcceleration({0.5f, 0.5f, -1});
  Frames(5);
  EXPECT_TRUE(Near(Module().GravityRotator().GetGravityRotate(), engine::kIdentity));
  EXPECT_TRUE(Near(cam->transform()->localRotation(), engine::kIdentity));
}

TEST_F(GravityTest, ASuddenTurnSwingsTheViewAndItSettlesBackOnceTheDeviceRests) {
  engine::Camera* cam = TiltCamera();
  engine::Input::SetAcceleration({0, 0, -1});
  Frames(1);  // the feed is read from the next frame
  MakeGameManager();
  camera::GravityCameraRotator& r = Module().GravityRotator();
  ASSERT_NE(r.Cfg(), nullptr);
  EXPECT_FLOAT_EQ(r.SmoothAccX(), 0.0f);
  EXPECT_FLOAT_EQ(r.SmoothAccY(), 0.0f);
  // The tilt is a rotation from the start, level.
  EXPECT_TRUE(Near(r.GetGravityRotate(), engine::kIdentity));
  // A frame of 0.2 s (t = 1): the y reading rises by 0.2 g: the tilt jumps to
  // 1 degree about x; the smoothed reading jumps to the reading.
  engine::Input::SetAcceleration({0, 0.2f, -1});
  Frames(1, 0.2f);
  EXPECT_TRUE(Near(r.GetGravityRotate(), engine::Euler(1.0f, 0.0f, 0.0f), 1e-6f));
  EXPECT_FLOAT_EQ(r.SmoothAccY(), 0.2f);
  EXPECT_TRUE(Near(cam->transform()->localRotation(), Module().GetFinalRot(), 1e-6f));
  EXPECT_TRUE(Near(Module().GetFinalRot(), engine::Euler(1.0f, 0.0f, 0.0f), 1e-6f));
  // Then the device rests: the tilt goes back to level.
  Frames(60);
  EXPECT_TRUE(Near(r.GetGravityRotate(), engine::kIdentity, 1e-6f));
  // The x reading: -1.5 degrees about y.
  engine::Input::SetAcceleration({0.2f, 0.2f, -1});
  Frames(1, 0.2f);
  EXPECT_TRUE(Near(r.GetGravityRotate(), engine::Euler(0.0f, -1.5f, 0.0f), 1e-6f));
}

TEST_F(GravityTest, APausedGameHoldsTheReadingAndTheTilt) {
  TiltCamera();
  MakeGameManager();
  camera::GravityCameraRotator& r = Module().GravityRotator();
  engine::Input::SetAcceleration({0, 0.4f, -1});
  Frames(1, 0.05f);
  const engine::Quaternion tilt = r.GetGravityRotate();
  const float sy = r.SmoothAccY();
  engine::Time::SetTimeScale(0.0f);
  engine::Input::SetAcceleration({0.3f, -0.4f, -1});
  Frames(10);
  EXPECT_TRUE(Near(r.GetGravityRotate(), tilt, 1e-7f));
  EXPECT_FLOAT_EQ(r.SmoothAccY(), sy);
  engine::Time::SetTimeScale(1.0f);
}

// The device reports a reading of no number, or an infinity, for one frame:
// the tilt holds, and the next sudden turn swings the view as before.
TEST_F(GravityTest, AReadingOfNoNumberForAFrameLeavesTheTiltToSwingAgain) {
  TiltCamera();
  engine::Input::SetAcceleration({0, 0, -1});
  Frames(1);
  MakeGameManager();
  camera::GravityCameraRotator& r = Module().GravityRotator();
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  const engine::Vector3 lost[] = {{nan, 0, -1}, {0, inf, -1}, {-inf, nan, nan}};
  for (const engine::Vector3& a : lost) {
    SCOPED_TRACE(testing::Message() << a.x << "," << a.y << "," << a.z);
    engine::Input::SetAcceleration({0, 0, -1});
    Frames(60);
    ASSERT_TRUE(Near(r.GetGravityRotate(), engine::kIdentity, 1e-6f));
    engine::Input::SetAcceleration(a);
    Frames(1);
    EXPECT_TRUE(Near(r.GetGravityRotate(), engine::kIdentity, 1e-6f));
    engine::Input::SetAcceleration({0, 0, -1});
    Frames(1);
    // The turn of the first test: 0.2 g up in a frame of 0.2 s is 1 degree.
    engine::Input::SetAcceleration({0, 0.2f, -1});
    Frames(1, 0.2f);
    EXPECT_TRUE(Near(r.GetGravityRotate(), engine::Euler(1.0f, 0.0f, 0.0f), 1e-6f));
    EXPECT_TRUE(std::isfinite(r.SmoothAccX()) && std::isfinite(r.SmoothAccY()));
  }
  // A camera bound while the reading is of no number keeps the smoothed one.
  engine::Input::SetAcceleration({0, 0, -1});
  Frames(600);
  engine::Input::SetAcceleration({nan, nan, -1});
  Frames(1);
  engine::Camera::main()->gameObject()->SetTag("Untagged");
  TiltCamera();
  Frames(1);
  ASSERT_NE(r.Cfg(), nullptr);
  EXPECT_NEAR(r.SmoothAccY(), 0.0f, 1e-6f) << r.SmoothAccY();
  engine::Input::SetAcceleration({0, 0.2f, -1});
  Frames(1, 0.2f);
  EXPECT_TRUE(Near(r.GetGravityRotate(), engine::Euler(1.0f, 0.0f, 0.0f), 1e-6f));
}

// Two readings near the largest float, one each way, in two long frames: the
// smoothed reading is a blend of the two and stays a number, so once the
// device rests the tilt is level and a sudden turn swings the view again.
TEST_F(GravityTest, HugeReadingsEachWayInARowLeaveTheTiltToSwingAgain) {
  TiltCamera();
  engine::Input::SetAcceleration({0, 0, -1});
  Frames(1);
  MakeGameManager();
  camera::GravityCameraRotator& r = Module().GravityRotator();
  ASSERT_NE(r.Cfg(), nullptr);
  const float huge = 3e38f;
  const engine::Vector3 swings[][2] = {{{huge, 0, -1}, {-huge, 0, -1}},
                                       {{0, -huge, -1}, {0, huge, -1}},
                                       {{huge, huge, -1}, {-huge, -huge, -1}}};
  for (const auto& swing : swings) {
    SCOPED_TRACE(testing::Message() << swing[0].x << "," << swing[0].y);
    for (const engine::Vector3& a : swing) {
      engine::Input::SetAcceleration(a);
      Frames(1, 0.2f);
    }
    engine::Input::SetAcceleration({0, 0, -1});
    Frames(2, 0.2f);
    EXPECT_NEAR(r.SmoothAccX(), 0.0f, 1e-6f);
    EXPECT_NEAR(r.SmoothAccY(), 0.0f, 1e-6f);
    EXPECT_TRUE(Near(r.GetGravityRotate(), engine::kIdentity, 1e-6f));
    // The turn of the first test: 0.2 g up in a frame of 0.2 s is 1 degree.
    engine::Input::SetAcceleration({0, 0.2f, -1});
    Frames(1, 0.2f);
    EXPECT_TRUE(Near(r.GetGravityRotate(), engine::Euler(1.0f, 0.0f, 0.0f), 1e-6f));
    engine::Input::SetAcceleration({0, 0, -1});
    Frames(2, 0.2f);
  }
}

// A scene's camera whose tilt settings carry a number past any float (an
// authored 1e39 reads as an infinity): a paused frame (no scaled time) holds
// the tilt, and once the game runs on, a sudden turn swings the view at once.
TEST_F(GravityTest, ATiltRateBeyondAnyFloatHoldsThroughAPauseAndSwingsAgain) {
  engine::Input::SetAcceleration({0, 0, -1});
  nlohmann::json tree = {
      {"name", "Camera"},
      {"tag", "MainCamera"},
      {"components", {{{"type", "Camera"}}, {{"type", "GravityCameraCfg"}, {"SmoothRotateSpeed", 1e39}}}}};
  ASSERT_NE(engine::Object::Instantiate(engine::Template(tree)), nullptr);
  Frames(1);
  MakeGameManager();
  camera::GravityCameraRotator& r = Module().GravityRotator();
  ASSERT_NE(r.Cfg(), nullptr);
  Frames(2);
  engine::Time::SetTimeScale(0.0f);
  engine::Input::SetAcceleration({0.1f, 0.1f, -1});
  Frames(1);
  engine::Time::SetTimeScale(1.0f);
  EXPECT_TRUE(std::isfinite(r.SmoothAccX()) && std::isfinite(r.SmoothAccY()));
  EXPECT_TRUE(Near(r.GetGravityRotate(), engine::kIdentity, 1e-6f));
  engine::Input::SetAcceleration({0, 0, -1});
  Frames(1);
  // 0.2 g up in one frame: at an unbounded rate the tilt is there at once, 1 degree.
  engine::Input::SetAcceleration({0, 0.2f, -1});
  Frames(1);
  EXPECT_TRUE(Near(r.GetGravityRotate(), engine::Euler(1.0f, 0.0f, 0.0f), 1e-5f));
  EXPECT_TRUE(Near(engine::Camera::main()->transform()->localRotation(), Module().GetFinalRot(), 1e-6f));
}

TEST_F(GravityTest, ANewCameraStartsFromTheCurrentReadingWithoutASwing) {
  engine::Camera* first = TiltCamera();
  engine::Input::SetAcceleration({0.3f, 0.6f, -1});
  Frames(1);
  MakeGameManager();
  EXPECT_FLOAT_EQ(Module().GravityRotator().SmoothAccX(), 0.3f);
  EXPECT_FLOAT_EQ(Module().GravityRotator().SmoothAccY(), 0.6f);
  Frames(1, 0.2f);
  EXPECT_TRUE(Near(Module().GravityRotator().GetGravityRotate(), engine::kIdentity, 1e-6f));
  // A camera without settings switches the tilt off.
  first->gameObject()->SetTag("Untagged");
  MakeMainCamera("Plain");
  Frames(1);
  EXPECT_EQ(Module().GravityRotator().Cfg(), nullptr);
  EXPECT_TRUE(Near(Module().GetFinalRot(), engine::kIdentity));
}

}  // namespace
}  // namespace camera_test
