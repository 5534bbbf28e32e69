// Masks as the client's frame draws them: under the real UI root (its camera
// canvas and UI camera, the black safe camera behind), a Mask clips what it
// holds to its graphic's shape, not to its rect's box: a square turned 45
// degrees clips its child to the diamond it shows, and a sprite of a disc
// (transparent outside it) clips its child to the disc. Each picture is
// checked against the shape the test computes, at points just inside and
// just outside its edges, where the box around the shape would still show
// the child. Masks nest (a mask inside a mask shows its child where both
// shapes meet), and a mask drawn after another works where the first one
// stood.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/gpu_context.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"
#include "support/ui_pixels.h"
#include "ui/root/ui_manager.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

using test_support::kBlack;
using test_support::Near;
using test_support::Str;
constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr float kPi = 3.14159265f;

class MaskPixels : public test_support::UiPixels {
 protected:
  void SetUp() override {
    // Pixel tests fail where the device cannot start (they have nothing to
    // read), unless ZQ_NO_GPU=1 says the machine has no GPU stack.
    ZQ_REQUIRE_GPU();
    UiPixels::SetUp();
  }
  // A disc of radius `radius` texels in a square texture of `size` texels,
  // opaque white inside and transparent outside, sampled at the nearest texel.
  static std::shared_ptr<engine::Sprite> Disc(int size, float radius) {
    auto tex = std::make_shared<engine::Texture2D>(size, size, engine::TextureFormat::RGBA32, false, "MaskDisc");
    tex->filterMode = engine::FilterMode::Point;
    const float c = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
        tex->SetPixel(x, y, dx * dx + dy * dy < radius * radius ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 0});
      }
    tex->Apply();
    auto sprite = std::make_shared<engine::Sprite>("MaskDisc");
    sprite->texture = "MaskDisc";
    sprite->textureAsset = tex;
    sprite->rect = {0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size)};
    return sprite;
  }
};

