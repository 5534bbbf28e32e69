// The immediate-mode GUI as the engine's frame draws it: behaviours draw
// labels, buttons and boxes in their GUI pass, the frame is stepped and the
// screen read back. A label's first glyph is compared with FreeType's own
// bitmap of it (a face of the test's own on the default font) at the pen the
// text layout gives, placed as a texture sampled at the nearest texel places
// it; a button's and a box's fill and border stand inside their rectangles
// (GUI pixels: from the top-left corner, y down) and nothing outside; the
// pass goes over the overlay canvases.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/gui.h"
#include "engine/render/texture2d.h"
#include "engine/text/font_library.h"
#include "engine/text/text_layout.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"

namespace {

using engine::Color32;
using engine::GUI;
using engine::GUISkin;
using engine::Rect;

constexpr int kW = 320, kH = 200;

struct Controls : engine::GuiBehaviour {
  std::function<void()> draw;
  void OnGUI() override {
    if (draw) draw();
  }
};

Color32 Of(engine::Color c) { return Color32::FromColor(c); }

bool Near(Color32 a, Color32 b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Str(Color32 c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// `c` at its alpha over opaque black.
Color32 OverBlack(engine::Color c) { return Of({c.r * c.a, c.g * c.a, c.b * c.a, 1.0f}); }

class GuiPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(kW, kH);
    ZQ_REQUIRE_GPU();
    controls = engine::GameObject::Create("Controls")->AddComponent<Controls>();
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Step(int frames = 2) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  // The screen pixel under GUI pixel (x, y).
  static Color32 At(int x, int y) { return engine::RenderTargets::Screen().GetPixel(x, kH - 1 - y); }

  Controls* controls = nullptr;
};

// FreeType's bitmap of a character at a pixel size, unhinted as the atlas
// renders it, rows top-down.
struct Bitmap {
  int width = 0, height = 0, left = 0, top = 0;
  std::vector<std::uint8_t> rows;
};
Bitmap FreeTypeBitmap(char32_t cp, int px) {
  Bitmap b;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return b;
  if (FT_New_Face(lib, engine::FontLibrary::DefaultFontPath().c_str(), 0, &face) == 0 &&
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) == 0 && FT_Load_Char(face, cp, FT_LOAD_NO_HINTING) == 0 &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_Bitmap& bm = face->glyph->bitmap;
    b.width = static_cast<int>(bm.width);
    b.height = static_cast<int>(bm.rows);
    b.left = face->glyph->bitmap_left;
    b.top = face->glyph->bitmap_top;
    for (int y = 0; y < b.height; ++y)
      b.rows.insert(b.rows.end(), bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch,
                    bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch + b.width);
  }
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return b;
}

TEST_F(GuiPixels, ALabelsFirstGlyphIsFreeTypesBitmapAtTheLayoutsPen) {
  struct Case {
    const char* what;
    Rect rect;
    int size;  // 0: the skin's
    std::string text;
  } cases[] = {
      {"at the skin's size", {17, 23, 200, 60}, 0, "Quartz"},
      {"larger", {40, 90, 260, 80}, 36, "Hog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    controls->draw = [&] {
      engine::GUIStyle style;
      style.fontSize = c.size;
      style.normal.textColor = {1.0f, 1.0f, 1.0f, 1.0f};
      GUI::Label(c.rect, c.text, style);
    };
    Step();
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    ASSERT_EQ(screen.width(), kW) << engine::RenderTargets::failure();
    // The pen of the first glyph: the text laid out in the label's
    // rectangle (its own space from its lower left corner) from its top left.
    const int px = c.size > 0 ? c.size : GUISkin::kFontSize;
    engine::TextGeneration g;
    g.font = engine::FontLibrary::Default();
    g.fontSize = static_cast<float>(px);
    g.richText = false;
    g.rect = {0.0f, 0.0f, c.rect.width, c.rect.height};
    g.wrapWidth = c.rect.width;
    const auto layout = engine::TextLayout::Get(c.text, g);
    ASSERT_FALSE(layout->glyphs().empty());
    const engine::TextLayout::Glyph& first = layout->glyphs()[0];
    const float penX = c.rect.x + first.x, penY = static_cast<float>(kH) - c.rect.y - c.rect.height + first.y;
    const Bitmap b = FreeTypeBitmap(static_cast<char32_t>(c.text[0]), px);
    ASSERT_GT(b.width, 0);
    // Each screen pixel takes the texel under its centre; a pen a hair from
    // a texel's edge may land either side, so both are allowed.
    int wrong = 0, inked = 0;
    const int x0 = static_cast<int>(std::floor(penX)) + b.left - 1;
    const int y1 = static_cast<int>(std::ceil(penY)) + b.top + 1;
    for (int y = y1 - b.height - 2; y <= y1; ++y)
      for (int x = x0; x <= x0 + b.width + 1; ++x) {
        int lo = 255, hi = 0;
        for (float jx : {-0.01f, 0.01f})
          for (float jy : {-0.01f, 0.01f}) {
            const int col = static_cast<int>(std::floor(static_cast<float>(x) + 0.5f - (penX + jx + b.left)));
            const int row = static_cast<int>(std::floor((penY + jy + b.top) - (static_cast<float>(y) + 0.5f)));
            const int v = col < 0 || col >= b.width || row < 0 || row >= b.height
                              ? 0
                              : b.rows[static_cast<std::size_t>(row * b.width + col)];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        const int got = screen.GetPixel(x, y).r;
        if (got > 100) ++inked;
        if (got >= lo - 3 && got <= hi + 3) continue;
        if (++wrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << got << ", FreeType's " << lo << ".." << hi;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inked, 5);
  }
}

TEST_F(GuiPixels, AButtonAndABoxStandInTheirRectanglesAndNowhereElse) {
  const Rect button{30, 20, 120, 50}, box{170, 100, 110, 70};
  controls->draw = [&] {
    GUI::Box(box, "");
    GUI::Button(button, "");
  };
  Step();
  ASSERT_EQ(engine::RenderTargets::Screen().width(), kW) << engine::RenderTargets::failure();
  struct Area {
    const char* what;
    Rect r;
    engine::Color fill, border;
  } areas[] = {{"button", button, GUISkin::kButtonFill, GUISkin::kButtonBorder},
               {"box", box, GUISkin::kBoxFill, GUISkin::kBoxBorder}};
  // The screen starts transparent black: a colour shows there at its alpha.
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Color32 want{0, 0, 0, 0};
      const char* what = "background";
      for (const Area& a : areas) {
        const int ax0 = static_cast<int>(a.r.x), ay0 = static_cast<int>(a.r.y);
        const int ax1 = ax0 + static_cast<int>(a.r.width), ay1 = ay0 + static_cast<int>(a.r.height);
        if (x < ax0 || x >= ax1 || y < ay0 || y >= ay1) continue;
        const bool edge = x == ax0 || x == ax1 - 1 || y == ay0 || y == ay1 - 1;
        want = OverBlack(edge ? a.border : a.fill);
        what = a.what;
      }
      const Color32 got = At(x, y);
      if (Near(got, want)) continue;
      if (++wrong <= 6)
        ADD_FAILURE() << what << " at GUI pixel (" << x << ", " << y << "): got " << Str(got) << ", want " << Str(want);
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(GuiPixels, AButtonsLabelIsCentredInIt) {
  const Rect button{60, 40, 200, 80};
  controls->draw = [&] { GUI::Button(button, "OK"); };
  Step();
  // The ink of the label: light pixels over the grey fill.
  int minX = kW, maxX = -1, minY = kH, maxY = -1;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (At(x, y).r > 200) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0) << "no label drawn";
  EXPECT_GE(minX, 60);
  EXPECT_LT(maxX, 260);
  EXPECT_NEAR((minX + maxX) / 2.0, 160.0, 3.0);
  EXPECT_NEAR((minY + maxY) / 2.0, 80.0, 4.0);
  EXPECT_LT(maxX - minX, 40);
}

TEST_F(GuiPixels, TheGuiGoesOverTheOverlayCanvases) {
  // A red overlay canvas over the whole screen; a button on it.
  engine::GameObject* go = engine::GameObject::Create("Overlay", true);
  go->AddComponent<engine::Canvas>()->sortingOrder = 1000;
  auto* img = go->AddComponent<engine::Image>();
  img->color = {1.0f, 0.0f, 0.0f, 1.0f};
  const Rect button{100, 60, 80, 40};
  controls->draw = [&] { GUI::Button(button, ""); };
  Step();
  EXPECT_TRUE(Near(At(5, 5), {255, 0, 0, 255})) << Str(At(5, 5));
  EXPECT_TRUE(Near(At(140, 80), Of(GUISkin::kButtonFill))) << Str(At(140, 80));
  // The layout's controls stack from the top left.
  controls->draw = [&] {
    engine::GUILayout::Box("one");
    engine::GUILayout::Button("two");
  };
  Step();
  ASSERT_EQ(GUI::boxes().size(), 1u);
  ASSERT_EQ(GUI::buttons().size(), 1u);
  const Rect b = GUI::boxes()[0].position;
  EXPECT_EQ(b.x, engine::GUILayout::kMargin);
  EXPECT_EQ(b.y, engine::GUILayout::kMargin);
  EXPECT_GE(b.height, static_cast<float>(GUISkin::kFontSize));
  EXPECT_EQ(GUI::buttons()[0].position.y, b.y + b.height + engine::GUILayout::kMargin);
  const Rect t = GUI::buttons()[0].position;
  EXPECT_TRUE(Near(At(static_cast<int>(t.x) + 3, static_cast<int>(t.y) + 3), Of(GUISkin::kButtonFill)));
}

}  // namespace
