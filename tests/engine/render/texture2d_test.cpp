// Pixels: textures, pictures in memory (their fills and blends, the boxes of
// pixels a rectangle covers), the screen and render textures read back from
// the device (a camera's clear, fills, ReadPixels, one read-back a change),
// PNG encoding (decoded back with libpng; a read-back's in its own memory) and decoding, with its limit on a
// picture's pixels; the
// material descriptors of the built-in resources; the selectable's sprite
// record in templates and copies.
#include "engine/render/texture2d.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <filesystem>
#include <fstream>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/render/draw_queue.h"
#include "engine/render/gpu_device.h"
#include "engine/render/render_log.h"
#include "engine/render/material.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "engine/objects/template.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"
#include "support/temp_dir.h"

namespace {

using engine::Color32;
using engine::RenderTargets;
using engine::Texture2D;

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // top-down rows, as the file stores them
  Color32 At(int x, int yFromTop) const {
    const std::size_t i = (static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(width) + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

Decoded Decode(const std::vector<std::uint8_t>& bytes) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  Decoded d;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return d;
  img.format = PNG_FORMAT_RGBA;
  d.rgba.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, d.rgba.data(), 0, nullptr)) return d;
  d.width = static_cast<int>(img.width);
  d.height = static_cast<int>(img.height);
  return d;
}

class Pixels : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(8, 6);
  }
  void TearDown() override { engine::ResetWorld(); }
  engine::Camera* MakeCamera(engine::Color bg, engine::CameraClearFlags flags = engine::CameraClearFlags::SolidColor) {
    auto* cam = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
    cam->clearFlags = flags;
    cam->backgroundColor = bg;
    return cam;
  }
};

TEST_F(Pixels, PngKeepsSizeOrientationAndFormat) {
  for (auto format : {engine::TextureFormat::RGB24, engine::TextureFormat::RGBA32}) {
    Texture2D tex(3, 2, format, false);
    tex.SetPixel(0, 0, {255, 0, 0, 128});  // lower left
    tex.SetPixel(2, 1, {0, 0, 255, 64});   // upper right
    const Decoded d = Decode(tex.EncodeToPNG());
    ASSERT_EQ(d.width, 3);
    ASSERT_EQ(d.height, 2);
    const std::uint8_t alpha = format == engine::TextureFormat::RGB24 ? 255 : 128;
    EXPECT_EQ(d.At(0, 1), (Color32{255, 0, 0, alpha}));  // the bottom row is the file's last
    EXPECT_EQ(d.At(2, 0).b, 255);
    EXPECT_EQ(d.At(1, 0), (Color32{0, 0, 0, format == engine::TextureFormat::RGB24 ? std::uint8_t{255} : std::uint8_t{0}}));
  }
  EXPECT_TRUE(Texture2D(0, 4).EncodeToPNG().empty());
}

// A screen-sized picture, its pixels from a formula (flat boxes, gradients in
// both directions, noise): every row filter the encoder may pick and a
// stream past deflate's window. libpng reads the file back (CRCs and the
// zlib stream checked) with every pixel as it was, bottom-up rows and
// top-down alike.
TEST(PngEncoding, AScreenSizedPictureReadsBackWithEveryPixelEqual) {
  constexpr int kW = 1920, kH = 1080;
  for (const int channels : {3, 4}) {
    for (const bool bottomUp : {true, false}) {
      std::vector<std::uint8_t> px(static_cast<std::size_t>(kW) * kH * static_cast<std::size_t>(channels));
      std::uint32_t noise = 12345;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          noise = noise * 1664525u + 1013904223u;
          std::uint8_t* p = &px[(static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * channels];
          const bool box = (x / 200 + y / 150) % 3 == 0;
          p[0] = box ? 40 : static_cast<std::uint8_t>(x * 255 / kW);
          p[1] = box ? 200 : static_cast<std::uint8_t>(y * 255 / kH);
          p[2] = y > 900 ? static_cast<std::uint8_t>(noise >> 24) : static_cast<std::uint8_t>((x + y) & 255);
          if (channels == 4) p[3] = static_cast<std::uint8_t>(x < 100 ? 0 : 255 - (y & 127));
        }
      const std::vector<std::uint8_t> png = Texture2D::EncodePixelsToPNG(px.data(), kW, kH, channels, bottomUp);
      const Decoded d = Decode(png);
      ASSERT_EQ(d.width, kW) << channels << " channels";
      ASSERT_EQ(d.height, kH);
      std::size_t differing = 0;
      for (int y = 0; y < kH; ++y) {
        const int row = bottomUp ? kH - 1 - y : y;
        for (int x = 0; x < kW; ++x) {
          const std::uint8_t* p = &px[(static_cast<std::size_t>(row) * kW + static_cast<std::size_t>(x)) * channels];
          const Color32 want{p[0], p[1], p[2], channels == 4 ? p[3] : std::uint8_t{255}};
          differing += !(d.At(x, y) == want);
        }
      }
      EXPECT_EQ(differing, 0u) << channels << " channels, bottom-up " << bottomUp;
      // Smaller than the pixels: the rows were compressed.
      EXPECT_LT(png.size(), px.size() / 2);
    }
  }
}

