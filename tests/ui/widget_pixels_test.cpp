// The widgets' pictures as the client's frame draws them: under the real UI
// root (the camera canvas "UICanvas" with its UI camera, which the root
// places in front of the camera every frame, and the black "SafeCamera"
// behind it), frames stepped, the screen read back as a capture reads it
// and compared within a step or two of 255 a channel: a mirrored image
// shows its sprite and the sprite's mirror, an emoji cell appears on its
// quad, a mask clips its child, a rich text's drawn glyphs are its display
// text, a raycast blocker draws nothing but takes the press, shadows and
// outlines draw their copies under their graphics, and the hollow-out mask
// darkens all but its hole.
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
#include "engine/render/material.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "ui/richtext/emoji_config_utils.h"
#include "ui/richtext/emoji_text.h"
#include "ui/richtext/layout_helpers.h"
#include "support/gpu.h"
#include "support/ui_pixels.h"
#include "ui/root/ui_manager.h"
#include "ui/text/hollow_out_mask.h"
#include "ui/text/ui_image_mirror.h"
#include "engine/ui/text_effects.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

using test_support::kBlack;
using test_support::Near;
using test_support::Str;

class WidgetPixels : public test_support::UiPixels {
 protected:
  // A texture of whole-pixel colours, sampled at the nearest texel.
  static std::shared_ptr<engine::Texture2D> Picture(int w, int h, const std::vector<Color32>& px,
                                                    const std::string& name) {
    auto tex = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, false, name);
    tex->filterMode = engine::FilterMode::Point;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) tex->SetPixel(x, y, px[static_cast<std::size_t>(y * w + x)]);
    return tex;
  }
  static const engine::UiDraw* Drawn(const std::string& object) {
    for (const engine::UiDraw& d : engine::RenderLog::uiDraws())
      if (d.objectName == object) return &d;
    return nullptr;
  }
};

TEST_F(WidgetPixels, AMirroredImagesPixelsAreItsSourcesMirrored) {
  ZQ_REQUIRE_GPU();
  // Four columns of the sprite, upper row lighter: red, green, blue, yellow.
  const Color32 lower[4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 0, 255}};
  const Color32 upper[4] = {{255, 120, 120, 255}, {120, 255, 120, 255}, {120, 120, 255, 255}, {255, 255, 120, 255}};
  std::vector<Color32> px(lower, lower + 4);
  px.insert(px.end(), upper, upper + 4);
  auto tex = Picture(4, 2, px, "MirrorHalf");
  auto sprite = std::make_shared<engine::Sprite>("MirrorHalf");
  sprite->texture = "MirrorHalf";
  sprite->textureAsset = tex;
  sprite->rect = {0.0f, 0.0f, 4.0f, 2.0f};
  using D = ui::UIImageMirror::MirrorDir;
  for (D dir : {D::Horizontal, D::Vertical, D::Quater}) {
    SCOPED_TRACE(static_cast<int>(dir));
    GameObject* go = Add(root, "Mirrored", {0.0f, 0.0f}, {320.0f, 160.0f});
    auto* image = go->AddComponent<engine::Image>();
    image->set_sprite(sprite);
    go->AddComponent<ui::UIImageMirror>()->_direction = dir;
    Step(2);
    const engine::UiDraw* d = Drawn("Mirrored");
    ASSERT_TRUE(d);
    const engine::PixelBox b = d->box;
    ASSERT_EQ(b.x1 - b.x0, 320);
    ASSERT_EQ(b.y1 - b.y0, 160);
    const engine::PixelSurface& screen = engine::RenderTargets::Screen();
    const bool mx = dir != D::Vertical, my = dir != D::Horizontal;
    // The source's part: the sprite squeezed into the half (or quarter) at the lower left.
    const int sw = mx ? 160 : 320, sh = my ? 80 : 160;
    int wrong = 0;
    for (int y = 0; y < sh; y += 4)
      for (int x = 0; x < sw; x += 4) {
        const int tx = x * 4 / sw, ty = y * 2 / sh;
        const Color32 want = ty == 0 ? lower[tx] : upper[tx];
        const Color32 got = screen.GetPixel(b.x0 + x, b.y0 + y);
        if (!Near(got, want) && ++wrong <= 3) ADD_FAILURE() << "source at " << x << "," << y << ": " << Str(got);
      }
    // Every other pixel is its mirror image across the rect's middle.
    for (int y = 0; y < 160; y += 3)
      for (int x = 0; x < 320; x += 3) {
        const int fx = mx && x >= 160 ? 319 - x : x, fy = my && y >= 80 ? 159 - y : y;
        const Color32 got = screen.GetPixel(b.x0 + x, b.y0 + y), want = screen.GetPixel(b.x0 + fx, b.y0 + fy);
        if (!Near(got, want) && ++wrong <= 6)
          ADD_FAILURE() << "mirror at " << x << "," << y << ": " << Str(got) << " for " << Str(want);
      }
    EXPECT_EQ(wrong, 0);
    engine::Object::Destroy(go);
    Step();
  }
}

