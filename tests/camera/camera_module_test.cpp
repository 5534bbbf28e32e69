// The camera module follows the main camera and applies the timers' offsets
// after each frame.
#include <gtest/gtest.h>

#include "camera/camera_module.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/resets.h"
#include "engine/transform.h"

namespace {

engine::Camera* MakeMainCamera(float fov, engine::Transform* parent = nullptr) {
  engine::GameObject* go = engine::GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  auto* cam = go->AddComponent<engine::Camera>();
  cam->fieldOfView = fov;
  if (parent) go->transform()->SetParent(parent);
  return cam;
}

class CameraModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
};

TEST_F(CameraModuleTest, LateUpdateAppliesFovOffsetAndParentOffset) {
  engine::GameObject* rig = engine::GameObject::Create("Rig");
  rig->transform()->SetLocalPosition({1, 2, 3});
  engine::Camera* cam = MakeMainCamera(40.0f, rig->transform());
  camera::CameraModule m;
  m.OnStart();
  EXPECT_FLOAT_EQ(m.Fov(), 40.0f);
  m.SetFovOffset(5.0f);
  m.SetParentPosOffset({0, 0, -2});
  m.OnLateUpdate();
  EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);
  EXPECT_TRUE(engine::Approximately(rig->transform()->localPosition(), engine::Vector3(1, 2, 1)));
  // The offset replaces the one before; it is not added up frame by frame.
  m.SetParentPosOffset({0, 1, 0});
  m.OnLateUpdate();
  m.OnLateUpdate();
  EXPECT_TRUE(engine::Approximately(rig->transform()->localPosition(), engine::Vector3(1, 3, 3)));
  EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);
  // SaveFov keeps the camera's actual field of view.
  EXPECT_FLOAT_EQ(m.LoadFov(), 0.0f);
  m.SaveFov();
  EXPECT_FLOAT_EQ(m.LoadFov(), 45.0f);
}

TEST_F(CameraModuleTest, RebindsWhenTheMainCameraChangesAndCopesWithNone) {
  camera::CameraModule m;
  m.OnStart();
  m.OnLateUpdate();  // no camera: nothing to do
  EXPECT_EQ(m.GetCamera(), nullptr);
  EXPECT_EQ(m.CameraTransform(), nullptr);
  EXPECT_FLOAT_EQ(m.CameraFieldOfView(), 0.0f);

  engine::Camera* first = MakeMainCamera(50.0f);
  m.SetFovOffset(3.0f);
  EXPECT_EQ(m.GetCamera(), first);  // bound afresh: offsets back to zero, Fov from the camera
  EXPECT_FLOAT_EQ(m.Fov(), 50.0f);
  m.OnLateUpdate();
  EXPECT_FLOAT_EQ(first->fieldOfView, 50.0f);

  engine::Object::DestroyImmediate(first->gameObject());
  engine::Camera* second = MakeMainCamera(70.0f);
  m.OnLateUpdate();
  EXPECT_EQ(m.GetCamera(), second);
  EXPECT_FLOAT_EQ(second->fieldOfView, 70.0f);
}

TEST_F(CameraModuleTest, ResetModuleForgetsTheSavedCullingMask) {
  engine::Camera* cam = MakeMainCamera(60.0f);
  cam->cullingMask = 0x55;
  camera::CameraModule m;
  m.OnStart();
  m.HideScene();
  EXPECT_EQ(cam->cullingMask, 0);
  EXPECT_TRUE(m.HasSavedCullingMask());
  m.ResetModule();
  EXPECT_FALSE(m.HasSavedCullingMask());
  m.ShowScene();
  EXPECT_EQ(cam->cullingMask, 0);  // nothing left to restore
}

}  // namespace
