// The capture-to-sprite base and its module on real cameras and render
// targets: the cameras' drawing order and their targets after a capture,
// the area read, the sprite hung under the watch camera, the scale from the
// recorded screen width, and the module's wiring with and without a UI
// camera.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "ui/transitions/screen_switch_base.h"
#include "ui/tween/ui_root_access.h"
#include "support/gpu.h"

namespace {

using ui::ScreenSwitchBase;
using ui::ScreenSwitchModule;

// Stands in for the UI root, so a test can choose the UI camera, or leave it null, without
// building a real root. The scales of 1 keep the screen size from being altered.
class UiCamera : public ui::UiRootAccess {
 public:
  engine::Camera* camera = nullptr;
  float ScreenWidthScale() override { return 1.0f; }
  float ScreenHeightScale() override { return 1.0f; }
  engine::Camera* UICamera() override { return camera; }
};

class ScreenSwitchBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(1920, 1080);
    engine::RenderTargets::ResetForTests();
  }
  // The access object a test registers is local to that test, so the registered pointer must be
  // cleared before the next one starts.
  void TearDown() override {
    ui::UiRootAccess::Set(nullptr);
    engine::ResetWorld();
  }
  // A solid clear makes each camera's draw recognisable from a single pixel, with no scene objects
  // needed. The orthographic size of 5 is half the height, so the view is 10 units high and its
  // width does not depend on the distance at which it is measured.
  static engine::Camera* SolidCamera(const char* name, engine::Color clear) {
    auto* cam = engine::GameObject::Create(name)->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = clear;
    cam->orthographic = true;
    cam->orthographicSize = 5.0f;
    return cam;
  }
};

// List order is drawing order here. Both cameras clear the same target, so the last one listed
// decides the colour: red would mean the order was reversed. Adding red again must neither repeat
// it nor move it to the end, which would also turn the picture red.
TEST_F(ScreenSwitchBaseTest, ACaptureRendersTheListInOrderAndGivesEveryCameraBackToTheScreen) {
  ZQ_REQUIRE_GPU();
  ScreenSwitchBase base;
  engine::Camera* red = SolidCamera("Red", {1.0f, 0.0f, 0.0f, 1.0f});
  engine::Camera* blue = SolidCamera("Blue", {0.0f, 0.0f, 1.0f, 1.0f});
  base.AddCamera(red);
  base.AddCamera(blue);
  base.AddCamera(red);  // listed once
  ASSERT_EQ(base.m_CamToRenderList.size(), 2u);
  // The area is 16 x 8 pixels while the texture is 32 x 16. The pixels read are written from the
  // texture's origin and not at (8, 4), so (15, 7) is the last one filled and (16, 8) still has
  // its initial value.
  auto tex = base.CaptureScreenshot(engine::Rect{8.0f, 4.0f, 16.0f, 8.0f}, 32, 16);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 32);
  EXPECT_EQ(tex->height(), 16);
  // The later camera cleared over the earlier one; the area fills from (0, 0).
  EXPECT_EQ(tex->GetPixel(0, 0), (engine::Color32{0, 0, 255, 255}));
  EXPECT_EQ(tex->GetPixel(15, 7), (engine::Color32{0, 0, 255, 255}));
  EXPECT_EQ(tex->GetPixel(16, 8), (engine::Color32{0, 0, 0, 0}));  // outside the area read
  // A camera left with a target would go on drawing into the capture instead of the screen, so the
  // targets of both and the active target must be null again afterwards.
  EXPECT_EQ(red->targetTexture(), nullptr);
  EXPECT_EQ(blue->targetTexture(), nullptr);
  EXPECT_EQ(engine::RenderTargets::active(), nullptr);
}

// Nothing is drawn in this test, so it does not ask for a GPU as the pixel tests do. The capture
// still returns a texture, with transparent black pixels.
TEST_F(ScreenSwitchBaseTest, ADestroyedCameraIsSkippedAndAnEmptyListReadsAnUndrawnTexture) {
  ScreenSwitchBase base;
  engine::Camera* gone = SolidCamera("Gone", {1.0f, 0.0f, 0.0f, 1.0f});
  base.AddCamera(gone);
  // The camera goes after it was added, so the list has an entry whose object no longer exists
  // when the capture walks it.
  engine::Object::DestroyImmediate(gone->gameObject());
  auto tex = base.CaptureScreenshot(engine::Rect{0.0f, 0.0f, 4.0f, 4.0f}, 4, 4);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->GetPixel(1, 1), (engine::Color32{0, 0, 0, 0}));
  // A width of zero gives no texture at all, so callers must be ready for a null result.
  EXPECT_EQ(base.CaptureScreenshot(engine::Rect{}, 0, 4), nullptr);
}

