// The UI drawn from its meshes into the render targets: a small screen of
// images with known rects and colours (one half transparent over another,
// one clipped by a rect mask, one under a canvas group, three canvases of
// different sorting orders) read back through a capture and compared, within
// a step of 255 a channel, with an image this test paints itself from the
// same rects and colours; textures sampled from their pixels; camera
// canvases in their camera's target; what is left out; and the UI draws in
// the render log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_queue.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::GameObject;

constexpr int kW = 64, kH = 48;

// The expected picture, painted by hand: 8-bit colours, each channel of a
// blend rounded to the nearest value, the alpha kept as "over" composites it.
struct Picture {
  std::vector<Color32> px = std::vector<Color32>(kW * kH);

  static std::uint8_t Q(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0)); }
  static Color32 Of(Color c) { return {Q(c.r), Q(c.g), Q(c.b), Q(c.a)}; }
  Color32& At(int x, int y) { return px[static_cast<std::size_t>(y * kW + x)]; }
  void Clear(Color c) { std::fill(px.begin(), px.end(), Of(c)); }
  // Paints x0..x1-1, y0..y1-1 (cut to the clip box) with the colour over what is there.
  void Paint(int x0, int y0, int x1, int y1, Color c, int cx0 = 0, int cy0 = 0, int cx1 = kW, int cy1 = kH) {
    const Color32 s = Of(c);
    const double a = s.a;
    for (int y = std::max(y0, cy0); y < std::min(y1, cy1); ++y)
      for (int x = std::max(x0, cx0); x < std::min(x1, cx1); ++x) {
        Color32& d = At(x, y);
        auto mix = [a](double sc, double dc) {
          return static_cast<std::uint8_t>(std::lround((sc * a + dc * (255.0 - a)) / 255.0));
        };
        d = {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b),
             static_cast<std::uint8_t>(a + std::lround(d.a * (255.0 - a) / 255.0))};
      }
  }
};

// Within `tolerance` of 255 in every channel.
bool Near(Color32 a, Color32 b, int tolerance = 1) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