// A read-back given up to its file (a capture's path: each row filtered
// and fed to one zlib stream as it comes, the stream handed on in data
// chunks as they fill, many of them for noise): libpng reads the RGB file
// back with every pixel as the surface had it, bottom row last, whatever
// the shape.
TEST(PngEncoding, AReadBackGivenUpToItsFileReadsBackWithEveryPixelEqual) {
  struct Case {
    int w, h;
    bool noise;
  } cases[] = {{1920, 1080, false}, {1920, 1080, true}, {1, 1, false}, {1, 7, true}, {7, 1, true}, {33, 17, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.noise ? " noise" : " boxes and gradients"));
    engine::PixelSurface surface;
    surface.Resize(c.w, c.h);
    std::uint32_t noise = 777;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const bool box = (x / 200 + y / 150) % 3 == 0;
        const Color32 px =
            c.noise ? Color32{static_cast<std::uint8_t>(noise >> 24), static_cast<std::uint8_t>(noise >> 16),
                              static_cast<std::uint8_t>(noise >> 8), static_cast<std::uint8_t>(noise)}
                    : Color32{box ? std::uint8_t{40} : static_cast<std::uint8_t>(x * 255 / c.w),
                              box ? std::uint8_t{200} : static_cast<std::uint8_t>(y * 255 / c.h),
                              static_cast<std::uint8_t>((x + y) & 255), static_cast<std::uint8_t>(x & 255)};
        surface.SetPixel(x, y, px);
      }
    const engine::PixelSurface want = surface;
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(Texture2D::WriteSurfaceToPNGAndDrop(std::move(surface), [&](const std::uint8_t* b, std::size_t n) {
      png.insert(png.end(), b, b + n);
      return true;
    }));
    ASSERT_GT(png.size(), 25u);
    EXPECT_EQ(png[25], 2) << "not an RGB picture";
    const Decoded d = Decode(png);
    ASSERT_EQ(d.width, c.w);
    ASSERT_EQ(d.height, c.h);
    std::size_t differing = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const Color32 p = want.GetPixel(x, c.h - 1 - y);
        differing += !(d.At(x, y) == Color32{p.r, p.g, p.b, 255});
      }
    EXPECT_EQ(differing, 0u);
  }
  // A sink that refuses (a write that failed) ends the encoding with false;
  // an empty surface encodes to nothing.
  engine::PixelSurface screen;
  screen.Resize(64, 32);
  int calls = 0;
  EXPECT_FALSE(Texture2D::WriteSurfaceToPNGAndDrop(std::move(screen), [&](const std::uint8_t*, std::size_t) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(Texture2D::WriteSurfaceToPNGAndDrop(engine::PixelSurface{}, [](const std::uint8_t*, std::size_t) {
    ADD_FAILURE() << "bytes for an empty surface";
    return true;
  }));
}

// The bytes of a PNG whose header gives the size and whose one data chunk
// is one row's worth of zeros: what a hostile picture of a few bytes says.
std::vector<std::uint8_t> PngOfHeader(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 3; i >= 0; --i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  };
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    be32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), body.begin(), body.end());
    be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, width);
  be32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  chunk("IHDR", ihdr);
  std::vector<std::uint8_t> row(1 + std::size_t{4} * std::min<std::uint32_t>(width, 4096), 0);
  uLongf packed = compressBound(static_cast<uLong>(row.size()));
  std::vector<std::uint8_t> idat(packed);
  compress(idat.data(), &packed, row.data(), static_cast<uLong>(row.size()));
  idat.resize(packed);
  chunk("IDAT", idat);
  chunk("IEND", {});
  return out;
}

