// The demo's town camera on the booted client, the town entered through the
// scripts' scene flow: the camera is marked for field-of-view adaptation
// against the demo's 1280 x 720 design, so it keeps its authored view on a
// screen of the design's shape and widens its vertical field on a squarer
// one, keeping the design's horizontal view.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/camera/adjust_cam_fov_cfg.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/render/camera.h"
#include "scenes/social/game_town_scene_control.h"
#include "support/booted_client.h"

namespace {

class DemoTownFov : public test_support::BootedClient {
 protected:
  void EnterTown() {
    ASSERT_TRUE(GoTo("TOWN", "Scenes_Town", [] { return scenes::GameTownSceneControl::GetInst() != nullptr; }));
    Frames([] { return false; }, 2);
    engine::GameObject* go = engine::GameObject::Find("TownCamera");
    ASSERT_NE(go, nullptr);
    camera = go->GetComponent<engine::Camera>();
    cfg = go->GetComponent<effects::AdjustCamFovCfg>();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(cfg, nullptr);
  }
  engine::Camera* camera = nullptr;
  effects::AdjustCamFovCfg* cfg = nullptr;
};

constexpr float kAuthoredFov = 40.0f;
constexpr float kDeg = 3.14159265f / 180.0f;

TEST_F(DemoTownFov, OnTheDesignsScreenTheTownCameraKeepsItsView) {
  // The booted client's screen has the design's shape.
  ASSERT_EQ(engine::Screen::width() * 720, engine::Screen::height() * 1280);
  EnterTown();
  if (HasFatalFailure()) return;
  EXPECT_EQ(camera, engine::Camera::main());
  EXPECT_FLOAT_EQ(cfg->DefaultWidth, 1280.0f);
  EXPECT_FLOAT_EQ(cfg->DefaultHeight, 720.0f);
  EXPECT_TRUE(cfg->IsAdjust());
  EXPECT_NEAR(camera->fieldOfView, kAuthoredFov, 1e-4f);
}

TEST_F(DemoTownFov, OnASquarerScreenTheTownCameraWidensToKeepTheDesignsHorizontalView) {
  engine::Screen::SetResolution(1024, 768);
  EnterTown();
  if (HasFatalFailure()) return;
  EXPECT_EQ(camera, engine::Camera::main());
  EXPECT_TRUE(cfg->IsAdjust());
  const float design = 1280.0f / 720.0f, screen = 1024.0f / 768.0f;
  const float widened = 2.0f * std::atan(std::tan(kAuthoredFov * 0.5f * kDeg) * design / screen) / kDeg;
  EXPECT_NEAR(camera->fieldOfView, widened, 1e-3f);
  // The horizontal view on this screen is the design's.
  EXPECT_NEAR(std::tan(camera->fieldOfView * 0.5f * kDeg) * screen,
              std::tan(kAuthoredFov * 0.5f * kDeg) * design, 1e-4f);
  // Later frames leave it adapted once.
  Frames([] { return false; }, 30);
  EXPECT_NEAR(camera->fieldOfView, widened, 1e-3f);
}

}  // namespace