std::string Str(Color32 c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

class UiRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(kW, kH);
  }
  void TearDown() override { engine::ResetWorld(); }

  static engine::Camera* ClearingCamera(const std::string& name, Color bg) {
    auto* cam = GameObject::Create(name)->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = bg;
    return cam;
  }
  static engine::Canvas* RootCanvas(const std::string& name, int sortingOrder) {
    GameObject* go = GameObject::Create(name, true);
    auto* c = go->AddComponent<engine::Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
  }
  // A rect object whose lower-left corner is (x, y) in its parent's lower-left space.
  static GameObject* Rect(GameObject* parent, const std::string& name, float x, float y, float w, float h) {
    GameObject* go = GameObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    engine::RectTransform* rt = go->rectTransform();
    rt->SetAnchorMin({0.0f, 0.0f});
    rt->SetAnchorMax({0.0f, 0.0f});
    rt->SetPivot({0.0f, 0.0f});
    rt->SetAnchoredPosition({x, y});
    rt->SetSizeDelta({w, h});
    return go;
  }
  static engine::Image* Img(GameObject* parent, const std::string& name, float x, float y, float w, float h, Color c) {
    auto* img = Rect(parent, name, x, y, w, h)->AddComponent<engine::Image>();
    img->color = c;
    return img;
  }
  static void Step() { engine::Engine::Get().Step(1.0f / 60.0f); }
  // The screen as a capture reads it.
  static std::vector<Color32> Capture() {
    engine::Texture2D tex(kW, kH, engine::TextureFormat::RGBA32, false);
    tex.ReadPixels({0.0f, 0.0f, static_cast<float>(kW), static_cast<float>(kH)}, 0, 0);
    std::vector<Color32> out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) out.push_back(tex.GetPixel(x, y));
    return out;
  }
  static void ExpectSame(const std::vector<Color32>& got, const Picture& want) {
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const Color32 g = got[static_cast<std::size_t>(y * kW + x)], w = want.px[static_cast<std::size_t>(y * kW + x)];
        if (Near(g, w)) continue;
        if (++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << Str(g) << " want " << Str(w);
      }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(UiRendererTest, AFixtureScreenIsDrawnPixelForPixel) {
  ZQ_REQUIRE_GPU();
  // Channels of multiples of 0.2 and 0.5: none falls near half a step of 255.
  const Color bg{0.2f, 0.2f, 0.4f, 1.0f};
  ClearingCamera("Main", bg);
  // Made first but sorting above the others: it is painted last.
  engine::Canvas* top = RootCanvas("Top", 5);
  engine::Canvas* mid = RootCanvas("Mid", 0);
  engine::Canvas* under = RootCanvas("Under", -3);

  const Color red{0.8f, 0.2f, 0.2f, 1.0f}, glass{0.0f, 0.0f, 1.0f, 0.5f}, green{0.2f, 0.8f, 0.2f, 1.0f};
  const Color yellow{1.0f, 1.0f, 0.0f, 1.0f}, white{1.0f, 1.0f, 1.0f, 1.0f}, grey{0.6f, 0.6f, 0.6f, 1.0f};
  const Color violet{0.6f, 0.2f, 0.8f, 0.8f};
  Img(under->gameObject(), "Floor", 0, 0, 64, 12, grey);
  Img(mid->gameObject(), "Back", 4, 4, 24, 16, red);
  Img(mid->gameObject(), "Glass", 16, 10, 24, 20, glass);  // over Back: a later sibling
  // A rect mask (inset by its padding) clips its child to 44..55 x 6..23.
  GameObject* clip = Rect(mid->gameObject(), "Clip", 42, 4, 16, 22);
  clip->AddComponent<engine::RectMask2D>()->padding = {2.0f, 2.0f, 2.0f, 2.0f};
  Img(clip, "Masked", -10, -10, 40, 50, green);
  // Half the group's alpha; a group that ignores its parents stops there.
  GameObject* group = Rect(mid->gameObject(), "Group", 0, 30, 30, 18);
  group->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
  Img(group, "Faded", 2, 2, 10, 10, yellow);
  GameObject* inner = Rect(group, "Inner", 14, 2, 14, 14);
  auto* own = inner->AddComponent<engine::CanvasGroup>();
  own->alpha = 0.8f;
  own->ignoreParentGroups = true;
  Img(inner, "Own", 0, 0, 6, 6, white);
  Img(top->gameObject(), "Badge", 20, 0, 8, 40, violet);
  // Not painted: inactive, disabled, transparent.
  Img(mid->gameObject(), "Inactive", 0, 0, 64, 48, white)->gameObject()->SetActive(false);
  Img(mid->gameObject(), "Disabled", 0, 0, 64, 48, white)->SetEnabled(false);
  Img(mid->gameObject(), "Clear", 0, 0, 64, 48, {1.0f, 1.0f, 1.0f, 0.0f});
  Step();

  Picture want;
  want.Clear(bg);
  want.Paint(0, 0, 64, 12, grey);
  want.Paint(4, 4, 28, 20, red);
  want.Paint(16, 10, 40, 30, glass);
  want.Paint(32, -6, 72, 44, green, 44, 6, 56, 24);
  want.Paint(2, 32, 12, 42, {1.0f, 1.0f, 0.0f, 0.5f});
  want.Paint(14, 32, 20, 38, {1.0f, 1.0f, 1.0f, 0.8f});
  want.Paint(20, 0, 28, 40, violet);
  ExpectSame(Capture(), want);

  // The same picture frame after frame.
  Step();
  ExpectSame(Capture(), want);
}

TEST_F(UiRendererTest, TheLogListsEachPaintedGraphicInDrawingOrder) {
  ClearingCamera("Main", {0.0f, 0.0f, 0.0f, 1.0f});
  engine::Canvas* top = RootCanvas("Top", 1);
  engine::Canvas* mid = RootCanvas("Mid", 0);
  Img(top->gameObject(), "A", 1, 2, 3, 4, {1.0f, 0.0f, 0.0f, 1.0f});
  GameObject* group = Rect(mid->gameObject(), "Group", 0, 0, 64, 48);
  group->AddComponent<engine::CanvasGroup>()->alpha = 0.25f;
  Img(group, "B", 10, 10, 80, 5, {0.0f, 1.0f, 0.0f, 1.0f});  // runs off the screen's right edge
  auto* text = Rect(mid->gameObject(), "Label", 5, 5, 40, 20)->AddComponent<engine::Text>();
  text->set_text("hi");
  Img(mid->gameObject(), "Hidden", 0, 0, 4, 4, {1.0f, 1.0f, 1.0f, 0.0f});
  Step();

  const auto draws = engine::RenderLog::uiDraws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].objectName, "B");
  EXPECT_EQ(draws[0].canvasName, "Mid");
  EXPECT_EQ(draws[0].kind, engine::UiDrawKind::Image);
  EXPECT_EQ(draws[0].rect, (engine::Rect{10.0f, 10.0f, 80.0f, 5.0f}));
  EXPECT_EQ(draws[0].box, (engine::PixelBox{10, 10, 64, 15}));
  EXPECT_FLOAT_EQ(draws[0].color.a, 0.25f);
  EXPECT_EQ(draws[0].targetName, "");
  EXPECT_EQ(draws[1].objectName, "Label");
  EXPECT_EQ(draws[1].kind, engine::UiDrawKind::Text);
  EXPECT_EQ(draws[2].objectName, "A");
  EXPECT_EQ(draws[2].canvasName, "Top");
  EXPECT_TRUE(draws[2].graphic == engine::Ref<engine::Graphic>(top->GetComponentInChildren<engine::Image>()));
  EXPECT_EQ(draws[2].color, (Color{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_FALSE(draws[2].sampled);
  EXPECT_EQ(draws[0].frame, engine::Time::frameCount());
  // "hi", as the device draws it (nothing is recorded for a device that cannot start).
  if (engine::gpu::Queue::Recording()) {
    EXPECT_EQ(draws[1].glyphs, 2);
  }

  // Steady frames reuse the entries.
  const engine::UiDraw* first = draws.data();
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(engine::RenderLog::uiDraws().data(), first);
  EXPECT_EQ(engine::RenderLog::uiDraws().size(), 3u);

  // A graphic recoloured in its entry's place; then one that shows now,
  // the entries after it shifted one place on; then back, shifted one place
  // back: each entry says what its graphic is now, whatever the entry held
  // the frame before.
  const Color blue{0.0f, 0.0f, 1.0f, 1.0f};
  auto* a = top->GetComponentInChildren<engine::Image>();
  auto* hidden = mid->transform()->Find("Hidden")->gameObject()->GetComponent<engine::Image>();
  a->color = blue;
  Step();
  ASSERT_EQ(engine::RenderLog::uiDraws().size(), 3u);
  EXPECT_EQ(engine::RenderLog::uiDraws()[2].color, blue);
  hidden->color = {1.0f, 1.0f, 1.0f, 1.0f};
  Step();
  std::vector<std::string> names;
  for (const engine::UiDraw& d : engine::RenderLog::uiDraws()) names.push_back(d.objectName);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "Label", "Hidden", "A"}));
  ASSERT_EQ(engine::RenderLog::uiDraws().size(), 4u);
  EXPECT_EQ(engine::RenderLog::uiDraws()[2].color, (Color{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(engine::RenderLog::uiDraws()[3].color, blue);
  EXPECT_EQ(engine::RenderLog::uiDraws()[3].canvasName, "Top");
  hidden->color = {1.0f, 1.0f, 1.0f, 0.0f};
  Step();
  ASSERT_EQ(engine::RenderLog::uiDraws().size(), 3u);
  const engine::UiDraw& back = engine::RenderLog::uiDraws()[2];
  EXPECT_EQ(back.objectName, "A");
  EXPECT_TRUE(back.graphic == engine::Ref<engine::Graphic>(a));
  EXPECT_EQ(back.color, blue);
  EXPECT_EQ(back.rect, (engine::Rect{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(back.frame, engine::Time::frameCount());
}

TEST_F(UiRendererTest, MasksClipTheirChildrenAndMayHideTheirOwnGraphic) {
  ZQ_REQUIRE_GPU();
  const Color bg{0.0f, 0.0f, 0.0f, 1.0f}, blue{0.0f, 0.0f, 1.0f, 1.0f}, red{1.0f, 0.0f, 0.0f, 1.0f};
  ClearingCamera("Main", bg);
  engine::Canvas* canvas = RootCanvas("Canvas", 0);
  engine::Image* shown = Img(canvas->gameObject(), "Shown", 2, 2, 20, 20, blue);
  shown->gameObject()->AddComponent<engine::Mask>();
  Img(shown->gameObject(), "In", 10, 10, 30, 30, red);  // 12..41 cut to 2..21
  engine::Image* hidden = Img(canvas->gameObject(), "Hidden", 30, 2, 20, 20, blue);
  hidden->gameObject()->AddComponent<engine::Mask>()->showMaskGraphic = false;
  Img(hidden->gameObject(), "In2", -5, 5, 10, 40, red);  // 25..34 x 7..46 cut to 30..34 x 7..21
  Step();

  Picture want;
  want.Clear(bg);
  want.Paint(2, 2, 22, 22, blue);
  want.Paint(12, 12, 42, 42, red, 2, 2, 22, 22);
  want.Paint(25, 7, 35, 47, red, 30, 2, 50, 22);
  ExpectSame(Capture(), want);
}

TEST_F(UiRendererTest, TexturesAreSampledAtTheNearestTexelAndTinted) {
  ZQ_REQUIRE_GPU();
  const Color bg{0.0f, 0.0f, 0.0f, 1.0f};
  ClearingCamera("Main", bg);
  engine::Canvas* canvas = RootCanvas("Canvas", 0);
  // A 2 x 2 texture: lower row red, green; upper row blue, half-transparent white.
  auto tex = std::make_shared<engine::Texture2D>(2, 2);
  tex->filterMode = engine::FilterMode::Point;
  tex->SetPixel(0, 0, {255, 0, 0, 255});
  tex->SetPixel(1, 0, {0, 255, 0, 255});
  tex->SetPixel(0, 1, {0, 0, 255, 255});
  tex->SetPixel(1, 1, {255, 255, 255, 128});
  auto* raw = Rect(canvas->gameObject(), "Raw", 0, 0, 8, 8)->AddComponent<engine::RawImage>();
  raw->texture = tex;
  // A sprite cut from the texture's right column, tinted half grey.
  auto sprite = std::make_shared<engine::Sprite>("Right");
  sprite->texture = "Atlas";
  sprite->textureAsset = tex;
  sprite->rect = {1.0f, 0.0f, 1.0f, 2.0f};
  engine::Image* img = Img(canvas->gameObject(), "Sprite", 10, 0, 4, 8, {0.5f, 0.5f, 0.5f, 1.0f});
  img->set_sprite(sprite);
  // A sprite without pixels is its colour alone.
  auto bare = std::make_shared<engine::Sprite>("Bare");
  Img(canvas->gameObject(), "Bare", 20, 0, 4, 4, {0.0f, 1.0f, 1.0f, 1.0f})->set_sprite(bare);
  Step();

  const auto& screen = engine::RenderTargets::Screen();
  struct Want {
    int x, y;
    Color32 c;
  } wants[] = {
      {0, 0, {255, 0, 0, 255}}, {3, 3, {255, 0, 0, 255}}, {4, 0, {0, 255, 0, 255}}, {0, 7, {0, 0, 255, 255}},
      // Half-transparent white over black.
      {7, 7, {128, 128, 128, 255}},
      // The sprite's column, the colour halving it: green below, white at half alpha above.
      {10, 0, {0, 128, 0, 255}}, {13, 3, {0, 128, 0, 255}}, {12, 5, {64, 64, 64, 255}},
      {20, 0, {0, 255, 255, 255}},
  };
  for (const Want& w : wants)
    EXPECT_TRUE(Near(screen.GetPixel(w.x, w.y), w.c)) << w.x << "," << w.y << ": " << Str(screen.GetPixel(w.x, w.y));

  const auto draws = engine::RenderLog::uiDraws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].kind, engine::UiDrawKind::RawImage);
  EXPECT_TRUE(draws[0].sampled);
  EXPECT_EQ(draws[1].textureName, "Right");
  EXPECT_TRUE(draws[1].sampled);
  EXPECT_EQ(draws[2].textureName, "Bare");
  EXPECT_FALSE(draws[2].sampled);
}

TEST_F(UiRendererTest, CameraCanvasesGoToTheirCamerasTargetAndShowThroughARawImage) {
  ZQ_REQUIRE_GPU();
  const Color black{0.0f, 0.0f, 0.0f, 1.0f}, red{1.0f, 0.0f, 0.0f, 1.0f};
  // A camera that draws into a 16 x 16 texture, an orthographic one looking along +z.
  auto rt = std::make_shared<engine::RenderTexture>(16, 16, 0, engine::RenderTextureFormat::ARGB32, "RT_Ui");
  rt->filterMode = engine::FilterMode::Point;
  engine::Camera* cam = ClearingCamera("RTCam", {0.0f, 0.0f, 1.0f, 1.0f});
  cam->orthographic = true;
  cam->set_targetTexture(rt);
  cam->depth = -1.0f;
  engine::Canvas* inTexture = RootCanvas("InTexture", 0);
  inTexture->renderMode = engine::RenderMode::ScreenSpaceCamera;
  inTexture->set_worldCamera(cam);
  inTexture->planeDistance = 5.0f;
  Img(inTexture->gameObject(), "Square", 4, 4, 8, 8, red);
  // The screen shows the texture through a raw image on an overlay canvas.
  ClearingCamera("Main", black);
  engine::Canvas* overlay = RootCanvas("Overlay", 0);
  auto* raw = Rect(overlay->gameObject(), "View", 0, 0, 32, 32)->AddComponent<engine::RawImage>();
  raw->texture = rt;
  Step();

  const auto& pixels = engine::RenderTargets::Of(*rt);
  EXPECT_EQ(pixels.GetPixel(0, 0), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(pixels.GetPixel(4, 4), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(pixels.GetPixel(11, 11), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(pixels.GetPixel(12, 12), (Color32{0, 0, 255, 255}));
  const auto& screen = engine::RenderTargets::Screen();
  EXPECT_EQ(screen.GetPixel(9, 9), (Color32{255, 0, 0, 255}));    // texel (4, 4), doubled
  EXPECT_EQ(screen.GetPixel(7, 7), (Color32{0, 0, 255, 255}));    // texel (3, 3)
  EXPECT_EQ(screen.GetPixel(40, 40), (Color32{0, 0, 0, 255}));    // beyond the raw image
  const auto draws = engine::RenderLog::uiDraws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].targetName, "RT_Ui");
  EXPECT_EQ(draws[0].box, (engine::PixelBox{4, 4, 12, 12}));
  EXPECT_EQ(draws[1].targetName, "");

  // A camera that does not draw paints none of its canvases; a culling
  // mask without the canvas's layer leaves them out too.
  engine::RenderTargets::Fill(rt, {0, 0, 16, 16}, {9, 9, 9, 255});
  cam->SetEnabled(false);
  Step();
  EXPECT_EQ(engine::RenderTargets::Of(*rt).GetPixel(5, 5), (Color32{9, 9, 9, 255}));
  cam->SetEnabled(true);
  cam->cullingMask = ~1;  // the canvas stands on layer 0
  Step();
  EXPECT_EQ(engine::RenderTargets::Of(*rt).GetPixel(5, 5), (Color32{0, 0, 255, 255}));
  // Rendered on demand, it paints them.
  cam->cullingMask = -1;
  cam->SetEnabled(false);
  cam->Render();
  EXPECT_EQ(engine::RenderTargets::Of(*rt).GetPixel(5, 5), (Color32{255, 0, 0, 255}));
}

TEST_F(UiRendererTest, OverlayCanvasesDrawWithoutAnyCamera) {
  ZQ_REQUIRE_GPU();
  engine::Canvas* canvas = RootCanvas("Canvas", 0);
  Img(canvas->gameObject(), "Square", 1, 1, 2, 2, {0.0f, 1.0f, 0.0f, 1.0f});
  Step();
  EXPECT_EQ(engine::RenderTargets::Screen().GetPixel(1, 1), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(engine::RenderTargets::Screen().GetPixel(3, 3), Color32{});
  EXPECT_EQ(engine::RenderLog::uiDraws().size(), 1u);
  EXPECT_TRUE(engine::RenderLog::draws().empty());
}

// However deep a graphic stands under its canvas, it is drawn over what
// holds it and a touch on it reaches it first: the order goes by the whole
// hierarchy from the root down (templates nest up to 256 levels).
TEST_F(UiRendererTest, AGraphicDeepUnderItsCanvasIsDrawnAndTouchedOverWhatHoldsIt) {
  ZQ_REQUIRE_GPU();
  const Color bg{0.0f, 0.0f, 0.0f, 1.0f}, blue{0.0f, 0.0f, 1.0f, 1.0f}, red{1.0f, 0.0f, 0.0f, 1.0f},
      green{0.0f, 1.0f, 0.0f, 1.0f};
  for (int levels : {1, 60, 61, 62, 100, 250}) {
    SCOPED_TRACE("levels between the two: " + std::to_string(levels));
    engine::ResetWorld();
    engine::Screen::SetResolution(kW, kH);
    ClearingCamera("Main", bg);
    // A root made before the canvas, of the same sorting order: its picture lies under the canvas's.
    engine::Canvas* before = RootCanvas("Before", 0);
    Img(before->gameObject(), "Under", 0, 0, 10, 10, green);
    engine::Canvas* canvas = RootCanvas("Canvas", 0);
    canvas->gameObject()->AddComponent<engine::GraphicRaycaster>();
    engine::Image* back = Img(canvas->gameObject(), "Back", 2, 2, 20, 20, blue);
    GameObject* at = back->gameObject();
    for (int i = 1; i < levels; ++i) at = Rect(at, "Level" + std::to_string(i), 0, 0, 20, 20);
    engine::Image* front = Img(at, "Front", 0, 0, 20, 20, red);
    int backClicks = 0, frontClicks = 0;
    back->gameObject()->AddComponent<engine::Button>()->onClick.AddListener([&] { ++backClicks; });
    front->gameObject()->AddComponent<engine::Button>()->onClick.AddListener([&] { ++frontClicks; });
    Step();

    Picture want;
    want.Clear(bg);
    want.Paint(0, 0, 10, 10, green);
    want.Paint(2, 2, 22, 22, red);
    ExpectSame(Capture(), want);
    engine::Input::InjectPointerDown(0, {12.5f, 12.5f});
    Step();
    engine::Input::InjectPointerUp(0, {12.5f, 12.5f});
    Step();
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);
  }
}

}  // namespace
