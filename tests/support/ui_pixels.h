#pragma once
// The UI pixel tests' common frame: the real UI root (its camera canvas and
// UI camera, the black safe camera behind) at the UI's reference size, UI
// objects placed under it, frames stepped and the screen read back as a
// capture reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "ui/root/ui_manager.h"

namespace test_support {

inline bool Near(engine::Color32 a, engine::Color32 b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string Str(engine::Color32 c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

inline constexpr engine::Color32 kBlack{0, 0, 0, 255};

class UiPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    // The UI's reference size: one canvas unit is one pixel.
    engine::Screen::SetResolution(ui::UIManager::ManualWidth, ui::UIManager::ManualHeight);
    ASSERT_TRUE(ui::UIManager::GetInst());
    root = ui::UIManager::GUIRoot();
    ASSERT_TRUE(root);
    Step();
  }
  void TearDown() override { engine::ResetWorld(); }

  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  static constexpr engine::Vector2 kCentre{0.5f, 0.5f}, kLowerLeft{0.0f, 0.0f};
  // A UI object under `parent` and on its layer (the camera that draws the
  // parent culls by layer), its pivot (its centre, or `pivot`) `at` canvas
  // units from its parent's centre.
  static engine::GameObject* Add(engine::GameObject* parent, const std::string& name, engine::Vector2 at,
                                 engine::Vector2 size, engine::Vector2 pivot = kCentre) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->SetLayer(parent->layer());
    go->transform()->SetParent(parent->transform(), false);
    engine::RectTransform* rt = go->rectTransform();
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    rt->SetPivot(pivot);
    rt->SetAnchoredPosition(at);
    rt->SetSizeDelta(size);
    return go;
  }
  static engine::Image* AddImage(engine::GameObject* parent, const std::string& name, engine::Vector2 centre,
                                 engine::Vector2 size, engine::Color c) {
    auto* img = Add(parent, name, centre, size)->AddComponent<engine::Image>();
    img->color = c;
    return img;
  }
  static const engine::Camera* UiCamera() { return ui::UIManager::GetInst()->UICamera(); }
  // The screen point of a point in the object's own space, through the UI camera.
  static engine::Vector2 ScreenOf(const engine::GameObject* go, engine::Vector2 local) {
    const engine::Vector3 world = go->transform()->TransformPoint(engine::Vector3(local, 0.0f));
    return engine::RectTransformUtility::WorldToScreenPoint(UiCamera(), world);
  }
  // The screen as a capture reads it, at the pixel under the point.
  static engine::Color32 At(engine::Vector2 screen) {
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(std::floor(screen.x)),
                                                    static_cast<int>(std::floor(screen.y)));
  }
  static engine::Color32 At(const engine::GameObject* go, engine::Vector2 local) { return At(ScreenOf(go, local)); }

  engine::GameObject* root = nullptr;
};

}  // namespace test_support
