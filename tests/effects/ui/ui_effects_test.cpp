// The UI effects on stepped frames: particle masking under a rect mask (the
// icon's width scaling and its undoing, a zero width refused, and on the
// screen under the real UI root the stencil cutting a particle layer to the
// mask's rect), the icon fly (its curve, a whole run, a disabled run's end
// step that comes to nothing, a repeated play), the shared overlay material
// and the rotated elements' sizes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effects/install.h"
#include "ui/interaction/add_gui_overlay_shader.h"
#include "effects/ui/adjust_rotate_ui_obj.h"
#include "effects/ui/effect_mask.h"
#include "effects/ui/effect_player.h"
#include "engine/animation/animation.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/render/mesh.h"
#include "engine/render/texture2d.h"
#include "script/delay_time_remove.h"
#include "support/gpu.h"
#include "ui/root/ui_manager.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

constexpr float kFrame = 0.05f;

class UiEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    effects::InstallEffects();
    engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(kFrame);
  }
  static GameObject* Ui(const std::string& name, GameObject* parent, Vector2 size) {
    GameObject* go = GameObject::Create(name, true);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    go->rectTransform()->SetSizeDelta(size);
    return go;
  }
  // The UI root that particle masking asks for.
  static GameObject* UiRoot() {
    GameObject* canvas = Ui("UICanvas", nullptr, Vector2(1334.0f, 750.0f));
    canvas->AddComponent<engine::Canvas>();
    Ui("UICamera", canvas, Vector2(0.0f));
    return canvas;
  }
  static GameObject* Particles(const std::string& name, GameObject* parent, float scale) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    go->transform()->SetLocalScale(Vector3(scale));
    go->AddComponent<engine::ParticleSystem>();
    go->AddComponent<engine::ParticleSystemRenderer>()->set_sharedMaterial(
        std::make_shared<engine::Material>("Particle", "Particles/Additive"));
    return go;
  }
};

TEST_F(UiEffectsTest, ParticlesUnderAMaskAreStencilledAndScaledToTheIconsWidth) {
  GameObject* root = UiRoot();
  GameObject* mask = Ui("Mask", root, Vector2(400.0f, 300.0f));
  mask->AddComponent<engine::RectMask2D>();
  GameObject* icon = Ui("Icon", mask, Vector2(65.0f, 65.0f));
  GameObject* outer = Particles("Glow", icon, 2.0f);
  GameObject* inner = Particles("Sparks", outer, 4.0f);
  inner->SetActive(false);  // inactive descendants are included
  GameObject* label = Ui("Label", icon, Vector2(50.0f, 20.0f));
  auto* image = label->AddComponent<engine::Image>();
  auto* m = icon->AddComponent<effects::EffectMask>();
  Step();
  ASSERT_TRUE(m->applied());
  EXPECT_FLOAT_EQ(m->iconScale(), 0.5f);
  EXPECT_EQ(outer->transform()->localScale(), Vector3(1.0f));
  EXPECT_EQ(inner->transform()->localScale(), Vector3(2.0f));
  for (GameObject* p : {outer, inner}) {
    auto mat = p->GetComponent<engine::Renderer>()->material();
    EXPECT_FLOAT_EQ(mat->GetFloat("_StencilComp"), 4.0f) << p->name();
    EXPECT_FLOAT_EQ(mat->GetFloat("_Stencil"), 2.0f) << p->name();
  }
  EXPECT_TRUE(image->clipping());
  EXPECT_FLOAT_EQ(image->clipRect().width, 400.0f);
  EXPECT_FLOAT_EQ(image->clipRect().height, 300.0f);
  auto* maskImage = mask->GetComponent<engine::Image>();
  ASSERT_NE(maskImage, nullptr);
  EXPECT_FALSE(maskImage->raycastTarget);
  ASSERT_TRUE(maskImage->material());
  EXPECT_EQ(maskImage->material()->shaderName(), "UI/PSMask");
  // Disabling gives the scales back; the stencil values and clipping stay.
  m->SetEnabled(false);
  EXPECT_EQ(outer->transform()->localScale(), Vector3(2.0f));
  EXPECT_EQ(inner->transform()->localScale(), Vector3(4.0f));
  EXPECT_TRUE(image->clipping());
}