TEST_F(WidgetPixels, AnEmojiCellAppearsAtItsQuad) {
  ZQ_REQUIRE_GPU();
  // An 8 x 8 atlas: its upper right quarter magenta, the rest green; "[k]"
  // is that quarter.
  std::vector<Color32> px(64, Color32{0, 255, 0, 255});
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) px[static_cast<std::size_t>(y * 8 + x)] = {255, 0, 255, 255};
  auto atlas = Picture(8, 8, px, "EmojiAtlas_Test");
  ui::EmojiConfigUtils::SetIndex({{"[k]", ui::EmojiInfo{0.5f, 0.5f, 0.5f, 0}}});
  auto material = std::make_shared<engine::Material>("EmojiText_Test", "UI/EmojiFont");
  material->SetTexture("_EmojiTex", "EmojiAtlas_Test");
  GameObject* go = Add(root, "Chat", {0.0f, 0.0f}, {600.0f, 120.0f});
  auto* text = go->AddComponent<ui::EmojiText>();
  text->fontSize = 48;
  text->set_material(material);
  text->set_text("ab[k]cd");
  Step(2);
  int emojiQuad = -1;
  for (int q = 0; q < text->quadCount(); ++q)
    if (text->IsEmojiQuad(q)) emojiQuad = q;
  ASSERT_GE(emojiQuad, 0);
  const auto& mesh = text->mesh();
  Vector2 lo(1e9f), hi(-1e9f);
  for (int k = 0; k < 4; ++k) {
    const Vector2 p(mesh.vertices()[static_cast<std::size_t>(emojiQuad * 4 + k)].position);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const Vector2 slo = ScreenOf(go, lo), shi = ScreenOf(go, hi);
  ASSERT_GT(shi.x - slo.x, 20.0f);
  // Inside the quad, a few pixels in from its edges: the cell's colour and
  // nothing of the atlas around it.
  for (float fx : {0.1f, 0.5f, 0.9f})
    for (float fy : {0.1f, 0.5f, 0.9f}) {
      const Vector2 p = slo + (shi - slo) * Vector2(fx, fy);
      EXPECT_TRUE(Near(At(p), {255, 0, 255, 255})) << fx << "," << fy << ": " << Str(At(p));
    }
  // Beside it the characters' glyphs, never the atlas.
  int magenta = 0, green = 0;
  const engine::PixelSurface& screen = engine::RenderTargets::Screen();
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x) {
      const Color32 c = screen.GetPixel(x, y);
      const bool inQuad = x >= slo.x - 1 && x <= shi.x + 1 && y >= slo.y - 1 && y <= shi.y + 1;
      if (!inQuad && c.r > 200 && c.g < 60 && c.b > 200) ++magenta;
      if (c.g > 200 && c.r < 60 && c.b < 60) ++green;
    }
  EXPECT_EQ(magenta, 0);
  EXPECT_EQ(green, 0);
  ui::EmojiConfigUtils::Clear();
}