// The scale is the camera's world width per recorded screen pixel, times 100 for the sprite's
// pixels per unit and times 100 again. For a 16:9 view 10 units high that is 17.78 / 1920 * 10000,
// about 92.6.
TEST_F(ScreenSwitchBaseTest, SpritesHangUnderTheWatchCameraScaledFromTheRecordedWidth) {
  ZQ_REQUIRE_GPU();
  ScreenSwitchBase base;
  EXPECT_FLOAT_EQ(base.m_fSpriteScale, 0.0f);
  engine::Camera* watch = SolidCamera("Watch", {0.0f, 1.0f, 0.0f, 1.0f});
  base.AddCamera(watch);
  base.SetWatchCamera(watch);
  // The width is measured one unit beyond the near plane, between the left and right ends of the
  // viewport's lower edge.
  const float d = watch->nearClipPlane + 1.0f;
  const float width = watch->ViewportToWorldPoint({1.0f, 0.0f, d}).x - watch->ViewportToWorldPoint({0.0f, 0.0f, d}).x;
  EXPECT_FLOAT_EQ(base.m_fSpriteScale, width / 1920.0f * 100.0f * 100.0f);

  // The width recorded at construction holds until Setup.
  engine::Screen::SetResolution(960, 540);
  base.SetWatchCamera(watch);
  EXPECT_FLOAT_EQ(base.m_fSpriteScale, width / 1920.0f * 100.0f * 100.0f);
  // Setup only records the new screen width; the scale is derived from it in SetWatchCamera, so
  // that call has to follow for the change to take effect.
  base.Setup();
  base.SetWatchCamera(watch);
  const float scale = base.m_fSpriteScale;
  // Both resolutions are 16:9, so the world width measured earlier still holds and halving the
  // pixel width doubles the scale.
  EXPECT_FLOAT_EQ(scale, width / 960.0f * 100.0f * 100.0f);

  base.CreateSprite(engine::Rect{0.0f, 0.0f, 8.0f, 8.0f}, 8, 8);
  base.CreateSprite(engine::Rect{0.0f, 0.0f, 8.0f, 8.0f}, 8, 8);
  // A second call with the same arguments appends another sprite; it does not reuse or replace the
  // first.
  ASSERT_EQ(base.m_SpriteList.size(), 2u);
  for (const auto& sr : base.m_SpriteList) {
    ASSERT_TRUE(sr);
    engine::GameObject* go = sr->gameObject();
    EXPECT_EQ(go->name(), "Sprite_");
    EXPECT_EQ(go->transform()->parent(), watch->transform());
    EXPECT_EQ(go->transform()->localPosition(), engine::Vector3(0.0f, 0.0f, 100.0f));
    EXPECT_EQ(go->transform()->localScale(), engine::Vector3(scale, scale, 1.0f));
    EXPECT_EQ(sr->sortingOrder, 100);
    ASSERT_NE(sr->sprite, nullptr);
    EXPECT_EQ(sr->sprite->rect, glm::vec4(0.0f, 0.0f, 8.0f, 8.0f));
    EXPECT_FLOAT_EQ(sr->sprite->pixelsPerUnit, 100.0f);
    // The capture ran before the sprite existed: it shows the watch camera's clear.
    auto tex = std::dynamic_pointer_cast<engine::Texture2D>(sr->sprite->textureAsset.value());
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetPixel(2, 2), (engine::Color32{0, 255, 0, 255}));
  }
}

// The sprite is parented to the watch camera and scaled from it. Without one, the call returns
// with the list still empty.
TEST_F(ScreenSwitchBaseTest, WithoutAWatchCameraNoSpriteIsMade) {
  ScreenSwitchBase base;
  base.CreateSprite(engine::Rect{0.0f, 0.0f, 8.0f, 8.0f}, 8, 8);
  EXPECT_TRUE(base.m_SpriteList.empty());
}

TEST_F(ScreenSwitchBaseTest, TheModuleWiresTheUiCameraFirstAndTheMainCameraAfter) {
  UiCamera access;
  access.camera = SolidCamera("UICamera", {1.0f, 1.0f, 1.0f, 1.0f});
  ui::UiRootAccess::Set(&access);
  engine::Camera* main = SolidCamera("Main", {0.0f, 0.0f, 0.0f, 1.0f});
  // The tag is what marks the main camera, so it has to be set before the step in which the module
  // looks for it.
  main->gameObject()->SetTag("MainCamera");
  auto* module = engine::GameObject::Create("Switch")->AddComponent<ScreenSwitchModule>();
  // The base exists as soon as the component is added, while its cameras are wired in the first
  // frame. Code that touches the base before that frame finds an empty list.
  ASSERT_NE(module->m_ScreenSwitchBase, nullptr);
  engine::Engine::Get().Step(0.016666668f);
  const ScreenSwitchBase& base = *module->m_ScreenSwitchBase;
  EXPECT_EQ(base.watchCamera(), access.camera);
  ASSERT_EQ(base.m_CamToRenderList.size(), 2u);
  EXPECT_EQ(base.m_CamToRenderList[0].get(), access.camera);
  EXPECT_EQ(base.m_CamToRenderList[1].get(), main);
  // A scale above zero shows that the watch camera went through SetWatchCamera, which works it
  // out, and was not merely stored.
  EXPECT_GT(base.m_fSpriteScale, 0.0f);
}

// No access object is registered at all here, which is a different case from one that returns a
// null camera. The module must get through its first frame, keep its base and leave the list,
// watch camera and scale at their starting values.
TEST_F(ScreenSwitchBaseTest, WithoutAUiCameraTheModuleWiresNothing) {
  auto* module = engine::GameObject::Create("Switch")->AddComponent<ScreenSwitchModule>();
  engine::Engine::Get().Step(0.016666668f);
  EXPECT_TRUE(module->m_ScreenSwitchBase->m_CamToRenderList.empty());
  EXPECT_EQ(module->m_ScreenSwitchBase->watchCamera(), nullptr);
  EXPECT_FLOAT_EQ(module->m_ScreenSwitchBase->m_fSpriteScale, 0.0f);
}

}  // namespace
