// The device tilt: the rotator of the camera module, driven by the
// accelerometer feed, on a camera that carries the tilt settings.
#include "camera/gravity_camera.h"
#include "camera_fixture.h"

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