// A picture of outside bytes decodes up to its limit of pixels, which the
// shipped pictures stay within: past it, or past 8192 a side, the header alone
// refuses it with its size, before a pixel is allocated (8192 x 8192 was taken
// once: a quarter of a gigabyte for a picture of a few hundred bytes).
TEST(PngDecoding, APictureDecodesWithinItsLimitOfPixelsAndIsRefusedPastIt) {
  struct Row {
    std::uint32_t width, height;
    bool real;               // a picture with every row (else its header and one row)
    std::size_t maxPixels;   // 0: the decoder's own limit
    const char* refusal;     // empty: it decodes
  };
  const Row rows[] = {
      {2048, 2048, true, 0, ""},
      {2049, 2048, false, 0, "it has 2049 x 2048 pixels, more than it may have (4194304, at most 8192 a side)"},
      {8192, 8192, false, 0, "it has 8192 x 8192 pixels"},
      {65535, 65535, false, 0, "it has 65535 x 65535 pixels"},
      {8193, 1, false, 0, "it has 8193 x 1 pixels"},
      {64, 64, true, 4096, ""},
      {65, 64, true, 4096, "it has 65 x 64 pixels, more than it may have (4096, at most 8192 a side)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
    std::vector<std::uint8_t> png;
    if (r.real) {
      Texture2D source(static_cast<int>(r.width), static_cast<int>(r.height));
      source.SetPixel(static_cast<int>(r.width) - 1, 0, {10, 20, 30, 255});
      png = source.EncodeToPNG();
    } else {
      png = PngOfHeader(r.width, r.height);
    }
    ASSERT_FALSE(png.empty());
    std::string error;
    const auto tex = r.maxPixels ? Texture2D::DecodePNG(png, "picture", &error, r.maxPixels)
                                 : Texture2D::DecodePNG(png, "picture", &error);
    if (r.refusal[0] == '\0') {
      ASSERT_NE(tex, nullptr) << error;
      EXPECT_EQ(tex->width(), static_cast<int>(r.width));
      EXPECT_EQ(tex->GetPixel(static_cast<int>(r.width) - 1, 0), (Color32{10, 20, 30, 255}));
    } else {
      EXPECT_EQ(tex, nullptr);
      EXPECT_NE(error.find(r.refusal), std::string::npos) << error;
    }
  }
  std::string error;
  EXPECT_EQ(Texture2D::DecodePNG({'n', 'o', 't'}, "picture", &error), nullptr);
  EXPECT_EQ(error.rfind("it is not a PNG picture", 0), 0u) << error;
  // Every picture the client ships decodes within the limit.
  int shipped = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(ZQ_SOURCE_DIR) + "/data")) {
    if (entry.path().extension() != ".png") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(Texture2D::DecodePNG(bytes, "shipped", &error), nullptr) << entry.path() << ": " << error;
    ++shipped;
  }
  EXPECT_GT(shipped, 0);
}