TEST_F(UiEffectsTest, TheMasksStencilCutsAParticleLayerToTheMasksRect) {
  ZQ_REQUIRE_GPU();
  engine::Screen::SetResolution(ui::UIManager::ManualWidth, ui::UIManager::ManualHeight);
  ui::UIManager* uiRoot = ui::UIManager::GetInst();
  ASSERT_TRUE(uiRoot);
  GameObject* gui = ui::UIManager::GUIRoot();
  // Two icons with a flat particle layer each (a quad far wider than the
  // icon, drawn by the UI camera on the UI layer): one inside a rect mask
  // left of the centre, one free right of it.
  auto icon = [&](const std::string& name, GameObject* parent, Vector2 at) {
    GameObject* go = Ui(name, parent, Vector2(130.0f, 130.0f));
    go->rectTransform()->SetAnchoredPosition(at);
    GameObject* layer = GameObject::Create(name + "_Glow");
    layer->SetLayer(ui::UIManager::kUILayer);
    layer->transform()->SetParent(go->transform(), false);
    layer->transform()->SetLocalScale(Vector3(300.0f, 300.0f, 1.0f));
    layer->AddComponent<engine::ParticleSystem>();
    layer->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn("Quad"));
    auto mat = std::make_shared<engine::Material>("Glow", "Particles/Alpha Blended");
    mat->SetColor("_Color", {0.0f, 1.0f, 0.0f, 1.0f});
    layer->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(mat);
    go->AddComponent<effects::EffectMask>();
    return go;
  };
  GameObject* holder = Ui("Holder", gui, Vector2(160.0f, 160.0f));
  holder->rectTransform()->SetAnchoredPosition({-300.0f, 0.0f});
  holder->AddComponent<engine::RectMask2D>();
  icon("Masked", holder, {0.0f, 0.0f});
  icon("Free", gui, {300.0f, 0.0f});
  for (GameObject* go : {holder, GameObject::Find("Masked"), GameObject::Find("Free")}) go->SetLayer(ui::UIManager::kUILayer);
  Step(3);
  engine::Camera* cam = uiRoot->UICamera();
  auto at = [&](GameObject* go, Vector2 local) {
    const Vector2 p = engine::RectTransformUtility::WorldToScreenPoint(
        cam, go->transform()->TransformPoint(Vector3(local, 0.0f)));
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const engine::Color32 green{0, 255, 0, 255}, black{0, 0, 0, 255};
  GameObject* free = GameObject::Find("Free");
  // Inside the mask the layer shows; beyond its rect the stencil keeps it out.
  EXPECT_EQ(at(holder, {0.0f, 0.0f}), green);
  EXPECT_EQ(at(holder, {70.0f, -70.0f}), green);
  for (Vector2 p : {Vector2(90.0f, 0.0f), Vector2(-90.0f, 0.0f), Vector2(0.0f, 120.0f), Vector2(0.0f, -120.0f)})
    EXPECT_EQ(at(holder, p), black) << p.x << "," << p.y;
  // The free icon's layer covers its whole quad.
  for (Vector2 p : {Vector2(0.0f, 0.0f), Vector2(120.0f, 0.0f), Vector2(0.0f, -120.0f)})
    EXPECT_EQ(at(free, p), green) << p.x << "," << p.y;
}

