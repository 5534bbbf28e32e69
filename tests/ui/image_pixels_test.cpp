// Sliced, tiled and filled images as the client's frame draws them: images
// under the real UI root (its camera canvas and UI camera), sprites cut from
// textures whose every texel has a colour of its own, sampled at the nearest
// texel, stepped through frames and read back from the screen. Each pixel is
// checked against the texel a formula of this test gives for it (a
// nine-slice's corners unscaled and its edges stretched along one axis, a
// tiled image's texels repeating with the sprite's period, a fill lighting
// the part its method, origin, direction and amount say, sampled by angle),
// and the pixels around the image against the screen as it was before.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/render/camera.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"
#include "support/ui_pixels.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Image;
using engine::Vector2;
using test_support::Near;
using test_support::Str;

// The texel (x, y) of the test's textures: a colour of its own.
Color32 Texel(int x, int y) {
  return {static_cast<std::uint8_t>(20 + 16 * x), static_cast<std::uint8_t>(20 + 16 * y), 200, 255};
}

class ImagePixels : public test_support::UiPixels {
 protected:
  void SetUp() override {
    ZQ_REQUIRE_GPU();
    UiPixels::SetUp();
    if (HasFatalFailure()) return;
    Step();
    before = engine::RenderTargets::Screen();
    ASSERT_GT(before.width(), 0) << engine::RenderTargets::failure();
  }
  // A sprite over a whole w x h texture of the test's texels, drawn at the nearest texel.
  static std::shared_ptr<engine::Sprite> Sprite(int w, int h, engine::Vector4 border = engine::Vector4(0.0f)) {
    auto tex = std::make_shared<engine::Texture2D>(w, h);
    tex->filterMode = engine::FilterMode::Point;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) tex->SetPixel(x, y, Texel(x, y));
    auto s = std::make_shared<engine::Sprite>("Texels");
    s->texture = "Texels";
    s->textureAsset = tex;
    s->rect = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    s->border = border;
    return s;
  }
  // A white image under the root, its rect's lower left corner `corner`
  // canvas units from the root's centre.
  Image* Add(Vector2 corner, Vector2 size, std::shared_ptr<engine::Sprite> sprite, Image::Type type) {
    auto* img = UiPixels::Add(root, "Image", corner, size, kLowerLeft)->AddComponent<Image>();
    img->set_sprite(std::move(sprite));
    img->type = type;
    return img;
  }
  // The screen pixel of the image's rect's lower left corner.
  static engine::PixelBox PixelsOf(const Image& img) {
    const engine::Rect r = img.rectTransform()->rect();
    const Vector2 lo = ScreenOf(img.gameObject(), r.min()), hi = ScreenOf(img.gameObject(), r.max());
    return {static_cast<int>(std::lround(lo.x)), static_cast<int>(std::lround(lo.y)),
            static_cast<int>(std::lround(hi.x)), static_cast<int>(std::lround(hi.y))};
  }
  // What a pixel shows: a texel, the screen as it was before, or either
  // (a pixel whose centre lies on a fill's cut).
  struct Want {
    enum Kind { Shown, Background, Either } kind = Background;
    Color32 texel{};
  };
  static Want Shows(Color32 texel) { return {Want::Shown, texel}; }
  static Want Background() { return {}; }
  // Pixels of the image's box and of a ring of `ring` pixels round it that
  // differ from `want` (given a pixel's centre in the box's own units).
  int Wrong(const engine::PixelBox& box, const std::function<Want(float, float)>& want, int ring = 3) {
    const engine::PixelSurface& got = engine::RenderTargets::Screen();
    int wrong = 0;
    for (int y = box.y0 - ring; y < box.y1 + ring; ++y)
      for (int x = box.x0 - ring; x < box.x1 + ring; ++x) {
        const bool inside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
        Want w;
        if (inside) w = want(static_cast<float>(x - box.x0) + 0.5f, static_cast<float>(y - box.y0) + 0.5f);
        const Color32 g = got.GetPixel(x, y), was = before.GetPixel(x, y);
        if (w.kind != Want::Shown && Near(g, was, 1)) continue;
        if (w.kind != Want::Background && Near(g, w.texel, 1)) continue;
        if (++wrong <= 6)
          ADD_FAILURE() << "pixel (" << x - box.x0 << ", " << y - box.y0 << ") of the box: got " << Str(g)
                        << ", want " << (w.kind == Want::Background ? Str(was) : Str(w.texel))
                        << (w.kind == Want::Either ? " or " + Str(was) : std::string());
      }
    return wrong;
  }

  engine::PixelSurface before;
};