TEST_F(Pixels, CameraRenderClearsItsRectOfTheScreenOrItsTarget) {
  ZQ_REQUIRE_GPU();
  auto* cam = MakeCamera({1.0f, 0.5f, 0.0f, 1.0f});
  cam->rect = {0.5f, 0.0f, 0.5f, 0.5f};  // lower right quarter of 8 x 6: x 4..7, y 0..2
  engine::RenderCamera(*cam);
  const auto& screen = RenderTargets::Screen();
  EXPECT_EQ(screen.GetPixel(4, 0), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(screen.GetPixel(7, 2), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(screen.GetPixel(3, 0), Color32{});
  EXPECT_EQ(screen.GetPixel(4, 3), Color32{});

  auto rt = std::make_shared<engine::RenderTexture>(2, 2, 0);
  cam->rect = {0.0f, 0.0f, 1.0f, 1.0f};
  cam->set_targetTexture(rt);
  engine::RenderCamera(*cam);
  EXPECT_EQ(RenderTargets::Of(*rt).GetPixel(1, 1), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(RenderTargets::Screen().GetPixel(0, 0), Color32{});  // the screen was not touched

  // Clearing only depth draws nothing.
  auto* depthOnly = MakeCamera({0.0f, 0.0f, 1.0f, 1.0f}, engine::CameraClearFlags::Depth);
  engine::RenderCamera(*depthOnly);
  EXPECT_EQ(RenderTargets::Screen().GetPixel(5, 1), (Color32{255, 128, 0, 255}));
}

TEST_F(Pixels, ReadPixelsTakesTheActiveTargetAndSkipsWhatLiesOutside) {
  ZQ_REQUIRE_GPU();
  RenderTargets::Fill(nullptr, {0, 0, 8, 6}, {10, 20, 30, 255});
  RenderTargets::Fill(nullptr, {7, 5, 8, 6}, {1, 2, 3, 255});
  Texture2D fromScreen(4, 4, engine::TextureFormat::RGB24, false);
  fromScreen.ReadPixels({6.9f, 4.2f, 3.5f, 3.0f}, 0, 0);  // fractions dropped: x 6..8, y 4..6
  EXPECT_EQ(fromScreen.GetPixel(0, 0), (Color32{10, 20, 30, 255}));
  EXPECT_EQ(fromScreen.GetPixel(1, 1), (Color32{1, 2, 3, 255}));
  EXPECT_EQ(fromScreen.GetPixel(2, 0), (Color32{0, 0, 0, 255}));  // beyond the screen's edge: untouched
  EXPECT_EQ(fromScreen.GetPixel(0, 2), (Color32{0, 0, 0, 255}));

  auto rt = std::make_shared<engine::RenderTexture>(2, 2, 0);
  RenderTargets::Fill(rt, {0, 0, 2, 2}, {200, 100, 50, 255});
  RenderTargets::SetActive(rt);
  Texture2D fromTexture(3, 3, engine::TextureFormat::RGB24, false);
  fromTexture.ReadPixels({0.0f, 0.0f, 3.0f, 3.0f}, 1, 1);
  EXPECT_EQ(fromTexture.GetPixel(1, 1), (Color32{200, 100, 50, 255}));
  EXPECT_EQ(fromTexture.GetPixel(2, 2), (Color32{200, 100, 50, 255}));
  EXPECT_EQ(fromTexture.GetPixel(0, 0), (Color32{0, 0, 0, 255}));
  RenderTargets::SetActive(nullptr);
}

TEST_F(Pixels, FillsAndBlendsOfAPictureInMemoryTakeTheirOrder) {
  engine::PixelSurface screen;
  screen.Resize(8, 6);
  screen.Fill(0, 0, 8, 6, {200, 0, 0, 255});
  screen.FillOver({2, 1, 20, 3}, {0, 0, 255, 128});  // cut at the right edge
  screen.SetPixel(7, 2, {1, 2, 3, 4});
  screen.FillOver({7, 2, 8, 3}, {255, 255, 255, 0});  // nothing
  // (200 * 127 + 127) / 255 = 100; (255 * 128 + 127) / 255 = 128.
  EXPECT_EQ(screen.GetPixel(2, 1), (Color32{100, 0, 128, 255}));
  EXPECT_EQ(screen.GetPixel(1, 1), (Color32{200, 0, 0, 255}));
  EXPECT_EQ(screen.GetPixel(2, 3), (Color32{200, 0, 0, 255}));
  EXPECT_EQ(screen.GetPixel(7, 2), (Color32{1, 2, 3, 4}));
  // A blend over a transparent pixel keeps the source's alpha.
  screen.Fill(0, 0, 2, 2, Color32{});
  screen.FillOver({0, 0, 1, 1}, {255, 0, 0, 64});
  EXPECT_EQ(screen.GetPixel(0, 0), (Color32{64, 0, 0, 64}));
  // An opaque fill of everything replaces what came before it.
  screen.FillOver({0, 0, 8, 6}, {0, 255, 0, 77});
  screen.Fill(-1, -1, 10, 10, {5, 6, 7, 255});
  screen.FillOver({3, 3, 4, 4}, {255, 255, 255, 255});
  EXPECT_EQ(screen.GetPixel(0, 0), (Color32{5, 6, 7, 255}));
  EXPECT_EQ(screen.GetPixel(3, 3), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(screen.Row(3)[2], (Color32{5, 6, 7, 255}));
  EXPECT_EQ(screen.Row(6), nullptr);
}

TEST(PixelBoxes, APixelIsCoveredWhenItsCentreIsInside) {
  struct Case {
    float x0, y0, x1, y1;
    engine::PixelBox want;
  } cases[] = {
      {0.0f, 0.0f, 4.0f, 2.0f, {0, 0, 4, 2}},
      {0.5f, 1.49f, 3.5f, 2.51f, {0, 1, 3, 3}},  // a centre on the edge: in at the start, out at the end
      {0.6f, 0.0f, 1.4f, 1.0f, {1, 0, 1, 1}},    // no centre inside: empty
      {-3.2f, -1.0f, 0.2f, 0.0f, {-3, -1, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::PixelBox::Covering(c.x0, c.y0, c.x1, c.y1), c.want) << c.x0;
  EXPECT_TRUE(engine::PixelBox::Covering(0.6f, 0.0f, 1.4f, 1.0f).empty());
  EXPECT_TRUE(engine::PixelBox::Covering(std::nanf(""), 0.0f, 1.0f, 1.0f).empty());
  EXPECT_EQ((engine::PixelBox{0, 0, 4, 4}.Intersect({2, -1, 9, 3})), (engine::PixelBox{2, 0, 4, 3}));
}

TEST_F(Pixels, ARenderTexturesPixelsGoWithIt) {
  ZQ_REQUIRE_GPU();
  auto rt = std::make_shared<engine::RenderTexture>(2, 2, 0);
  RenderTargets::Fill(rt, {0, 0, 1, 1}, {9, 9, 9, 9});
  rt.reset();  // destroyed
  auto again = std::make_shared<engine::RenderTexture>(2, 2, 0);
  EXPECT_EQ(RenderTargets::Of(*again).GetPixel(0, 0), Color32{});
  RenderTargets::Fill(again, {1, 1, 2, 2}, {5, 5, 5, 5});
  EXPECT_EQ(RenderTargets::Of(*again).GetPixel(1, 1), (Color32{5, 5, 5, 5}));
  RenderTargets::Release(*again);
  EXPECT_FALSE(again->IsCreated());
  EXPECT_EQ(RenderTargets::Of(*again).GetPixel(1, 1), Color32{});
}

// A render texture a side of which is larger than the device draws into:
// Create says so, with one error line naming it; a camera drawing into it
// in the frame draws nothing there and asks the device and the memory for
// nothing (a read of one 2^20 pixels a side asked for 4 TiB, a draw into
// one 2^30 a side wrote past the driver's stack), its read gives no pixels
// with the reason, and the screen's camera drawn in the same frame is drawn
// as ever.
TEST_F(Pixels, ARenderTextureLargerThanTheDeviceDrawsIntoIsRefusedAndNothingIsDrawnIntoIt) {
  ZQ_REQUIRE_GPU();
  const int most = engine::gpu::MaxTargetSide();
  ASSERT_GE(most, 2048);  // the least a device of ours takes
  MakeCamera({0.0f, 1.0f, 0.0f, 1.0f});
  engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(RenderTargets::Screen().GetPixel(3, 3), (Color32{0, 255, 0, 255}));  // the screen is on the device
  struct Row {
    int width, height;
  };
  for (const Row& row : {Row{most + 1, 4}, Row{4, most + 1}, Row{20000, 20000}, Row{1 << 20, 1 << 20},
                         Row{1 << 30, 1 << 30}}) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    auto rt = std::make_shared<engine::RenderTexture>(row.width, row.height, 16, engine::RenderTextureFormat::ARGB32,
                                                      "Huge");
    const engine::gpu::DeviceMemory before = engine::gpu::Memory();
    engine::LogCapture log;
    EXPECT_FALSE(rt->Create());
    EXPECT_FALSE(rt->IsCreated());
    auto* cam = MakeCamera({1.0f, 0.0f, 0.0f, 1.0f});
    cam->depth = -1.0f;
    cam->set_targetTexture(rt);
    engine::Engine::Get().Step(1.0f / 60.0f);
    EXPECT_EQ(RenderTargets::Of(*rt).width(), 0);
    EXPECT_NE(RenderTargets::failure().find("'Huge'"), std::string::npos) << RenderTargets::failure();
    EXPECT_EQ(RenderTargets::Screen().GetPixel(3, 3), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(engine::gpu::Memory().targets, before.targets);
    EXPECT_EQ(engine::gpu::Memory().depth, before.depth);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "the framebuffer of 'Huge' (" + std::to_string(row.width) +
                                                         "x" + std::to_string(row.height) +
                                                         ") is incomplete: the device draws into at most " +
                                                         std::to_string(most) + " pixels a side"));
    engine::Object::DestroyImmediate(cam->gameObject());
  }
}

TEST_F(Pixels, PixelsComeBackOncePerChangeAndNotAtAllWhenNobodyReads) {
  ZQ_REQUIRE_GPU();
  auto* cam = MakeCamera({0.0f, 1.0f, 0.0f, 1.0f});
  for (int i = 0; i < 5; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(RenderTargets::readBacks(), 0);
  // A capture reads once; reading again without a new frame reads nothing.
  EXPECT_EQ(RenderTargets::Screen().GetPixel(1, 1), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(RenderTargets::Screen().GetPixel(7, 5), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(RenderTargets::readBacks(), 1);
  // The frames in between are dropped unseen: only the last one's draw runs.
  cam->backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_LE(engine::gpu::Queue::pending(), 3u);
  EXPECT_EQ(RenderTargets::Screen().GetPixel(1, 1), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(RenderTargets::readBacks(), 2);
}

// A read that does not wait: started at the end of a frame, it gives that
// frame's pixels once the device has them, whatever later frames draw, and
// counts as one read-back; without a device it ends at once and says why.
TEST_F(Pixels, AReadThatDoesNotWaitGivesItsFramesPixelsLater) {
  ZQ_REQUIRE_GPU();
  auto* cam = MakeCamera({0.0f, 1.0f, 0.0f, 1.0f});
  engine::Engine::Get().Step(1.0f / 60.0f);
  std::unique_ptr<engine::ScreenRead> read = RenderTargets::ReadScreenLater();
  ASSERT_NE(read, nullptr);
  cam->backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!read->Poll() && std::chrono::steady_clock::now() < give_up) engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_TRUE(read->done());
  EXPECT_EQ(read->failure(), "");
  ASSERT_EQ(read->pixels().width(), 8);
  ASSERT_EQ(read->pixels().height(), 6);
  EXPECT_EQ(read->pixels().GetPixel(0, 0), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(read->pixels().GetPixel(7, 5), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(RenderTargets::readBacks(), 1);
  EXPECT_TRUE(read->Poll());  // done stays done
  // A frame after it is the screen's now.
  engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(RenderTargets::Screen().GetPixel(1, 1), (Color32{0, 0, 255, 255}));

  // A read still waiting when later drawing runs (a capture's read of the
  // next frame) keeps its own frame's pixels.
  std::unique_ptr<engine::ScreenRead> before = RenderTargets::ReadScreenLater();
  cam->backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
  engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(RenderTargets::Screen().GetPixel(1, 1), (Color32{255, 0, 0, 255}));
  while (!before->Poll() && std::chrono::steady_clock::now() < give_up) engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(before->pixels().GetPixel(1, 1), (Color32{0, 0, 255, 255}));

  engine::GpuContext::SimulateFailureForTests(true);
  engine::Engine::Get().Step(1.0f / 60.0f);
  std::unique_ptr<engine::ScreenRead> failed = RenderTargets::ReadScreenLater();
  EXPECT_TRUE(failed->done());
  EXPECT_EQ(failed->pixels().width(), 0);
  EXPECT_NE(failed->failure().find("EGL"), std::string::npos) << failed->failure();
  engine::GpuContext::SimulateFailureForTests(false);
}

TEST_F(Pixels, FramesNobodyReadsLeaveNoDrawingWaiting) {
  // Two cameras, each clearing half of a texture, and the screen's.
  auto rt = std::make_shared<engine::RenderTexture>(16, 8, 24);
  for (float x : {0.0f, 0.5f}) {
    auto* half = MakeCamera({x, 1.0f, 0.0f, 1.0f});
    half->set_targetTexture(rt);
    half->rect = {x, 0.0f, 0.5f, 1.0f};
  }
  MakeCamera({0.0f, 0.0f, 1.0f, 1.0f})->rect = {0.0f, 0.0f, 0.5f, 1.0f};
  for (int i = 0; i < 50; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  // Each frame's draws make the last frame's unseen: one frame's wait.
  EXPECT_LE(engine::gpu::Queue::pending(), 5u);
  EXPECT_EQ(RenderTargets::readBacks(), 0);
}

TEST_F(Pixels, WithoutAContextOnlyPixelReadsFailAndSayWhy) {
  engine::GpuContext::SimulateFailureForTests(true);
  MakeCamera({0.0f, 1.0f, 0.0f, 1.0f});
  engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(engine::RenderLog::draws().size(), 1u);  // the frame goes on
  EXPECT_EQ(RenderTargets::Screen().width(), 0);
  EXPECT_NE(RenderTargets::failure().find("EGL"), std::string::npos) << RenderTargets::failure();
  engine::LogCapture log;
  Texture2D tex(2, 2, engine::TextureFormat::RGB24, false);
  tex.ReadPixels({0.0f, 0.0f, 2.0f, 2.0f}, 0, 0);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "EGL"));
  engine::GpuContext::SimulateFailureForTests(false);
}

TEST(MaterialResources, DescriptorsLoadAndBrokenOnesAreErrors) {
  test_support::TempDir dir("zq_mat_");
  engine::Application::SetDataPath(dir.str());
  engine::Resources::ClearCache();
  dir.Write("Resources/Material/Gray.mat.json",
            R"({"shader":"UI/Gray","renderQueue":3000,"floats":{"_Amount":0.5},)"
            R"("colors":{"_Color":[0.5,0.5,0.5,1]},"textures":{"_MainTex":"white"},"keywords":["GRAY_ON"]})");
  dir.Write("Resources/Material/Broken.mat.json", R"({"colors":{"_Color":[1,2]}})");
  auto m = engine::Resources::Load<engine::Material>("Material/Gray");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name(), "Gray");
  EXPECT_EQ(m->shaderName(), "UI/Gray");
  EXPECT_EQ(m->renderQueue(), 3000);
  EXPECT_FLOAT_EQ(m->GetFloat("_Amount"), 0.5f);
  EXPECT_FLOAT_EQ(m->color().r, 0.5f);
  EXPECT_EQ(m->mainTexture(), "white");
  EXPECT_TRUE(m->IsKeywordEnabled("GRAY_ON"));
  EXPECT_EQ(engine::Resources::Load<engine::Material>("Material/Gray"), m);  // cached
  engine::LogCapture log;
  EXPECT_FALSE(engine::Resources::Load<engine::Material>("Material/Broken"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "bad material descriptor"));
  EXPECT_FALSE(engine::Resources::Load<engine::Material>("Material/Missing"));
  engine::Resources::ClearCache();
  engine::Application::ResetForTests();
}

TEST(MaterialResources, TheShippedGreyMaterialLoads) {
  engine::Application::SetDataPath(std::string(ZQ_SOURCE_DIR) + "/data");
  engine::Resources::ClearCache();
  auto m = engine::Resources::Load<engine::Material>("Material/DefaultGray");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name(), "DefaultGray");
  engine::Resources::ClearCache();
  engine::Application::ResetForTests();
}

TEST(SelectableSprites, TemplatesNameThemAndCopiesKeepTheSameSprites) {
  engine::Engine::Reset();
  engine::RegisterUiComponents();
  auto tpl = engine::Template::Parse(R"({"name":"Btn","rect":true,"components":[{"type":"Button","transition":2,)"
                                     R"("spriteState":{"pressedSprite":"btn_down","disabledSprite":"btn_off"}}]})");
  ASSERT_TRUE(tpl);
  auto* go = engine::Object::Instantiate(*tpl);
  auto* b = go->GetComponent<engine::Button>();
  ASSERT_TRUE(b);
  auto st = b->spriteState();
  EXPECT_FALSE(st.highlightedSprite);
  ASSERT_TRUE(st.pressedSprite);
  EXPECT_EQ(st.pressedSprite->name(), "btn_down");
  ASSERT_TRUE(st.disabledSprite);
  EXPECT_EQ(st.disabledSprite->name(), "btn_off");

  st.highlightedSprite = std::make_shared<engine::Sprite>("btn_hi");
  b->set_spriteState(st);
  auto* copy = engine::Object::Instantiate(go)->GetComponent<engine::Button>();
  EXPECT_EQ(copy->spriteState().highlightedSprite, st.highlightedSprite);
  EXPECT_EQ(copy->spriteState().disabledSprite, st.disabledSprite);
  std::string described;
  const engine::Template described_tpl = engine::Template::FromObject(go);
  for (const auto& c : described_tpl.tree().at("components"))
    if (c.value("type", "") == "Button") described = c.at("spriteState").value("highlightedSprite", "");
  EXPECT_EQ(described, "btn_hi");
  engine::Engine::Reset();
}

}  // namespace