// The icon's own picture keeps following its mask on the screen once the
// masking is applied: a mask that slides over the screen (a panel's tween)
// clips it where the mask now stands, and a mask a script disables, or
// removes, clips it no more.
TEST_F(UiEffectsTest, AnIconsPictureFollowsItsMaskWhenTheMaskMovesOrGoes) {
  ZQ_REQUIRE_GPU();
  engine::Screen::SetResolution(ui::UIManager::ManualWidth, ui::UIManager::ManualHeight);
  ui::UIManager* uiRoot = ui::UIManager::GetInst();
  ASSERT_TRUE(uiRoot);
  GameObject* holder = Ui("Holder", ui::UIManager::GUIRoot(), Vector2(160.0f, 160.0f));
  holder->rectTransform()->SetAnchoredPosition({-300.0f, 0.0f});
  auto* rectMask = holder->AddComponent<engine::RectMask2D>();
  GameObject* icon = Ui("Icon", holder, Vector2(130.0f, 130.0f));
  GameObject* picture = Ui("Picture", icon, Vector2(300.0f, 100.0f));
  picture->AddComponent<engine::Image>()->color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
  icon->AddComponent<effects::EffectMask>();
  for (GameObject* go : {holder, icon, picture}) go->SetLayer(ui::UIManager::kUILayer);
  Step(2);
  engine::Camera* cam = uiRoot->UICamera();
  auto at = [&](Vector2 canvasPoint) {
    GameObject* gui = ui::UIManager::GUIRoot();
    const Vector2 p = engine::RectTransformUtility::WorldToScreenPoint(
        cam, gui->transform()->TransformPoint(Vector3(canvasPoint, 0.0f)));
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const engine::Color32 white{255, 255, 255, 255}, black{0, 0, 0, 255};
  ASSERT_EQ(at({-300.0f, 0.0f}), white);
  EXPECT_EQ(at({-300.0f + 110.0f, 0.0f}), black);  // past the mask's right edge
  // The panel slides right: the picture shows in the mask where it now stands.
  holder->rectTransform()->SetAnchoredPosition({200.0f, 0.0f});
  Step(2);
  EXPECT_EQ(at({200.0f, 0.0f}), white);
  EXPECT_EQ(at({200.0f + 110.0f, 0.0f}), black);
  // Disabled, the mask clips nothing: the whole picture shows.
  rectMask->SetEnabled(false);
  Step(2);
  EXPECT_EQ(at({200.0f, 0.0f}), white);
  EXPECT_EQ(at({200.0f + 110.0f, 0.0f}), white);
  // Enabled again it clips again; removed, it clips no more.
  rectMask->SetEnabled(true);
  Step(2);
  EXPECT_EQ(at({200.0f + 110.0f, 0.0f}), black);
  engine::Object::Destroy(rectMask);
  Step(2);
  EXPECT_EQ(at({200.0f + 110.0f, 0.0f}), white);
}

// An icon moved to another parent once its masking is applied (a reward
// moved from one list into another panel) is masked where it now is: under
// another rect mask its picture and its particle layer show inside that
// mask and are cut at its edge; under no mask both show whole.
TEST_F(UiEffectsTest, AnIconMovedToAnotherParentIsMaskedWhereItNowIs) {
  ZQ_REQUIRE_GPU();
  engine::Screen::SetResolution(ui::UIManager::ManualWidth, ui::UIManager::ManualHeight);
  ui::UIManager* uiRoot = ui::UIManager::GetInst();
  ASSERT_TRUE(uiRoot);
  GameObject* gui = ui::UIManager::GUIRoot();
  auto holderAt = [&](const std::string& name, float x) {
    GameObject* go = Ui(name, gui, Vector2(160.0f, 160.0f));
    go->rectTransform()->SetAnchoredPosition({x, 0.0f});
    go->AddComponent<engine::RectMask2D>();
    go->SetLayer(ui::UIManager::kUILayer);
    return go;
  };
  GameObject* first = holderAt("First", -300.0f);
  GameObject* second = holderAt("Second", 300.0f);
  GameObject* free = Ui("Free", gui, Vector2(160.0f, 160.0f));
  free->rectTransform()->SetAnchoredPosition({0.0f, 200.0f});
  GameObject* icon = Ui("Icon", first, Vector2(130.0f, 130.0f));
  // A white picture 300 wide, 100 high, and a green particle quad below it
  // from 55 to 150 units down: each reaches past the mask's edges.
  GameObject* picture = Ui("Picture", icon, Vector2(300.0f, 100.0f));
  picture->AddComponent<engine::Image>()->color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
  GameObject* glow = GameObject::Create("Glow");
  glow->transform()->SetParent(icon->transform(), false);
  glow->transform()->SetLocalPosition(Vector3(0.0f, -102.5f, 0.0f));
  glow->transform()->SetLocalScale(Vector3(120.0f, 95.0f, 1.0f));
  glow->AddComponent<engine::ParticleSystem>();
  glow->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn("Quad"));
  auto mat = std::make_shared<engine::Material>("Glow", "Particles/Alpha Blended");
  mat->SetColor("_Color", {0.0f, 1.0f, 0.0f, 1.0f});
  glow->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(mat);
  for (GameObject* go : {free, icon, picture, glow}) go->SetLayer(ui::UIManager::kUILayer);
  auto* m = icon->AddComponent<effects::EffectMask>();
  Step(2);
  ASSERT_TRUE(m->applied());
  engine::Camera* cam = uiRoot->UICamera();
  auto at = [&](Vector2 canvasPoint) {
    const Vector2 p = engine::RectTransformUtility::WorldToScreenPoint(
        cam, gui->transform()->TransformPoint(Vector3(canvasPoint, 0.0f)));
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const engine::Color32 white{255, 255, 255, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
  // Where it was applied: the picture at the centre, the glow below it, both cut past the mask's edges.
  ASSERT_EQ(at({-300.0f, 0.0f}), white);
  ASSERT_EQ(at({-300.0f, -65.0f}), green);
  ASSERT_EQ(at({-300.0f + 110.0f, 0.0f}), black);
  ASSERT_EQ(at({-300.0f, -110.0f}), black);
  struct Row {
    GameObject* parent;
    bool masked;
  } rows[] = {{second, true}, {free, false}, {first, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.parent->name());
    icon->transform()->SetParent(r.parent->transform(), false);
    Step(2);
    const Vector2 c = r.parent->rectTransform()->anchoredPosition();
    EXPECT_EQ(at(c), white);
    EXPECT_EQ(at(c + Vector2(0.0f, -65.0f)), green);
    EXPECT_EQ(at(c + Vector2(110.0f, 0.0f)), r.masked ? black : white);
    EXPECT_EQ(at(c + Vector2(0.0f, -110.0f)), r.masked ? black : green);
  }
  // Moved and moved back at the reference width, the glow keeps its own
  // scale; at half the width each move gives the scale back before it
  // halves it again, and disabling gives it back.
  EXPECT_EQ(glow->transform()->localScale(), Vector3(120.0f, 95.0f, 1.0f));
  icon->rectTransform()->SetSizeDelta(Vector2(65.0f, 65.0f));
  for (GameObject* parent : {second, free}) {
    icon->transform()->SetParent(parent->transform(), false);
    Step();
    EXPECT_EQ(glow->transform()->localScale(), Vector3(60.0f, 47.5f, 0.5f)) << parent->name();
  }
  m->SetEnabled(false);
  EXPECT_EQ(glow->transform()->localScale(), Vector3(120.0f, 95.0f, 1.0f));
}

TEST_F(UiEffectsTest, AZeroWidthIconWaitsInsteadOfScalingItsParticlesAway) {
  UiRoot();
  GameObject* holder = Ui("Holder", GameObject::Find("UICanvas"), Vector2(200.0f, 200.0f));
  GameObject* icon = Ui("Icon", holder, Vector2(0.0f, 65.0f));
  GameObject* glow = Particles("Glow", icon, 2.0f);
  auto* m = icon->AddComponent<effects::EffectMask>();
  Step(3);
  EXPECT_FALSE(m->applied());
  EXPECT_EQ(glow->transform()->localScale(), Vector3(2.0f));
  // Laid out at last: applied at the reference width, no mask above it.
  icon->rectTransform()->SetSizeDelta(Vector2(130.0f, 65.0f));
  Step();
  ASSERT_TRUE(m->applied());
  EXPECT_EQ(glow->transform()->localScale(), Vector3(2.0f));
  auto mat = glow->GetComponent<engine::Renderer>()->material();
  EXPECT_FLOAT_EQ(mat->GetFloat("_StencilComp"), 8.0f);
  EXPECT_FLOAT_EQ(mat->GetFloat("_Stencil"), 0.0f);
  EXPECT_EQ(holder->GetComponent<engine::Image>(), nullptr);
}

class IconFly : public UiEffectsTest {
 protected:
  void SetUp() override {
    UiEffectsTest::SetUp();
    player = GameObject::Create("Fly");
    player->SetActive(false);
    player->transform()->SetPosition(Vector3(1.0f, 0.0f, 0.0f));
    hold = Child("Hold");
    move = Child("Move");
    highlight = Child("Highlight");
    highlight->AddComponent<script::DelayTimeRemove>();
    icon = Child("Image_Icon");
    mid = GameObject::Create("Mid");
    mid->transform()->SetPosition(Vector3(5.0f, 5.0f, 0.0f));
    to = GameObject::Create("To");
    to->transform()->SetPosition(Vector3(9.0f, 0.0f, 0.0f));
    player->AddComponent<engine::Animator>();
    fly = player->AddComponent<effects::EffectPlayer>();
    fly->holdEffect.set(hold->transform());
    fly->moveEffect.set(move->transform());
    fly->highlightEffect.set(highlight->transform());
    fly->intervalTrans.set(mid->transform());
    fly->toTrans.set(to->transform());
  }
  GameObject* Child(const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(player->transform(), false);
    go->SetActive(false);
    return go;
  }
  GameObject *player, *hold, *move, *highlight, *icon, *mid, *to;
  effects::EffectPlayer* fly;
};

TEST_F(IconFly, AWholeRunHoldsFliesAlongTheCurveHighlightsAndGoesBack) {
  fly->PlayEffect(7.0f, 8.0f, 9.0f, 2.0f, 0.5f, 0.5f);
  ASSERT_EQ(fly->pathPoints().size(), 20u);
  // The curve from the wake-up position through Mid to To, first point at t = 0.05.
  const Vector3 p0(1.0f, 0.0f, 0.0f), p1(5.0f, 5.0f, 0.0f), p2(9.0f, 0.0f, 0.0f);
  const float t = 0.05f;
  const Vector3 first = (1 - t) * (1 - t) * p0 + 2 * (1 - t) * t * p1 + t * t * p2;
  EXPECT_NEAR(fly->pathPoints().front().x, first.x, 1e-5f);
  EXPECT_NEAR(fly->pathPoints().front().y, first.y, 1e-5f);
  EXPECT_EQ(fly->pathPoints().back(), p2);
  EXPECT_TRUE(player->activeSelf());
  EXPECT_TRUE(hold->activeSelf());
  EXPECT_TRUE(icon->activeSelf());
  EXPECT_TRUE(player->GetComponent<engine::Animator>()->enabled());
  Step(12);  // 0.6 s: in the flight
  EXPECT_FALSE(hold->activeSelf());
  EXPECT_FALSE(icon->activeSelf());
  EXPECT_TRUE(move->activeSelf());
  EXPECT_FALSE(player->GetComponent<engine::Animator>()->enabled());
  Step(40);  // 2.6 s: the flight is over, the highlight shows
  EXPECT_FALSE(move->activeSelf());
  EXPECT_TRUE(highlight->activeSelf());
  EXPECT_NEAR(player->transform()->position().x, 9.0f, 1e-4f);
  Step(14);  // 3.3 s: the highlight's time is up
  EXPECT_TRUE(fly->finished());
  EXPECT_FALSE(player->activeSelf());
  EXPECT_FALSE(highlight->activeSelf());
  EXPECT_EQ(player->transform()->position(), p0);
}

TEST_F(IconFly, ADisabledRunWithdrawsItsEndStepAndARepeatedPlayCancelsTheEarlier) {
  fly->PlayEffect(0.0f, 0.0f, 0.0f, 1.0f, 0.2f, 1.0f);
  Step(30);  // 1.5 s: the highlight shows, its end step is due at 2.2 s
  ASSERT_TRUE(highlight->activeSelf());
  // Another owner's plain callback on the highlight's timer runs whatever
  // becomes of the run.
  bool other = false;
  highlight->GetComponent<script::DelayTimeRemove>()->SetDelayCallBack(0.2f, [&] { other = true; });
  player->SetActive(false);
  EXPECT_TRUE(fly->interrupted());
  EXPECT_FALSE(highlight->activeSelf());
  EXPECT_EQ(player->transform()->position(), Vector3(1.0f, 0.0f, 0.0f));
  // The highlight's timer runs again, but the cut-short run's end step comes to nothing.
  player->SetActive(true);
  highlight->SetActive(true);
  Step(30);
  EXPECT_FALSE(fly->finished());
  EXPECT_TRUE(other);
  EXPECT_TRUE(player->activeSelf());
  player->SetActive(false);

  // A second PlayEffect during the hold: the first run's flight never starts.
  fly->PlayEffect(0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f);
  Step(6);  // 0.3 s
  fly->PlayEffect(0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f);
  Step(6);  // 0.6 s: past the first run's hold, within the second's
  EXPECT_TRUE(hold->activeSelf());
  EXPECT_FALSE(move->activeSelf());
  Step(6);  // 0.9 s: the second run flies
  EXPECT_TRUE(move->activeSelf());
  // A play during the flight stops the flight where it stands.
  const Vector3 at = player->transform()->position();
  fly->PlayEffect(0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f);
  Step(4);  // 0.2 s: still holding, not moving
  EXPECT_EQ(player->transform()->position(), at);
  EXPECT_FALSE(move->activeSelf());
}

// A template whose highlight cannot be timed (no timer on it), is not
// there at all, or is destroyed while it shows (its timer goes with it):
// the run still ends, hidden and back where it started, and the next run
// holds there again.
TEST_F(IconFly, ARunWhoseHighlightCannotBeTimedStillEndsAndGoesBack) {
  enum class Missing { Timer, Highlight, DestroyedWhileShown };
  for (Missing missing : {Missing::Timer, Missing::Highlight, Missing::DestroyedWhileShown}) {
    SCOPED_TRACE(missing == Missing::Timer       ? "no timer on the highlight"
                 : missing == Missing::Highlight ? "no highlight"
                                                 : "the highlight destroyed while it shows");
    SetUp();  // a fresh world and player for each row
    if (missing == Missing::Timer) engine::Object::DestroyImmediate(highlight->GetComponent<script::DelayTimeRemove>());
    else if (missing == Missing::Highlight) fly->highlightEffect.set(nullptr);
    fly->PlayEffect(0.0f, 0.0f, 0.0f, 1.0f, 0.2f, 0.5f);
    if (missing == Missing::DestroyedWhileShown) {
      Step(28);  // 1.4 s: hold 0.2, flight 1, the highlight shows
      ASSERT_TRUE(highlight->activeSelf());
      engine::Object::Destroy(highlight);
      highlight = nullptr;
      Step(12);  // 2 s
    } else {
      Step(40);  // 2 s: hold 0.2, flight 1, highlight 0.5
    }
    EXPECT_TRUE(fly->finished());
    EXPECT_FALSE(player->activeSelf());
    if (highlight) { EXPECT_FALSE(highlight->activeSelf()); }
    EXPECT_EQ(player->transform()->position(), Vector3(1.0f, 0.0f, 0.0f));
    fly->PlayEffect(0.0f, 0.0f, 0.0f, 1.0f, 0.2f, 0.5f);
    EXPECT_TRUE(hold->activeSelf());
    EXPECT_EQ(player->transform()->position(), Vector3(1.0f, 0.0f, 0.0f));
  }
}

TEST_F(UiEffectsTest, TheOverlayMaterialIsSharedAndReachesInactiveGraphics) {
  GameObject* bubble = Ui("Bubble", nullptr, Vector2(100.0f, 50.0f));
  GameObject* text = Ui("Text", bubble, Vector2(80.0f, 20.0f));
  text->AddComponent<engine::Text>();
  GameObject* pic = Ui("Pic", bubble, Vector2(20.0f, 20.0f));
  pic->AddComponent<engine::Image>();
  pic->SetActive(false);
  bubble->AddComponent<ui::AddGUIOverlayShader>();
  GameObject* other = Ui("Other", nullptr, Vector2(10.0f, 10.0f));
  auto* raw = other->AddComponent<engine::RawImage>();
  other->AddComponent<ui::AddGUIOverlayShader>();
  Step();
  const auto& mat = ui::AddGUIOverlayShader::overlayMat();
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->shaderName(), "UI/Overlay");
  EXPECT_EQ(text->GetComponent<engine::Text>()->material(), mat);
  EXPECT_EQ(pic->GetComponent<engine::Image>()->material(), mat);
  EXPECT_EQ(raw->material(), mat);
}

TEST_F(UiEffectsTest, AMissingOverlayMaterialIsReportedAndTheGraphicsKeepTheirOwn) {
  engine::Application::SetDataPath(ZQ_SOURCE_DIR "/tests/effects/no-such-data");
  GameObject* bubble = Ui("Bubble", nullptr, Vector2(100.0f, 50.0f));
  auto* image = bubble->AddComponent<engine::Image>();
  auto own = std::make_shared<engine::Material>("Own", "UI/Default");
  image->set_material(own);
  engine::LogCapture log;
  bubble->AddComponent<ui::AddGUIOverlayShader>();
  Step();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "!!!AddGUIOverlayShader Error: Shader(UI/Overlay) not find!!!"));
  EXPECT_EQ(image->material(), own);
}

