// The scene effects on stepped frames: the fog fade over the underwater fog
// (gradual both ways, off once nearly gone), the ambient light override (its
// snapshot keeps the scene's own colour), the depth-texture switch and the
// objects switched off at start.
#include <gtest/gtest.h>

#include "effects/install.h"
#include "effects/scene/disable_go.h"
#include "effects/scene/enable_depth_buffer.h"
#include "effects/scene/env_lighting_updater.h"
#include "effects/scene/fog_control.h"
#include "effects/under_water_fog.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

class SceneEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    effects::InstallEffects();
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Step(float dt) { engine::Engine::Get().Step(dt); }
};

TEST_F(SceneEffectsTest, TheFogFadesInUnderWaterAndOutAboveItGradually) {
  GameObject* go = GameObject::Create("Camera");
  go->SetActive(false);
  go->transform()->SetPosition(Vector3(0.0f, 5.0f, 0.0f));
  go->AddComponent<engine::Camera>();
  auto* fog = go->AddComponent<effects::UnderWaterFog>();
  fog->height = 1.0f;
  fog->fogColor = Color(0.2f, 0.4f, 0.6f, 1.0f);
  auto* control = go->AddComponent<effects::FogControl>();
  go->SetActive(true);
  EXPECT_FLOAT_EQ(fog->fogColor.a, 0.0f);  // above water when enabled
  Step(1.0f);
  EXPECT_FALSE(fog->enabled());
  // Under water: a tenth of the way per second at FadeSpeed 10, growing.
  go->transform()->SetPosition(Vector3(0.0f, 1.0f, 0.0f));
  const float under[] = {0.1f, 0.1f + 0.9f * 0.2f};
  for (float want : under) {
    Step(1.0f);
    EXPECT_TRUE(fog->enabled());
    EXPECT_NEAR(fog->fogColor.a, want, 1e-5f);
  }
  for (int i = 0; i < 12; ++i) Step(1.0f);
  EXPECT_NEAR(fog->fogColor.a, 1.0f, 1e-6f);
  // Above: twice the progress towards 0, and off once at 0.01 or less.
  go->transform()->SetPosition(Vector3(0.0f, 3.0f, 0.0f));
  Step(1.0f);
  EXPECT_NEAR(fog->fogColor.a, 0.8f, 1e-5f);
  EXPECT_TRUE(fog->enabled());
  for (int i = 0; i < 6 && fog->enabled(); ++i) Step(1.0f);
  EXPECT_FALSE(fog->enabled());
  EXPECT_LE(fog->fogColor.a, 0.01f);
  // The colour's other channels stay.
  EXPECT_FLOAT_EQ(fog->fogColor.r, 0.2f);
  EXPECT_FLOAT_EQ(fog->fogColor.b, 0.6f);
  // A paused frame changes nothing.
  const float a = fog->fogColor.a;
  Step(0.0f);
  EXPECT_FLOAT_EQ(fog->fogColor.a, a);
  (void)control;
}

TEST_F(SceneEffectsTest, TheAmbientOverrideGivesBackTheScenesOwnColour) {
  const Color scene(0.3f, 0.3f, 0.3f, 1.0f), own(1.0f, 0.5f, 0.0f, 1.0f);
  engine::RenderSettings::set_ambientLight(scene);
  GameObject* go = GameObject::Create("Light");
  go->SetActive(false);
  auto* e = go->AddComponent<effects::EnvLightingUpdater>();
  e->AmbientColor = own;
  go->SetActive(true);
  Step(0.1f);
  EXPECT_EQ(engine::RenderSettings::ambientLight(), own);
  e->SetEnabled(false);  // no reset: the colour stays
  EXPECT_EQ(engine::RenderSettings::ambientLight(), own);
  e->SetEnabled(true);
  EXPECT_EQ(e->savedAmbientColor(), scene);
  Step(0.1f);
  e->ResetWhenDisable = true;
  e->SetEnabled(false);
  EXPECT_EQ(engine::RenderSettings::ambientLight(), scene);
  // Disabled before any frame: the scene is unchanged.
  engine::RenderSettings::set_ambientLight(Color(0.1f, 0.2f, 0.3f, 1.0f));
  e->SetEnabled(true);
  e->SetEnabled(false);
  EXPECT_EQ(engine::RenderSettings::ambientLight(), Color(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST_F(SceneEffectsTest, TheDepthSwitchAddsTheDepthBitAndDisableGoSwitchesItsListOff) {
  struct Row {
    bool enable;
    int before, after;
  } rows[] = {{true, 0, 1}, {true, 2, 3}, {false, 2, 2}};
  for (const Row& r : rows) {
    GameObject* go = GameObject::Create("Cam");
    go->SetActive(false);
    go->AddComponent<engine::Camera>()->depthTextureMode = r.before;
    go->AddComponent<effects::EnableDepthBuffer>()->enable = r.enable;
    go->SetActive(true);
    Step(0.1f);
    EXPECT_EQ(go->GetComponent<engine::Camera>()->depthTextureMode, r.after) << r.enable << " " << r.before;
  }
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  b->SetActive(false);
  GameObject* holder = GameObject::Create("Holder");
  holder->SetActive(false);
  auto* d = holder->AddComponent<effects::DisableGo>();
  d->ObjectList.emplace_back().set(a->transform());
  d->ObjectList.emplace_back().set(b->transform());
  d->ObjectList.emplace_back().set(a->transform());
  holder->SetActive(true);
  Step(0.1f);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
}

}  // namespace