TEST_F(MaskPixels, ASquareTurnedFortyFiveDegreesClipsItsChildToTheDiamondItShows) {
  // A square of side 80 turned 45 degrees, its graphic hidden, holding a
  // child that reaches far past it.
  struct Case {
    bool showMaskGraphic;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.showMaskGraphic ? "graphic shown" : "graphic hidden");
    GameObject* mask = Add(root, "Diamond", {0.0f, 0.0f}, {80.0f, 80.0f});
    mask->transform()->SetLocalRotation(engine::Euler({0.0f, 0.0f, 45.0f}));
    mask->AddComponent<engine::Image>()->color = {0.0f, 0.0f, 1.0f, 1.0f};
    mask->AddComponent<engine::Mask>()->showMaskGraphic = c.showMaskGraphic;
    AddImage(mask, "Child", {30.0f, 0.0f}, {300.0f, 300.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    Step(2);
    // In the mask's own space its shape is |x|, |y| < 40; on the screen that
    // is the diamond. Points 2 units inside and outside each edge, along it.
    for (float t = -30.0f; t <= 30.0f; t += 15.0f) {
      for (const Vector2 edge : {Vector2(1, 0), Vector2(-1, 0), Vector2(0, 1), Vector2(0, -1)}) {
        const Vector2 along(-edge.y, edge.x);
        const Vector2 in = edge * 38.0f + along * t, out = edge * 42.0f + along * t;
        EXPECT_TRUE(Near(At(mask, in), kRed)) << "inside at " << in.x << "," << in.y << ": " << Str(At(mask, in));
        EXPECT_TRUE(Near(At(mask, out), kBlack)) << "outside at " << out.x << "," << out.y << ": " << Str(At(mask, out));
      }
    }
    // Outside the diamond, well inside the screen box around it.
    for (const Vector2 p : {Vector2(41, 30), Vector2(-30, 41), Vector2(46, -20), Vector2(-41, -30)})
      EXPECT_TRUE(Near(At(mask, p), kBlack)) << p.x << "," << p.y << ": " << Str(At(mask, p));
    engine::Object::Destroy(mask);
    Step();
  }
}

TEST_F(MaskPixels, ADiscSpriteClipsItsChildToTheDiscWhereTheSpriteIsOpaque) {
  // A 128 x 128 mask showing a 64-texel texture: two pixels a texel, the
  // disc's radius 28 texels, 56 pixels.
  GameObject* mask = Add(root, "DiscMask", {-150.0f, 0.0f}, {128.0f, 128.0f});
  auto* image = mask->AddComponent<engine::Image>();
  image->set_sprite(Disc(64, 28.0f));
  image->color = {0.2f, 0.2f, 0.2f, 1.0f};
  mask->AddComponent<engine::Mask>();
  GameObject* child = Add(mask, "Child", {0.0f, 0.0f}, {200.0f, 200.0f});
  child->AddComponent<engine::Image>()->color = {0.0f, 0.0f, 1.0f, 1.0f};
  // A mask inside the disc: an upright bar across its right edge, whose
  // child shows only where the bar and the disc meet.
  GameObject* bar = AddImage(mask, "Bar", {45.0f, 0.0f}, {40.0f, 200.0f}, {0.5f, 0.5f, 0.5f, 1.0f})->gameObject();
  bar->AddComponent<engine::Mask>();
  AddImage(bar, "BarChild", {0.0f, 0.0f}, {300.0f, 300.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
  // A mask drawn after the disc's, a square of side 60 turned 45 degrees
  // over the disc's left part: its child shows in all of its diamond, over
  // the disc too, and nowhere else.
  GameObject* later = AddImage(root, "Later", {-200.0f, 0.0f}, {60.0f, 60.0f}, {0.1f, 0.1f, 0.1f, 1.0f})->gameObject();
  later->transform()->SetLocalRotation(engine::Euler({0.0f, 0.0f, 45.0f}));
  later->AddComponent<engine::Mask>();
  AddImage(later, "LaterChild", {0.0f, 0.0f}, {100.0f, 100.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
  Step(2);

  // In the disc's own space: the bar covers x in 25..65, the later mask
  // the diamond |x + 50| + |y| < 42.4.
  auto clear = [](Vector2 p) {
    const bool inBar = p.x > 23.0f && p.x < 67.0f;
    const bool inLater = std::abs(p.x + 50.0f) + std::abs(p.y) < 45.0f;
    return !inBar && !inLater;
  };
  // Around the centre, 4 pixels inside and outside the disc's edge.
  const float r = 56.0f;
  int probed = 0;
  for (int k = 0; k < 24; ++k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / 24.0f;
    const Vector2 dir(std::cos(a), std::sin(a));
    const Vector2 in = dir * (r - 4.0f), out = dir * (r + 4.0f);
    if (!clear(in) || !clear(out)) continue;
    ++probed;
    EXPECT_TRUE(Near(At(mask, in), kBlue)) << "inside at " << in.x << "," << in.y << ": " << Str(At(mask, in));
    EXPECT_TRUE(Near(At(mask, out), kBlack)) << "outside at " << out.x << "," << out.y << ": " << Str(At(mask, out));
  }
  EXPECT_GE(probed, 8);
  // The rect's corners, outside the disc: the screen behind.
  for (const Vector2 p : {Vector2(-60, 60), Vector2(-60, -60), Vector2(60, 60), Vector2(60, -60)})
    EXPECT_TRUE(Near(At(mask, p), kBlack)) << p.x << "," << p.y << ": " << Str(At(mask, p));
  // The bar's child: where the bar meets the disc, green; in the bar past
  // the disc, the screen behind; in the disc past the bar, the disc's child.
  for (const Vector2 p : {Vector2(45, 0), Vector2(30, 30), Vector2(40, -20)})
    EXPECT_TRUE(Near(At(mask, p), kGreen)) << p.x << "," << p.y << ": " << Str(At(mask, p));
  for (const Vector2 p : {Vector2(45, 50), Vector2(30, -60), Vector2(45, 80)})
    EXPECT_TRUE(Near(At(mask, p), kBlack)) << p.x << "," << p.y << ": " << Str(At(mask, p));
  for (const Vector2 p : {Vector2(10, 0), Vector2(0, 40)})
    EXPECT_TRUE(Near(At(mask, p), kBlue)) << p.x << "," << p.y << ": " << Str(At(mask, p));
  // The later mask's child, in all of its diamond (|x|, |y| < 30 in its
  // own space): over the disc and beside it.
  for (const Vector2 p : {Vector2(-25, 0), Vector2(25, 25), Vector2(-25, -25), Vector2(25, -25), Vector2(27, 5)})
    EXPECT_TRUE(Near(At(later, p), kRed)) << p.x << "," << p.y << ": " << Str(At(later, p));
  // Past its diamond: over the disc, the disc's child; beside it, the screen.
  for (const Vector2 p : {Vector2(32, 10), Vector2(32, -10)})
    EXPECT_TRUE(Near(At(later, p), kBlue)) << p.x << "," << p.y << ": " << Str(At(later, p));
  EXPECT_TRUE(Near(At(later, {-35.0f, 0.0f}), kBlack));
}

}  // namespace