TEST_F(ImagePixels, ASlicedImageKeepsItsCornersAndStretchesItsEdgesAlongOneAxis) {
  // A 12 x 10 sprite, its border 3 left, 2 bottom, 4 right, 3 top: the
  // inside is 5 x 5 texels, stretched over 61 - 7 and 43 - 5 pixels.
  const int W = 61, H = 43;
  for (bool centre : {true, false}) {
    SCOPED_TRACE(centre ? "with its centre" : "without its centre");
    Image* img = Add({-200.0f, -100.0f}, {W, H}, Sprite(12, 10, {3, 2, 4, 3}), Image::Type::Sliced);
    img->fillCenter = centre;
    Step(2);
    const engine::PixelBox box = PixelsOf(*img);
    ASSERT_EQ(box.x1 - box.x0, W);
    ASSERT_EQ(box.y1 - box.y0, H);
    // One axis: the near border at one texel a pixel, the far border so
    // counted from the far end, the inside stretched over what is between.
    auto texel = [](float p, int size, int near, int far, int texels) {
      if (p < static_cast<float>(near)) return static_cast<int>(p);
      if (p > static_cast<float>(size - far)) return texels - static_cast<int>(static_cast<float>(size) - p) - 1;
      const int inside = texels - near - far;
      return near + static_cast<int>((p - static_cast<float>(near)) * static_cast<float>(inside) /
                                     static_cast<float>(size - near - far));
    };
    const int wrong = Wrong(box, [&](float x, float y) -> Want {
      const int tx = texel(x, W, 3, 4, 12), ty = texel(y, H, 2, 3, 10);
      const bool inner = tx >= 3 && tx < 8 && ty >= 2 && ty < 7;
      if (inner && !centre) return Background();
      return Shows(Texel(tx, ty));
    });
    EXPECT_EQ(wrong, 0);
    engine::Object::Destroy(img->gameObject());
    Step();
  }
}

TEST_F(ImagePixels, ABorderWiderThanTheRectShrinksToFitIt) {
  // Borders of 7 + 7 texels over a rect 10 wide: each side takes 5 pixels
  // (the 2 texels between them none).
  Image* img = Add({0.0f, 0.0f}, {10, 24}, Sprite(16, 16, {7, 4, 7, 4}), Image::Type::Sliced);
  Step(2);
  const engine::PixelBox box = PixelsOf(*img);
  const int wrong = Wrong(box, [](float x, float y) -> Want {
    const int tx = x < 5.0f ? static_cast<int>(x * 7.0f / 5.0f) : 9 + static_cast<int>((x - 5.0f) * 7.0f / 5.0f);
    const int ty = y < 4.0f ? static_cast<int>(y) : y > 20.0f ? 16 - static_cast<int>(24.0f - y) - 1
                                                              : 4 + static_cast<int>((y - 4.0f) * 8.0f / 16.0f);
    return Shows(Texel(tx, ty));
  });
  EXPECT_EQ(wrong, 0);
}

