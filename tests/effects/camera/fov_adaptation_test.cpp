// Camera field-of-view adaptation and split-camera aspect keeping against
// the screen's shape, with the rows of their examples; each expected field
// comes from tan(new / 2) x screen aspect = tan(old / 2) x design aspect.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/camera/adjust_cam_fov_cfg.h"
#include "effects/camera/adjust_split_camera.h"
#include "effects/install.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/render/camera.h"
#include "engine/render/texture2d.h"
#include "support/gpu.h"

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
  // A fresh world with the effects installed, on a width x height screen,
  // holding a white unit cube (from its template) 3 units ahead of the origin.
  static ::testing::AssertionResult CubeAhead(int width, int height) {
    engine::ResetWorld();
    effects::InstallEffects();
    engine::Screen::SetResolution(width, height);
    auto cube = engine::Template::Parse(R"({"name": "Cube", "position": [0, 0, 3], "components": [
        {"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer", "material": "White", "shader": "Unlit/Color"}]})");
    if (!cube) return ::testing::AssertionFailure() << "the cube's template does not parse";
    engine::Object::Instantiate(*cube);
    return ::testing::AssertionSuccess();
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

// A main camera from a template over a white unit cube 3 units ahead, on a
// 400 x 300 screen (4:3), bound by the adapter: the default design widens
// 60 degrees to 75.2, and the cube's near face (half a unit at 2.5 units)
// covers 0.2 / tan 37.6 degrees x 150 = 39 pixels about the centre each way
// (52 at 60 degrees). A design size that gives no aspect (0 x 0) or one that
// widens the view to 180 degrees (a height of 0, 1e30 x 1) fits no camera:
// it keeps its 60 degrees, with one error line, and draws the cube so.
TEST_F(FovTest, AMainCameraOfADesignSizeThatFitsNoCameraKeepsItsFieldOfView) {
  ZQ_REQUIRE_GPU();
  struct Row {
    const char* design;
    bool refused;
  } rows[] = {
      {"1334, \"DefaultHeight\": 750", false},
      {"0, \"DefaultHeight\": 0", true},
      {"1334, \"DefaultHeight\": 0", true},
      {"1e30, \"DefaultHeight\": 1", true},
  };
  const engine::Color32 white{255, 255, 255, 255}, blue{0, 0, 255, 255};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.design);
    ASSERT_TRUE(CubeAhead(400, 300));
    auto camera = engine::Template::Parse(std::string(R"({"name": "Main", "tag": "MainCamera", "components": [
        {"type": "Camera", "fieldOfView": 60, "clearFlags": 2, "backgroundColor": [0, 0, 1, 1]},
        {"type": "AdjustCamFovCfg", "DefaultWidth": )") + row.design + "}]}");
    ASSERT_TRUE(camera);
    engine::LogCapture log;
    Camera* cam = engine::Object::Instantiate(*camera)->GetComponent<Camera>();
    ASSERT_EQ(Camera::main(), cam);
    CameraFovAdapter adapter;
    adapter.OnCameraChange(cam);
    engine::Engine::Get().Step(1.0f / 30.0f);
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    ASSERT_EQ(screen.width(), 400);
    EXPECT_EQ(screen.GetPixel(200, 150), white);
    EXPECT_EQ(screen.GetPixel(200 + 35, 150 + 35), white);
    EXPECT_EQ(screen.GetPixel(200 - 35, 150 - 35), white);
    EXPECT_EQ(screen.GetPixel(200 + 60, 150), blue);
    EXPECT_EQ(screen.GetPixel(200, 150 + 45), row.refused ? white : blue);
    EXPECT_EQ(screen.GetPixel(200 - 45, 150), row.refused ? white : blue);
    EXPECT_NEAR(cam->fieldOfView, row.refused ? 60.0 : Expected(60.0, 400, 300), 1e-3);
    EXPECT_EQ(log.Count(engine::LogType::Error), row.refused ? 1u : 0u);
    if (row.refused) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "[AdjustCamFovCfg] 'Main"));
    }
  }
}

// A split camera from a template over a white unit cube 3 units ahead, on
// a 400 x 200 screen (c = 2): fitted, the camera draws into the band of the
// design aspect, x 22 .. 378, and the cube's near face (half a unit at 2.5
// units, 0.2 / tan 30 degrees = 0.346 of the half height) covers 34.6 pixels
// about the centre each way. A design size that gives no aspect (0 x 0, a
// height of 0, a negative width) or one whose widening reaches 180 degrees
// fits no camera: the camera is left as the template made it, full screen
// at 60 degrees, with one error line, and draws the same cube.
TEST_F(FovTest, ASplitCameraOfADesignSizeThatFitsNoCameraIsLeftAsItIs) {
  ZQ_REQUIRE_GPU();
  struct Row {
    const char* design;
    bool refused;
  } rows[] = {
      {"1334, \"DefaultHeight\": 750", false}, {"0, \"DefaultHeight\": 0", true},
      {"1334, \"DefaultHeight\": 0", true},    {"-1334, \"DefaultHeight\": 750", true},
      {"1e30, \"DefaultHeight\": 1", true},
  };
  const engine::Color32 white{255, 255, 255, 255}, blue{0, 0, 255, 255}, none{};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.design);
    ASSERT_TRUE(CubeAhead(400, 200));
    auto camera = engine::Template::Parse(std::string(R"({"name": "Split", "components": [
        {"type": "Camera", "fieldOfView": 60, "clearFlags": 2, "backgroundColor": [0, 0, 1, 1]},
        {"type": "AdjustSplitCamera", "DefaultWidth": )") + row.design + "}]}");
    ASSERT_TRUE(camera);
    engine::LogCapture log;
    GameObject* go = engine::Object::Instantiate(*camera);
    auto* cam = go->GetComponent<Camera>();
    ASSERT_TRUE(cam);
    engine::Engine::Get().Step(1.0f / 30.0f);
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    ASSERT_EQ(screen.width(), 400);
    EXPECT_EQ(screen.GetPixel(200, 100), white);
    EXPECT_EQ(screen.GetPixel(228, 128), white);
    EXPECT_EQ(screen.GetPixel(172, 72), white);
    EXPECT_EQ(screen.GetPixel(242, 100), blue);
    EXPECT_EQ(screen.GetPixel(200, 142), blue);
    EXPECT_EQ(log.Count(engine::LogType::Error), row.refused ? 1u : 0u);
    if (row.refused) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "[AdjustSplitCamera] 'Split"));
      EXPECT_EQ(screen.GetPixel(10, 100), blue);  // the whole screen
      EXPECT_EQ(cam->rect, engine::Vector4(0.0f, 0.0f, 1.0f, 1.0f));
      EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
    } else {
      EXPECT_EQ(screen.GetPixel(10, 100), none);  // left of the band
      EXPECT_EQ(screen.GetPixel(30, 100), blue);
    }
  }
}

}  // namespace