// Rows of the examples: a 1000 x 600 container, a horizontal element of
// (300, 50) and a vertical one of (200, 40); each follows the container's
// size over its size at creation.
TEST_F(UiEffectsTest, RotatedElementsFollowTheContainersSizeOnBothAxes) {
  struct Row {
    Vector2 container, hor, ver;
  } rows[] = {
      {{1250.0f, 600.0f}, {300.0f, 62.5f}, {200.0f, 40.0f}},
      {{1500.0f, 600.0f}, {300.0f, 75.0f}, {200.0f, 40.0f}},
      {{1500.0f, 900.0f}, {300.0f, 75.0f}, {300.0f, 40.0f}},
      {{1500.0f, 1200.0f}, {300.0f, 75.0f}, {400.0f, 40.0f}},
      {{1000.0f, 900.0f}, {300.0f, 50.0f}, {300.0f, 40.0f}},  // both in one frame
  };
  GameObject* box = Ui("Box", nullptr, Vector2(1000.0f, 600.0f));
  GameObject* h = Ui("Hor", box, Vector2(300.0f, 50.0f));
  GameObject* v = Ui("Ver", box, Vector2(200.0f, 40.0f));
  box->SetActive(false);
  auto* a = box->AddComponent<effects::AdjustRotateUIObj>();
  a->horObjs.emplace_back().uiRt.set(h->rectTransform());
  a->verObjs.emplace_back().uiRt.set(v->rectTransform());
  box->SetActive(true);
  Step();
  for (const Row& r : rows) {
    box->rectTransform()->SetSizeDelta(r.container);
    Step();
    EXPECT_EQ(h->rectTransform()->sizeDelta(), r.hor) << r.container.x << "x" << r.container.y;
    EXPECT_EQ(v->rectTransform()->sizeDelta(), r.ver) << r.container.x << "x" << r.container.y;
  }
}

}  // namespace

// The icon that a script takes away while the run holds (destroyed, and the
// objects made after it take its room): the run goes on to its flight, and
// no other object is touched in its stead.
TEST_F(IconFly, AnIconDestroyedWhileTheRunHoldsLeavesOtherObjectsAlone) {
  fly->PlayEffect(0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f);
  ASSERT_TRUE(icon->activeSelf());
  Step(2);
  engine::Object::Destroy(icon);
  Step(1);
  std::vector<GameObject*> later;
  for (int i = 0; i < 8; ++i) later.push_back(GameObject::Create("Later" + std::to_string(i)));
  Step(10);  // 0.65 s: past the hold, the flight is under way
  EXPECT_TRUE(move->activeSelf());
  for (GameObject* go : later) EXPECT_TRUE(go->activeSelf()) << go->name();
}
