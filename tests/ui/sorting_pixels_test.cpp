// The drawing order of a panel's canvases and effects as the client's frame
// draws them: under the real UI root, a panel canvas that sorts on its own,
// the sorting-layer controllers placing a particle layer and a nested
// canvas relative to it, the screen read back as a capture reads it. Where
// they overlap, what sorts higher covers what sorts lower, whichever of
// them is a canvas and whichever a renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"
#include "support/ui_pixels.h"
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

}  // namespace