TEST_F(WidgetPixels, AMaskedChildIsClippedToItsMask) {
  ZQ_REQUIRE_GPU();
  struct Case {
    const char* mask;
  } cases[] = {{"RectMask2D"}, {"Mask"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    GameObject* holder = Add(root, "Holder", {-100.0f, 50.0f}, {120.0f, 80.0f});
    if (std::string(c.mask) == "Mask") {
      holder->AddComponent<engine::Image>()->color = {0.0f, 0.0f, 0.5f, 1.0f};
      holder->AddComponent<engine::Mask>();
    } else {
      holder->AddComponent<engine::RectMask2D>();
    }
    GameObject* child = Add(holder, "Child", {40.0f, 0.0f}, {400.0f, 300.0f});
    child->AddComponent<engine::Image>()->color = {1.0f, 0.0f, 0.0f, 1.0f};
    Step(2);
    const Color32 red{255, 0, 0, 255};
    for (Vector2 p : {Vector2(-55, -35), Vector2(55, 35), Vector2(0, 0), Vector2(-55, 35)})
      EXPECT_TRUE(Near(At(ScreenOf(holder, p)), red)) << p.x << "," << p.y << ": " << Str(At(ScreenOf(holder, p)));
    // Beyond the mask's edges, where the child reaches, the screen behind it.
    for (Vector2 p : {Vector2(-65, 0), Vector2(65, 0), Vector2(0, 45), Vector2(0, -45), Vector2(150, 100)})
      EXPECT_TRUE(Near(At(ScreenOf(holder, p)), kBlack)) << p.x << "," << p.y << ": " << Str(At(ScreenOf(holder, p)));
    engine::Object::Destroy(holder);
    Step();
  }
}

TEST_F(WidgetPixels, ARichTextsDrawnGlyphsAreItsDisplayText) {
  ZQ_REQUIRE_GPU();
  // The same words as a link-handling text with its markup and as a plain
  // text of what it shows: the two pictures are one.
  GameObject* rich = Add(root, "Rich", {0.0f, 0.0f}, {700.0f, 100.0f});
  auto* emoji = rich->AddComponent<ui::EmojiText>();
  emoji->fontSize = 40;
  emoji->IsHandleHref = true;
  emoji->set_text("news <a href=https://example.org/news>today</a> at noon");
  Step(2);
  const std::string shown = emoji->displayText();
  EXPECT_EQ(shown, "news today at noon");
  const engine::UiDraw* d = Drawn("Rich");
  ASSERT_TRUE(d);
  // A glyph for each character that is not a space.
  EXPECT_EQ(d->glyphs, static_cast<int>(std::count_if(shown.begin(), shown.end(), [](char ch) { return ch != ' '; })));
  const engine::PixelBox box = d->box;
  const engine::PixelSurface first = engine::RenderTargets::Screen();
  rich->SetActive(false);
  GameObject* plain = Add(root, "Plain", {0.0f, 0.0f}, {700.0f, 100.0f});
  auto* text = plain->AddComponent<engine::Text>();
  text->fontSize = 40;
  text->set_text(shown);
  Step(2);
  const engine::PixelSurface& second = engine::RenderTargets::Screen();
  int lit = 0, differing = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const Color32 a = first.GetPixel(x, y), b = second.GetPixel(x, y);
      lit += a.r > 128;
      differing += !Near(a, b, 8);
    }
  EXPECT_GT(lit, 200);  // the words are there
  EXPECT_EQ(differing, 0);
}

// Counts the presses that reach its object.
struct Presses : engine::Behaviour, engine::IPointerClickHandler {
  int clicks = 0;
  void OnPointerClick(engine::PointerEventData&) override { ++clicks; }
};

TEST_F(WidgetPixels, ARaycastBlockerDrawsNothingAndStillTakesThePress) {
  ZQ_REQUIRE_GPU();
  GameObject* below = Add(root, "Below", {0.0f, 0.0f}, {200.0f, 200.0f});
  below->AddComponent<engine::Image>()->color = {0.0f, 0.0f, 1.0f, 1.0f};
  auto* underneath = below->AddComponent<Presses>();
  GameObject* block = Add(root, "Block", {0.0f, 0.0f}, {200.0f, 200.0f});
  block->AddComponent<ui::NoDrawBlock>();
  auto* taken = block->AddComponent<Presses>();
  Step(2);
  const Color32 blue{0, 0, 255, 255};
  for (Vector2 p : {Vector2(0, 0), Vector2(-90, -90), Vector2(90, 90)})
    EXPECT_TRUE(Near(At(ScreenOf(block, p)), blue)) << p.x << "," << p.y << ": " << Str(At(ScreenOf(block, p)));
  const Vector2 centre = ScreenOf(block, {0.0f, 0.0f});
  engine::Input::InjectPointerDown(0, centre);
  Step();
  engine::Input::InjectPointerUp(0, centre);
  Step();
  EXPECT_EQ(taken->clicks, 1);
  EXPECT_EQ(underneath->clicks, 0);
}

