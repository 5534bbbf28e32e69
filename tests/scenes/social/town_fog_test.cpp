// The demo's town camera on the booted client, the town entered through the
// scripts' scene flow: its underwater fog stays off while the camera is
// above the fountain's water, comes on and thickens when the camera module
// takes the camera down under the surface, and thins and goes off again
// when the camera rises. The camera renders the depth the fog reads.
#include <gtest/gtest.h>

#include <string>

#include "effects/scene/enable_depth_buffer.h"
#include "effects/scene/fog_control.h"
#include "effects/under_water_fog.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "scenes/social/game_town_scene_control.h"
#include "support/booted_client.h"

namespace {

class DemoTownFog : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GoTo("TOWN", "Scenes_Town", [] { return scenes::GameTownSceneControl::GetInst() != nullptr; }));
    camera = engine::GameObject::Find("TownCamera");
    ASSERT_NE(camera, nullptr);
    fog = camera->GetComponent<effects::UnderWaterFog>();
    ASSERT_NE(fog, nullptr);
    ASSERT_NE(camera->GetComponent<effects::FogControl>(), nullptr);
  }
  void CameraToHeight(float y) {
    DoString("local cameras = ClientFramework.LuaHelper.GetGameManager():GetGameModule(\"CameraModule\")\n"
             "local at = cameras.Pos\n"
             "cameras.Pos = Vector3.New(at.x, " + std::to_string(y) + ", at.z)");
  }
  engine::GameObject* camera = nullptr;
  effects::UnderWaterFog* fog = nullptr;
};

TEST_F(DemoTownFog, TheFogComesOnUnderTheFountainsWaterAndGoesOffAboveIt) {
  // The water's surface is the fountain's.
  EXPECT_FLOAT_EQ(fog->height, 0.5f);
  const float above = camera->transform()->position().y;
  ASSERT_GT(above, fog->height);
  Frames([] { return false; }, 2);
  EXPECT_FALSE(fog->enabled());
  EXPECT_LE(fog->fogColor.a, 0.01f);
  const engine::Color tint = fog->fogColor;

  CameraToHeight(0.2f);
  ASSERT_TRUE(Frames([&] { return fog->enabled(); }, 5));
  EXPECT_LT(camera->transform()->position().y, fog->height);
  ASSERT_TRUE(Frames([&] { return fog->fogColor.a > 0.99f; }, 300));
  EXPECT_TRUE(fog->enabled());
  // Only the alpha fades.
  EXPECT_FLOAT_EQ(fog->fogColor.r, tint.r);
  EXPECT_FLOAT_EQ(fog->fogColor.g, tint.g);
  EXPECT_FLOAT_EQ(fog->fogColor.b, tint.b);

  CameraToHeight(above);
  ASSERT_TRUE(Frames([&] { return !fog->enabled(); }, 300));
  EXPECT_LE(fog->fogColor.a, 0.01f);
  Frames([] { return false; }, 10);
  EXPECT_FALSE(fog->enabled());
}

// The fog reads the depth the camera renders; the camera renders it from the
// start, while the fog is still off.
TEST_F(DemoTownFog, TheTownCameraRendersDepthFromTheStart) {
  auto* depth = camera->GetComponent<effects::EnableDepthBuffer>();
  ASSERT_NE(depth, nullptr);
  EXPECT_TRUE(depth->enable);
  Frames([] { return false; }, 2);
  EXPECT_FALSE(fog->enabled());
  auto* cam = camera->GetComponent<engine::Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_NE(cam->depthTextureMode & engine::DepthTextureMode::Depth, 0);
}

}  // namespace
