// The drawing order of a panel's canvases and effects as the client's frame
// draws them: under the real UI root, a panel canvas that sorts on its own,
// the sorting-layer controllers placing a particle layer and a nested
// canvas relative to it, the screen read back as a capture reads it. Where
// they overlap, what sorts higher covers what sorts lower, whichever of
// them is a canvas and whichever a renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/application.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/resources/resources.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "support/bubble_templates.h"
#include "support/gpu.h"
#include "support/ui_pixels.h"
#include "ui/interaction/add_gui_overlay_shader.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/install.h"
#include "ui/transitions/sorting_layer_controller.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using test_support::Str;
using Type = ui::SortingLayerController::LayerSettingType;

class SortingPixels : public test_support::UiPixels {
 protected:
  void SetUp() override {
    ui::SortingLayerController::ResetForTests();
    UiPixels::SetUp();
  }
  void TearDown() override {
    UiPixels::TearDown();
    ui::SortingLayerController::ResetForTests();
  }
  static void Controller(GameObject* go, Type type, int op) {
    auto* c = go->AddComponent<ui::SortingLayerController>();
    c->autoSetting = false;
    c->layerSettingType = type;
    c->orderOpValue = op;
    c->SetLayerSelf();
  }
  // A particle effect of one still particle `side` canvas units wide, in
  // one opaque colour, standing on the object.
  static GameObject* Glow(GameObject* parent, const std::string& name, Vector2 at, float side, engine::Color c) {
    GameObject* go = Add(parent, name, at, {side, side});
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->emissionRate = 0.0f;
    ps->shapeEnabled = false;
    ps->startSpeed = 0.0f;
    ps->startSize = side;
    ps->startColor = c;
    ps->simulationSpace = engine::ParticleSystemSimulationSpace::Local;
    auto mat = std::make_shared<engine::Material>(name, "Particles/Alpha Blended");
    mat->SetColor("_TintColor", engine::Color(1.0f));
    go->AddComponent<engine::ParticleSystemRenderer>()->set_sharedMaterial(mat);
    ps->Emit(1);
    return go;
  }
};