TEST_F(WidgetPixels, ShadowsAndOutlinesDrawTheirCopiesUnderTheirGraphics) {
  ZQ_REQUIRE_GPU();
  const Color32 white{255, 255, 255, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255};
  GameObject* shadowed = Add(root, "Shadowed", {-200.0f, 0.0f}, {100.0f, 100.0f});
  shadowed->AddComponent<engine::Image>()->color = {1.0f, 1.0f, 1.0f, 1.0f};
  auto* shadow = shadowed->AddComponent<engine::Shadow>();
  shadow->effectColor = {1.0f, 0.0f, 0.0f, 1.0f};
  shadow->effectDistance = {10.0f, -10.0f};
  GameObject* outlined = Add(root, "Outlined", {200.0f, 0.0f}, {100.0f, 100.0f});
  outlined->AddComponent<engine::Image>()->color = {1.0f, 1.0f, 1.0f, 1.0f};
  auto* outline = outlined->AddComponent<engine::Outline>();
  outline->effectColor = {0.0f, 1.0f, 0.0f, 1.0f};
  outline->effectDistance = {6.0f, 6.0f};
  Step(2);
  // The graphic over its copy; the copy where the graphic is not.
  EXPECT_TRUE(Near(At(ScreenOf(shadowed, {0.0f, 0.0f})), white));
  EXPECT_TRUE(Near(At(ScreenOf(shadowed, {54.0f, -54.0f})), red)) << Str(At(ScreenOf(shadowed, {54.0f, -54.0f})));
  EXPECT_TRUE(Near(At(ScreenOf(shadowed, {-54.0f, 54.0f})), kBlack));
  EXPECT_TRUE(Near(At(ScreenOf(outlined, {0.0f, 0.0f})), white));
  for (Vector2 p : {Vector2(53, 53), Vector2(-53, -53), Vector2(53, -53), Vector2(-53, 53), Vector2(53, 0), Vector2(0, -53)})
    EXPECT_TRUE(Near(At(ScreenOf(outlined, p)), green)) << p.x << "," << p.y << ": " << Str(At(ScreenOf(outlined, p)));
  EXPECT_TRUE(Near(At(ScreenOf(outlined, {60.0f, 0.0f})), kBlack));
  // Switched off, the copy goes.
  shadow->SetEnabled(false);
  Step();
  EXPECT_TRUE(Near(At(ScreenOf(shadowed, {54.0f, -54.0f})), kBlack));
}

TEST_F(WidgetPixels, TheHollowOutMaskDarkensAllButItsHole) {
  ZQ_REQUIRE_GPU();
  GameObject* below = Add(root, "Below", {0.0f, 0.0f}, {600.0f, 400.0f});
  below->AddComponent<engine::Image>()->color = {1.0f, 0.0f, 0.0f, 1.0f};
  GameObject* target = Add(root, "Target", {100.0f, 50.0f}, {120.0f, 80.0f});
  GameObject* maskObj = Add(root, "Mask", {0.0f, 0.0f}, {600.0f, 400.0f});
  auto* mask = maskObj->AddComponent<ui::HollowOutMask>();
  mask->color = {0.0f, 0.0f, 0.0f, 0.75f};
  mask->SetTarget(target->rectTransform());
  Step(2);
  // Inside the hole the red as it is; around it the red under a dark veil.
  EXPECT_TRUE(Near(At(ScreenOf(target, {0.0f, 0.0f})), {255, 0, 0, 255})) << Str(At(ScreenOf(target, {0.0f, 0.0f})));
  EXPECT_TRUE(Near(At(ScreenOf(target, {55.0f, 35.0f})), {255, 0, 0, 255}));
  for (Vector2 p : {Vector2(-200, -150), Vector2(250, 150), Vector2(100, -100), Vector2(-250, 50)})
    EXPECT_TRUE(Near(At(ScreenOf(maskObj, p)), {64, 0, 0, 255})) << p.x << "," << p.y << ": " << Str(At(ScreenOf(maskObj, p)));
}

}  // namespace