TEST_F(ImagePixels, ATiledImageRepeatsTheSpritesTexelsWithItsPeriod) {
  struct Case {
    const char* what;
    int w, h;                  // the sprite's texels
    engine::Vector4 border;    // left, bottom, right, top
    int rectW, rectH;
  } cases[] = {
      {"no border", 5, 4, {0, 0, 0, 0}, 23, 18},
      {"a border", 8, 7, {2, 1, 3, 2}, 31, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image* img = Add({100.0f, -150.0f}, {static_cast<float>(c.rectW), static_cast<float>(c.rectH)},
                     Sprite(c.w, c.h, c.border), Image::Type::Tiled);
    Step(2);
    const engine::PixelBox box = PixelsOf(*img);
    ASSERT_EQ(box.x1 - box.x0, c.rectW);
    // One axis: the near border as it is, the far border counted from the
    // far end, the inside repeating the inner texels from the near border on.
    auto texel = [](int p, int size, int near, int far, int texels) {
      if (p < near) return p;
      if (p >= size - far) return texels - (size - p);
      return near + (p - near) % (texels - near - far);
    };
    const int wrong = Wrong(box, [&](float x, float y) -> Want {
      const int bl = static_cast<int>(c.border.x), bb = static_cast<int>(c.border.y);
      const int br = static_cast<int>(c.border.z), bt = static_cast<int>(c.border.w);
      return Shows(
          Texel(texel(static_cast<int>(x), c.rectW, bl, br, c.w), texel(static_cast<int>(y), c.rectH, bb, bt, c.h)));
    });
    EXPECT_EQ(wrong, 0);
    engine::Object::Destroy(img->gameObject());
    Step();
  }
}

TEST_F(ImagePixels, AFilledImageLightsThePartItsMethodOriginAndAmountSay) {
  using M = Image::FillMethod;
  // The sweep as this test knows it: around `centre` (in the rect's units,
  // 0..1) from the direction `from` (degrees, counter-clockwise from the
  // right), turning clockwise or not, over `whole` degrees at most; the
  // linear fills by the part of the axis they keep.
  struct Case {
    const char* what;
    M method;
    int origin;
    bool clockwise;
    float amount;
    Vector2 centre;
    float from, whole;
  } cases[] = {
      {"radial 360 from the top, clockwise, a quarter", M::Radial360, 2, true, 0.25f, {0.5f, 0.5f}, 90, 360},
      {"radial 360 from the bottom, counter-clockwise", M::Radial360, 0, false, 0.6f, {0.5f, 0.5f}, 270, 360},
      {"radial 360 from the left, clockwise", M::Radial360, 3, true, 0.8f, {0.5f, 0.5f}, 180, 360},
      {"radial 360 from the right, counter-clockwise", M::Radial360, 1, false, 0.3f, {0.5f, 0.5f}, 0, 360},
      {"radial 360, whole", M::Radial360, 2, true, 1.0f, {0.5f, 0.5f}, 90, 360},
      {"radial 180 on the bottom, clockwise, half", M::Radial180, 0, true, 0.5f, {0.5f, 0.0f}, 180, 180},
      {"radial 180 on the right, counter-clockwise", M::Radial180, 3, false, 0.3f, {1.0f, 0.5f}, 90, 180},
      {"radial 180 on the top, clockwise", M::Radial180, 2, true, 0.7f, {0.5f, 1.0f}, 0, 180},
      {"radial 90 at the lower left, clockwise", M::Radial90, 0, true, 0.5f, {0.0f, 0.0f}, 90, 90},
      {"radial 90 at the upper right, counter-clockwise", M::Radial90, 2, false, 0.7f, {1.0f, 1.0f}, 180, 90},
      {"radial 90 at the upper left, clockwise", M::Radial90, 1, true, 0.35f, {0.0f, 1.0f}, 0, 90},
      {"horizontal from the left", M::Horizontal, 0, true, 0.3f, {}, 0, 0},
      {"horizontal from the right", M::Horizontal, 1, true, 0.3f, {}, 0, 0},
      {"vertical from the bottom", M::Vertical, 0, true, 0.6f, {}, 0, 0},
      {"vertical from the top", M::Vertical, 1, true, 0.25f, {}, 0, 0},
  };
  const int S = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image* img = Add({-300.0f, 50.0f}, {S, S}, Sprite(8, 8), Image::Type::Filled);
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->set_fillAmount(c.amount);
    Step(2);
    const engine::PixelBox box = PixelsOf(*img);
    ASSERT_EQ(box.x1 - box.x0, S);
    int lit = 0, ambiguous = 0;
    const int wrong = Wrong(box, [&](float x, float y) -> Want {
      const float u = x / S, v = y / S;
      const Color32 texel = Texel(static_cast<int>(u * 8.0f), static_cast<int>(v * 8.0f));
      bool on = false;
      float margin = 1.0f;  // pixels from the cut, in the rect's units
      if (c.method == M::Horizontal) {
        on = c.origin == 0 ? u < c.amount : u > 1.0f - c.amount;
        margin = std::abs(u - (c.origin == 0 ? c.amount : 1.0f - c.amount)) * S;
      } else if (c.method == M::Vertical) {
        on = c.origin == 0 ? v < c.amount : v > 1.0f - c.amount;
        margin = std::abs(v - (c.origin == 0 ? c.amount : 1.0f - c.amount)) * S;
      } else {
        const float dx = u - c.centre.x, dy = v - c.centre.y;
        const float angle = std::atan2(dy, dx) * 180.0f / 3.14159265f;
        float turned = c.clockwise ? c.from - angle : angle - c.from;
        turned = std::fmod(std::fmod(turned, 360.0f) + 360.0f, 360.0f);
        const float sweep = c.amount * c.whole;
        on = turned < sweep || c.amount >= 1.0f;
        // How far the pixel stands from the two rays, along the arc.
        const float r = std::hypot(dx, dy) * S;
        const float off = std::min({turned, 360.0f - turned, std::abs(turned - sweep)}) * 3.14159265f / 180.0f;
        margin = c.amount >= 1.0f ? 10.0f : r * std::sin(std::min(off, 1.5f));
        if (r < 1.0f) margin = 0.0f;
      }
      if (margin < 0.05f) {
        // On the cut itself: either is right.
        ++ambiguous;
        return Want{Want::Either, texel};
      }
      if (!on) return Background();
      ++lit;
      return Shows(texel);
    });
    EXPECT_EQ(wrong, 0);
    // A linear fill lights the amount's share of the rect, near enough.
    if (c.method == M::Horizontal || c.method == M::Vertical) {
      EXPECT_NEAR(lit, c.amount * S * S, S);
    }
    // Only a cut through pixel centres (the diagonal of a half of Radial90) leaves many open.
    EXPECT_LE(ambiguous, S + 2);
    EXPECT_GT(lit, 0);
    engine::Object::Destroy(img->gameObject());
    Step();
  }
}

