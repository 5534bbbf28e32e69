// Texture2D.ReadPixels in the client's own frame (tests/ui/client_frame.h):
// a render texture that a camera cleared and a fill boxed, and the screen the
// client's frame drew, copied at an offset into RGBA32 and RGB24 textures.
// The copies are read against the targets by a formula (the clear's colour,
// the box's) and by the screen's own read-back, after the targets were drawn
// over: a copy is the target as it was at the call, made on the device with
// no read-back of the target.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/objects/gameobject.h"
#include "engine/render/camera.h"
#include "engine/render/texture2d.h"
#include "support/gpu.h"
#include "ui/client_frame.h"

namespace {

using engine::Color32;
using engine::RenderTargets;
using engine::Texture2D;
using engine::TextureFormat;

struct FormatCase {
  TextureFormat format;
  const char* name;
};
constexpr FormatCase kFormats[] = {{TextureFormat::RGBA32, "RGBA32"}, {TextureFormat::RGB24, "RGB24"}};

// A pixel as a texture of the format keeps it: RGB24 reads alpha 255.
Color32 Kept(Color32 c, TextureFormat f) { return f == TextureFormat::RGB24 ? Color32{c.r, c.g, c.b, 255} : c; }

std::string Str(Color32 c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

bool Inside(const engine::PixelBox& b, int x, int y) { return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1; }

class ReadPixelsOnClient : public ui_test::ClientFrame {};

// Two copies from a render texture into one texture, each at an offset and
// cut by the target's and the texture's edges, the second before anything
// read the first; the pixels the copies leave alone keep what was set.
TEST_F(ReadPixelsOnClient, ARenderTexturesPixelsGoToTheOffsetAsTheyWereAtTheCall) {
  ZQ_REQUIRE_GPU();
  constexpr int kW = 12, kH = 10;
  auto rt = std::make_shared<engine::RenderTexture>(kW, kH, 0);
  auto* cam = engine::GameObject::Create("ReadCamera")->AddComponent<engine::Camera>();
  cam->clearFlags = engine::CameraClearFlags::SolidColor;
  cam->cullingMask = 0;
  cam->set_targetTexture(rt);
  const engine::Color first{0.2f, 0.4f, 0.6f, 0.6f}, second{0.8f, 0.6f, 0.4f, 1.0f};
  const Color32 boxed{250, 10, 20, 200};
  const engine::PixelBox box{2, 3, 6, 7};
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    auto tex = std::make_shared<Texture2D>(8, 8, f.format, false, "ReadPixelsTarget");
    const Color32 set0{9, 8, 7, 6}, set1{1, 2, 3, 4};
    tex->SetPixel(0, 0, set0);
    tex->SetPixel(1, 3, set1);
    const int readBacks = RenderTargets::readBacks();
    const std::uint64_t version = tex->version();
    RenderTargets::SetActive(rt);

    // The clear and the box: from (1, 2) of the target (fractions dropped)
    // to (3, 1), cut at the texture's right edge (x 3..7) and its top (y 1..7).
    cam->backgroundColor = first;
    cam->Render();
    RenderTargets::Fill(rt, box, boxed);
    tex->ReadPixels({1.5f, 2.7f, 10.0f, 10.0f}, 3, 1);
    EXPECT_GT(tex->version(), version);
    EXPECT_FALSE(tex->pixelsHeld()) << "the copy's pixels were made in memory";
    const std::uint64_t afterFirst = tex->version();

    // Another clear: (0, 0) to (0, 4), 2 x 3 pixels, beside the first copy.
    cam->backgroundColor = second;
    cam->Render();
    tex->ReadPixels({0.0f, 0.0f, 2.0f, 3.0f}, 0, 4);
    EXPECT_GT(tex->version(), afterFirst);

    // Drawn over after the calls, in later frames too.
    RenderTargets::Fill(rt, {0, 0, kW, kH}, {0, 255, 0, 255});
    cam->backgroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
    cam->Render();
    Step(2);
    RenderTargets::SetActive(nullptr);
    EXPECT_EQ(RenderTargets::readBacks(), readBacks) << "the target was read back";

    const Color32 untouched = f.format == TextureFormat::RGB24 ? Color32{0, 0, 0, 255} : Color32{};
    int wrong = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        Color32 want = untouched;
        if (x == 0 && y == 0) want = Kept(set0, f.format);
        if (x == 1 && y == 3) want = Kept(set1, f.format);
        if (x >= 3 && y >= 1) {
          const int sx = x - 3 + 1, sy = y - 1 + 2;
          want = Kept(Inside(box, sx, sy) ? boxed : Color32::FromColor(first), f.format);
        }
        if (x < 2 && y >= 4 && y < 7) want = Kept(Color32::FromColor(second), f.format);
        const Color32 got = tex->GetPixel(x, y);
        if (got != want && ++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << Str(got) << ", want " << Str(want);
      }
    EXPECT_EQ(wrong, 0);
  }
  cam->set_targetTexture(nullptr);
}

// The screen as the client's frame drew it, with a box filled among its
// draws, copied at an offset: each pixel is the screen's own read-back of
// that moment (and the box's colour where the box lies), though the frames
// after it draw something else.
TEST_F(ReadPixelsOnClient, TheScreensPixelsGoToTheOffsetAsTheyWereAtTheCall) {
  ZQ_REQUIRE_GPU();
  Step();
  const Color32 filled{30, 200, 90, 255};
  const engine::PixelBox box{100, 50, 140, 70};
  constexpr int kW = 64, kH = 32, kDx = 5, kDy = 3;
  const int sx0 = 90, sy0 = 45;
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.name);
    RenderTargets::Fill(nullptr, box, filled);
    auto tex = std::make_shared<Texture2D>(kW, kH, f.format, false, "ReadPixelsScreen");
    const int readBacks = RenderTargets::readBacks();
    tex->ReadPixels({static_cast<float>(sx0), static_cast<float>(sy0), 100.0f, 100.0f}, kDx, kDy);
    EXPECT_EQ(RenderTargets::readBacks(), readBacks) << "the screen was read back";
    EXPECT_FALSE(tex->pixelsHeld());
    const engine::PixelSurface shown = RenderTargets::Screen();
    ASSERT_GT(shown.width(), sx0 + kW);
    ASSERT_GT(shown.height(), sy0 + kH);
    // Drawn over, and the frames after it.
    RenderTargets::Fill(nullptr, {0, 0, shown.width(), shown.height()}, {255, 0, 255, 255});
    Step(3);

    const Color32 untouched = f.format == TextureFormat::RGB24 ? Color32{0, 0, 0, 255} : Color32{};
    int wrong = 0, inBox = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        Color32 want = untouched;
        if (x >= kDx && y >= kDy) {
          const int sx = sx0 + x - kDx, sy = sy0 + y - kDy;
          want = Kept(shown.GetPixel(sx, sy), f.format);
          if (Inside(box, sx, sy)) {
            ++inBox;
            EXPECT_EQ(want, Kept(filled, f.format)) << "the screen's read-back at " << sx << "," << sy;
          }
        }
        const Color32 got = tex->GetPixel(x, y);
        if (got != want && ++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << Str(got) << ", want " << Str(want);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(inBox, (box.x1 - box.x0) * (box.y1 - box.y0)) << "the box lies in the copy";
  }
}

}  // namespace
