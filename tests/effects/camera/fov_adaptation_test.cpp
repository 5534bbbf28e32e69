// Camera field-of-view adaptation and split-camera aspect keeping against
// the screen's shape, with the rows of their examples; each expected field
// comes from tan(new / 2) x screen aspect = tan(old / 2) x design aspect.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/camera/adjust_cam_fov_cfg.h"
#include "effects/camera/adjust_split_camera.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/render/camera.h"

namespace {

using effects::AdjustCamFovCfg;
using effects::CameraFovAdapter;
using engine::Camera;
using engine::GameObject;

// The field that keeps the design's horizontal view, computed in double precision.
double Expected(double fov, double screenW, double screenH, double designW = 1334.0, double designH = 750.0) {
  double screen = screenW / screenH;
  if (screen < 1.0) screen = 1.0 / screen;
  const double design = designW / designH;
  if (design <= screen) return fov;
  const double pi = 3.14159265358979323846;
  return 2.0 * std::atan(std::tan(fov * pi / 360.0) * design / screen) * 180.0 / pi;
}

class FovTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  static Camera* MakeCamera(float fov, bool marked) {
    GameObject* go = GameObject::Create("Cam");
    auto* cam = go->AddComponent<Camera>();
    cam->fieldOfView = fov;
    if (marked) go->AddComponent<AdjustCamFovCfg>();
    return cam;
  }
};

TEST_F(FovTest, AdaptationRows) {
  struct Row {
    int w, h;
    float fov, want;
  } rows[] = {
      {2048, 1536, 60.0f, 75.2f}, {2048, 1536, 45.0f, 57.8f}, {1920, 1080, 60.0f, 60.02f},
      {2160, 1080, 60.0f, 60.0f}, {1080, 1920, 60.0f, 60.02f}, {1334, 750, 60.0f, 60.0f},
  };
  for (const Row& r : rows) {
    engine::Screen::SetResolution(r.w, r.h);
    CameraFovAdapter adapter;
    Camera* cam = MakeCamera(r.fov, true);
    adapter.OnCameraChange(cam);
    EXPECT_NEAR(cam->fieldOfView, r.want, 0.05f) << r.w << "x" << r.h << " " << r.fov;
    EXPECT_NEAR(cam->fieldOfView, Expected(r.fov, r.w, r.h), 1e-3) << r.w << "x" << r.h;
    EXPECT_TRUE(cam->GetComponent<AdjustCamFovCfg>()->IsAdjust());
  }
}

TEST_F(FovTest, AFactorIsPerCameraAndNeverCompounds) {
  engine::Screen::SetResolution(2048, 1536);
  CameraFovAdapter adapter;
  Camera* cam = MakeCamera(60.0f, true);
  adapter.OnCameraChange(cam);
  adapter.OnCameraChange(cam);
  EXPECT_NEAR(cam->fieldOfView, 75.2f, 0.05f);
  // Cleared and bound again: adapted from the authored field, not from the widened one.
  cam->GetComponent<AdjustCamFovCfg>()->SetIsAdjust(false);
  adapter.OnCameraChange(cam);
  EXPECT_NEAR(cam->fieldOfView, 75.2f, 0.05f);
  // A camera whose design is not wider than the screen keeps its field.
  Camera* narrow = MakeCamera(60.0f, true);
  narrow->GetComponent<AdjustCamFovCfg>()->DefaultWidth = 1000.0f;
  adapter.OnCameraChange(narrow);
  EXPECT_FLOAT_EQ(narrow->fieldOfView, 60.0f);
  // Unmarked cameras are left alone; a destroyed one is reported.
  Camera* plain = MakeCamera(60.0f, false);
  adapter.OnCameraChange(plain);
  EXPECT_FLOAT_EQ(plain->fieldOfView, 60.0f);
  engine::LogCapture log;
  adapter.OnCameraChange(nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "_kCamera == null"));
}

TEST_F(FovTest, SplitCameraViewports) {
  struct Row {
    int w, h;
    engine::Vector4 rect;
    float wantX, wantW, wantFov;
  } rows[] = {
      {2160, 1080, {0.0f, 0.0f, 1.0f, 1.0f}, 0.0553f, 0.8893f, 60.0f},
      {2160, 1080, {0.0f, 0.0f, 0.5f, 1.0f}, 0.0553f, 0.4447f, 60.0f},
      {2160, 1080, {0.5f, 0.0f, 0.5f, 1.0f}, 0.5f, 0.4447f, 60.0f},
      {1334, 750, {0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, 1.0f, 60.0f},
      {1920, 1080, {0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, 1.0f, 60.02f},
      {2048, 1536, {0.0f, 0.0f, 1.0f, 1.0f}, 0.0f, 1.0f, 75.2f},
  };
  for (const Row& r : rows) {
    engine::Screen::SetResolution(r.w, r.h);
    GameObject* go = GameObject::Create("Split");
    go->SetActive(false);
    auto* cam = go->AddComponent<Camera>();
    cam->rect = r.rect;
    go->AddComponent<effects::AdjustSplitCamera>();
    go->SetActive(true);
    EXPECT_NEAR(cam->rect.x, r.wantX, 1e-3f) << r.w << " " << r.rect.x;
    EXPECT_NEAR(cam->rect.z, r.wantW, 1e-3f) << r.w << " " << r.rect.z;
    EXPECT_NEAR(cam->fieldOfView, r.wantFov, 0.05f) << r.w;
  }
}

}  // namespace