TEST_F(SortingPixels, APanelsEffectsAndNestedCanvasesDrawByTheirSortingOrders) {
  ZQ_REQUIRE_GPU();
  const engine::Color red{1.0f, 0.0f, 0.0f, 1.0f}, green{0.0f, 1.0f, 0.0f, 1.0f}, blue{0.0f, 0.0f, 1.0f, 1.0f},
      yellow{1.0f, 1.0f, 0.0f, 1.0f};
  // The panel: its own canvas at order 10, a red image over it all.
  GameObject* panel = Add(root, "Panel", {0.0f, 0.0f}, {600.0f, 400.0f});
  auto* canvas = panel->AddComponent<engine::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = 10;
  AddImage(panel, "Back", {0.0f, 0.0f}, {600.0f, 400.0f}, red);
  // Over the panel (order 11) a green glow; under it (order -10) a yellow one.
  GameObject* over = Glow(panel, "Over", {-100.0f, 0.0f}, 160.0f, green);
  Controller(over, Type::InheritEffect, 1);
  GameObject* under = Glow(panel, "Under", {200.0f, 100.0f}, 80.0f, yellow);
  Controller(under, Type::InheritEffect, -20);
  // A tip on a nested canvas (order 15) over the green glow's right half, blue.
  GameObject* tip = Add(panel, "Tip", {-40.0f, 0.0f}, {80.0f, 80.0f});
  Controller(tip, Type::InheritNormal, 5);
  AddImage(tip, "TipImage", {0.0f, 0.0f}, {80.0f, 80.0f}, blue);
  ASSERT_EQ(over->GetComponent<engine::ParticleSystemRenderer>()->sortingOrder, 11);
  ASSERT_EQ(under->GetComponent<engine::ParticleSystemRenderer>()->sortingOrder, -10);
  ASSERT_EQ(tip->GetComponent<engine::Canvas>()->sortingOrder, 15);
  Step(2);

  struct Case {
    const char* where;
    Vector2 at;  // from the panel's centre
    Color32 expected;
  };
  const Case cases[] = {
      {"the panel alone", {-250.0f, -150.0f}, {255, 0, 0, 255}},
      {"the glow over the panel", {-150.0f, 0.0f}, {0, 255, 0, 255}},
      {"the nested canvas over the glow", {-40.0f, 0.0f}, {0, 0, 255, 255}},
      {"the nested canvas beyond the glow", {-5.0f, 0.0f}, {0, 0, 255, 255}},
      {"the panel over the glow under it", {200.0f, 100.0f}, {255, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    const Color32 got = At(panel, c.at);
    EXPECT_TRUE(test_support::Near(got, c.expected)) << c.where << ": " << Str(got);
  }
}

// A character's name plate (the shipped player-name bubble, which gives its
// texts the overlay material "Material/MatOverlay") and a word bubble
// (the shipped one, the UI's own material) over the town, and in front of
// both, nearer the camera, a character's shadow (the shipped blended
// "Material/Demo_Shadow", black at 0.35). The overlay draws over the scene:
// the name's white stays white; the word bubble's plate, drawn before the
// shadow, takes the blend of the shadow over it, c (1 - 0.35).
TEST_F(SortingPixels, AnOverlayNamePlateDrawsOverTheScenesBlendedRenderers) {
  ZQ_REQUIRE_GPU();
  engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
  ui::AddGUIOverlayShader::ResetForTests();
  ui::RegisterInteractionComponents();
  test_support::ServeShippedBubbleTemplates();
  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->backgroundColor = engine::Color(0.2f, 0.4f, 0.3f, 1.0f);
  ui::BubbleInfo::hooks().currentCamera = [ref = engine::Ref<engine::Camera>(cam)] { return ref.get(); };
  auto bubble = [](const char* name, ui::BubbleInfo::BubbbleTypeEnum kind, Vector3 at) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* b = go->AddComponent<ui::BubbleInfo>();
    b->EBubbleType = kind;
    b->SetText("WWWWWWWW", "WWWWWWWW");
    return b;
  };
  ui::BubbleInfo* name = bubble("Hero", ui::BubbleInfo::BubbbleTypeEnum::BUBBLE_PLAYERNAME, {-2.0f, 0.0f, 12.0f});
  ui::BubbleInfo* word = bubble("Wanderer", ui::BubbleInfo::BubbbleTypeEnum::BUBBLE_WORD, {2.0f, 0.0f, 12.0f});
  GameObject* shadow = GameObject::Create("Shadow");
  shadow->transform()->SetPosition({0.0f, 0.0f, 6.0f});
  shadow->transform()->SetLocalScale({12.0f, 6.0f, 1.0f});
  shadow->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn("Quad"));
  auto* blob = shadow->AddComponent<engine::MeshRenderer>();
  blob->set_sharedMaterial(engine::Resources::Load<engine::Material>("Material/Demo_Shadow"));
  ASSERT_NE(blob->sharedMaterial(), nullptr);
  shadow->SetActive(false);
  Step(3);
  ASSERT_NE(name->uiObject(), nullptr);
  ASSERT_NE(word->uiObject(), nullptr);
  auto* title = name->uiObject()->transform()->Find("Node_Bubble/Text_UserName")->gameObject()->GetComponent<engine::Text>();
  ASSERT_EQ(title->material(), ui::AddGUIOverlayShader::overlayMat());
  ASSERT_NE(title->material(), nullptr);
  ASSERT_EQ(title->material()->renderQueue(), 4000);
  GameObject* plate = word->uiObject()->transform()->Find("Node_Bubble/Image_BG")->gameObject();
  // The brightest pixel of the name's box (inside its glyphs), and the
  // plate's pixel beside its text.
  auto brightest = [&] {
    const engine::RectTransform* rt = title->rectTransform();
    const engine::Rect r = rt->rect();
    int best = 0;
    for (int i = 0; i <= 40; ++i)
      for (int j = 0; j <= 8; ++j) {
        const Vector3 w = rt->transform()->TransformPoint(Vector3(r.x + r.width * i / 40.0f, r.y + r.height * j / 8.0f, 0));
        const Vector3 p = cam->WorldToScreenPoint(w);
        const Color32 c = engine::RenderTargets::Screen().GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
        best = std::max({best, int{c.r}, int{c.g}, int{c.b}});
      }
    return best;
  };
  auto plateAt = [&] {
    const engine::RectTransform* rt = plate->rectTransform();
    const engine::Rect r = rt->rect();
    const Vector3 p = cam->WorldToScreenPoint(rt->transform()->TransformPoint(Vector3(r.x + 4.0f, r.y + 4.0f, 0)));
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const int alone = brightest();
  const Color32 plateAlone = plateAt();
  ASSERT_GE(alone, 250);
  shadow->SetActive(true);
  Step(2);
  EXPECT_NEAR(brightest(), alone, 2) << "the name plate under the shadow";
  const float keep = 1.0f - 0.35f;
  const Color32 shaded{static_cast<std::uint8_t>(std::lround(plateAlone.r * keep)),
                       static_cast<std::uint8_t>(std::lround(plateAlone.g * keep)),
                       static_cast<std::uint8_t>(std::lround(plateAlone.b * keep)), 255};
  EXPECT_TRUE(test_support::Near(plateAt(), shaded)) << Str(plateAt()) << " against " << Str(shaded);
}

}  // namespace