TEST_F(ImagePixels, AFilledImageWithPreserveAspectFillsTheSpritesShapeInsideItsRect) {
  // A sprite twice as wide as high in a square rect, its pivot at the lower
  // left: the shape takes the lower half; a horizontal fill of half of it.
  Image* img = Add({0.0f, -200.0f}, {40, 40}, Sprite(8, 4), Image::Type::Filled);
  img->fillMethod = Image::FillMethod::Horizontal;
  img->preserveAspect = true;
  img->set_fillAmount(0.5f);
  Step(2);
  const int wrong = Wrong(PixelsOf(*img), [](float x, float y) -> Want {
    if (y > 20.0f || x > 20.0f) return Background();
    return Shows(Texel(static_cast<int>(x / 5.0f), static_cast<int>(y / 5.0f)));
  });
  EXPECT_EQ(wrong, 0);
}

TEST_F(ImagePixels, MeshesAreRebuiltOnlyWhenWhatTheyShowChanges) {
  Image* img = Add({0.0f, 0.0f}, {50, 50}, Sprite(4, 4, {1, 1, 1, 1}), Image::Type::Filled);
  img->fillMethod = Image::FillMethod::Radial360;
  img->set_fillAmount(0.4f);
  Step(3);
  const int built = img->meshBuilds();
  Step(5);
  EXPECT_EQ(img->meshBuilds(), built);
  // A field set directly shows in the next frame, rebuilt once.
  img->fillOrigin = 1;
  Step(3);
  EXPECT_EQ(img->meshBuilds(), built + 1);
  img->set_fillAmount(0.4f);
  Step();
  EXPECT_EQ(img->meshBuilds(), built + 1);
  img->set_fillAmount(0.9f);
  img->type = Image::Type::Tiled;
  Step(3);
  EXPECT_EQ(img->meshBuilds(), built + 2);
}

TEST(ImageTemplates, AnImagesTypeAndFillTravelUnderTheirOwnKeys) {
  engine::ResetWorld();
  auto tpl = engine::Template::Parse(R"({"name": "Bar", "rect": true, "components": [
      {"type": "Image", "imageType": 3, "fillMethod": 0, "fillOrigin": 1, "fillAmount": 0.25,
       "fillClockwise": false, "fillCenter": false}]})",
                                     "bar");
  ASSERT_TRUE(tpl);
  GameObject* go = engine::Object::Instantiate(*tpl);
  ASSERT_TRUE(go);
  auto* img = go->GetComponent<Image>();
  ASSERT_TRUE(img);
  EXPECT_EQ(img->type, Image::Type::Filled);
  EXPECT_EQ(img->fillMethod, Image::FillMethod::Horizontal);
  EXPECT_EQ(img->fillOrigin, 1);
  EXPECT_FLOAT_EQ(img->fillAmount(), 0.25f);
  EXPECT_FALSE(img->fillClockwise);
  EXPECT_FALSE(img->fillCenter);
  // A copy keeps them.
  GameObject* copy = engine::Object::Instantiate(go);
  auto* again = copy->GetComponent<Image>();
  EXPECT_EQ(again->type, Image::Type::Filled);
  EXPECT_FLOAT_EQ(again->fillAmount(), 0.25f);
  engine::ResetWorld();
}

}  // namespace
