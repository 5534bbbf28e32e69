// Pictures whose pixels the client keeps only once, as the client's frame
// draws them (tests/ui/client_frame.h): a texture's draw shares the
// texture's own pixels until the device has them, so a change made after
// the draw was recorded, before anything ran it, must not reach that draw
// (the frame shows the pixels as they were), must show in the next frame,
// and leaves the texture's own pixels readable; a picture no longer drawn
// leaves the device; a picture kept on the
// device alone (a captured screen, a decoded picture) reads its pixels back
// from there; and a capture's PNG, written
// straight from the screen's read-back (or its strips of rows), is the screen
// pixel for pixel, and one that cannot be written leaves nothing and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "client/screen_capture.h"
#include "engine/render/draw_queue.h"
#include "engine/render/texture2d.h"
#include "engine/resources/picture_decoder.h"
#include "engine/ui/ui.h"
#include "support/file_size_limit.h"
#include "support/gpu.h"
#include "support/png_file.h"
#include "support/replaced_new.h"
#include "ui/client_frame.h"

namespace {

// The largest allocation made on this thread while watched.
thread_local bool t_watching = false;
thread_local std::size_t t_largest = 0;

}  // namespace

// Every allocation made on this thread, for the tests that count a step's
// (tween_updates_on_client_test.cpp).
thread_local std::size_t t_allocationsMade = 0;
// The largest single allocation made on this thread since a test last set
// it to 0 (update_boot_test.cpp: what a file read takes of memory at once).
thread_local std::size_t t_largestAllocationMade = 0;

void* TestAllocate(std::size_t n) {
  ++t_allocationsMade;
  t_largestAllocationMade = std::max(t_largestAllocationMade, n);
  if (t_watching) t_largest = std::max(t_largest, n);
  return std::malloc(n ? n : 1);
}

namespace {

using engine::Color32;

bool Near(Color32 a, Color32 b) {
  return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

void FillTexture(engine::Texture2D& t, Color32 c) {
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) t.SetPixel(x, y, c);
  t.Apply();
}

// The pixels of a capture's file whose RGB is not the screen's, the first
// few of them reported.
long PixelsUnlikeTheScreen(const test_support::Png& png, const engine::PixelSurface& screen) {
  long wrong = 0;
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x) {
      const Color32 want = screen.GetPixel(x, y), got = png.At(x, y);
      if ((got.r != want.r || got.g != want.g || got.b != want.b) && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int{got.r} << "," << int{got.g} << "," << int{got.b}
                      << " in the file, " << int{want.r} << "," << int{want.g} << "," << int{want.b} << " on screen";
    }
  return wrong;
}

class TextureMemoryPixels : public ui_test::ClientFrame {
 protected:
  // A noise picture stretched over most of the screen: a capture of it
  // compresses to far more than one of the file's data chunks.
  static engine::GameObject* NoiseOverTheScreen() {
    auto tex = std::make_shared<engine::Texture2D>(512, 512, engine::TextureFormat::RGB24, false, "Noise");
    std::uint32_t seed = 4242;
    for (int y = 0; y < tex->height(); ++y)
      for (int x = 0; x < tex->width(); ++x) {
        seed = seed * 1664525u + 1013904223u;
        tex->SetPixel(x, y, Color32{static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
                                    static_cast<std::uint8_t>(seed >> 8), 255});
      }
    tex->Apply();
    engine::GameObject* go = UiObject("Noise", {0.0f, 0.0f}, {1600.0f, 900.0f});
    go->AddComponent<engine::RawImage>()->texture = tex;
    return go;
  }
};

TEST_F(TextureMemoryPixels, AChangeAfterADrawWasRecordedShowsInTheNextFrameOnly) {
  ZQ_REQUIRE_GPU();
  const Color32 red{230, 20, 10, 255}, green{15, 200, 40, 255}, blue{20, 30, 220, 255};
  for (const engine::TextureFormat format : {engine::TextureFormat::RGB24, engine::TextureFormat::RGBA32}) {
    SCOPED_TRACE(format == engine::TextureFormat::RGB24 ? "RGB24" : "RGBA32");
    auto tex = std::make_shared<engine::Texture2D>(8, 8, format, false, "SharedPixels");
    FillTexture(*tex, red);
    engine::GameObject* go = UiObject("Picture", {0.0f, 0.0f}, {300.0f, 300.0f});
    go->AddComponent<engine::RawImage>()->texture = tex;
    // The frame records the draw of the red pixels; nothing reads it yet.
    Step();
    const engine::Vector2 at = ScreenOf(go);
    const int sx = static_cast<int>(at.x), sy = static_cast<int>(at.y);
    FillTexture(*tex, green);
    EXPECT_TRUE(Near(engine::RenderTargets::Screen().GetPixel(sx, sy), red))
        << "the frame drew the texture's pixels as they are now, not as they were at its draw";
    Step();
    EXPECT_TRUE(Near(engine::RenderTargets::Screen().GetPixel(sx, sy), green));
    // Uploaded by now: the texture still reads and encodes its own pixels.
    EXPECT_EQ(tex->GetPixel(3, 4), green);
    const std::vector<std::uint8_t> png = tex->EncodeToPNG();
    std::string error;
    const auto decoded = engine::Texture2D::DecodePNGPixels(png.data(), png.size(), &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->rgba[0], green.r);
    EXPECT_EQ(decoded->rgba[1], green.g);
    EXPECT_EQ(decoded->rgba[2], green.b);
    // And a change after the upload is drawn too.
    FillTexture(*tex, blue);
    Step();
    EXPECT_TRUE(Near(engine::RenderTargets::Screen().GetPixel(sx, sy), blue));
    engine::Object::DestroyImmediate(go);
    Step();
  }
}

// A picture an overlay canvas drew in two frames in a row (one recorded
// while the other waited, so the canvas kept two geometries of it), then
// hidden and let go, leaves the device in the frames after it although
// nothing else on that canvas changes: no kept geometry holds on to it.
TEST_F(TextureMemoryPixels, APictureNoLongerDrawnLeavesTheDevice) {
  ZQ_REQUIRE_GPU();
  engine::GameObject* overlay = engine::GameObject::Create("OwnOverlay", true);
  overlay->AddComponent<engine::Canvas>();
  auto place = [overlay](const char* name, float x) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->transform()->SetParent(overlay->transform(), false);
    engine::RectTransform* rt = go->rectTransform();
    rt->SetAnchorMin({0.0f, 0.0f});
    rt->SetAnchorMax({0.0f, 0.0f});
    rt->SetPivot({0.0f, 0.0f});
    rt->SetAnchoredPosition({x, 10.0f});
    rt->SetSizeDelta({100.0f, 100.0f});
    return go;
  };
  // What stays drawn on the canvas.
  place("Stays", 200.0f)->AddComponent<engine::Image>()->color = {0.2f, 0.4f, 0.6f, 1.0f};
  auto tex = std::make_shared<engine::Texture2D>(64, 64, engine::TextureFormat::RGBA32, false, "LetGo");
  FillTexture(*tex, {230, 20, 10, 255});
  engine::GameObject* go = place("Picture", 10.0f);
  auto* raw = go->AddComponent<engine::RawImage>();
  raw->texture = tex;
  Step();
  raw->color = {0.9f, 0.9f, 0.9f, 1.0f};
  Step();
  ASSERT_GT(engine::RenderTargets::Screen().width(), 0);
  // What the draws took of it: its pixels on the device.
  const std::weak_ptr<engine::gpu::Surface> drawn = engine::gpu::Queue::SurfaceOf(tex.get());
  ASSERT_GT(drawn.lock()->texture, 0u) << "the picture never reached the device";
  go->SetActive(false);
  Step();
  raw->texture = nullptr;
  tex.reset();
  Step(3);
  ASSERT_GT(engine::RenderTargets::Screen().width(), 0);
  EXPECT_TRUE(drawn.expired()) << "the picture is still held, on the device, " << drawn.use_count() << " times";
  engine::Object::DestroyImmediate(overlay);
}

// A picture kept on the device (the masked switch's captured screen) lets
// its own copy go once drawn, and still reads, encodes, changes and draws
// as a texture that kept it: its pixels come back from the device.
TEST_F(TextureMemoryPixels, APictureKeptOnTheDeviceStillReadsChangesAndDraws) {
  ZQ_REQUIRE_GPU();
  const Color32 red{230, 20, 10, 255}, blue{20, 30, 220, 255};
  for (const engine::TextureFormat format : {engine::TextureFormat::RGB24, engine::TextureFormat::RGBA32}) {
    SCOPED_TRACE(format == engine::TextureFormat::RGB24 ? "RGB24" : "RGBA32");
    // A gradient no two pixels of which are alike, and a see-through corner.
    auto tex = std::make_shared<engine::Texture2D>(64, 32, format, false, "KeptOnDevice");
    auto want = [&](int x, int y) {
      return Color32{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 8),
                     static_cast<std::uint8_t>(255 - x * 2),
                     static_cast<std::uint8_t>(format == engine::TextureFormat::RGBA32 && x < 4 && y < 4 ? 128 : 255)};
    };
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) tex->SetPixel(x, y, want(x, y));
    tex->Apply();
    tex->KeepPixelsOnDevice();
    engine::GameObject* go = UiObject("Picture", {0.0f, 0.0f}, {300.0f, 300.0f});
    go->AddComponent<engine::RawImage>()->texture = tex;
    Step();
    EXPECT_FALSE(tex->pixelsHeld()) << "the draw took the pixels, the texture kept its copy";
    // The screen is read: the drawing runs and the device has the pixels.
    const engine::Vector2 at = ScreenOf(go);
    const Color32 centre = engine::RenderTargets::Screen().GetPixel(static_cast<int>(at.x), static_cast<int>(at.y));
    EXPECT_FALSE(Near(centre, Color32{0, 0, 0, 255}));
    EXPECT_FALSE(tex->pixelsHeld());
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x)
        if (tex->GetPixel(x, y) != want(x, y) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " did not come back as it was drawn";
    EXPECT_EQ(wrong, 0);
    std::vector<engine::Color32> all;
    tex->GetPixels32(all);
    ASSERT_EQ(all.size(), 64u * 32u);
    EXPECT_EQ(all[5 * 64 + 7], want(7, 5));
    // Changed after its copy went: the change and the rest both show.
    FillTexture(*tex, blue);
    tex->SetPixel(0, 0, red);
    Step();
    EXPECT_TRUE(Near(engine::RenderTargets::Screen().GetPixel(static_cast<int>(at.x), static_cast<int>(at.y)), blue));
    EXPECT_FALSE(tex->pixelsHeld());
    EXPECT_EQ(tex->GetPixel(0, 0), red);
    EXPECT_EQ(tex->GetPixel(40, 20), blue);
    engine::Object::DestroyImmediate(go);
    Step();
  }
}

// A picture decoded from a PNG (a bundle's and a download's, and one
// decoded off the frame, as the login's background is) is held on the device
// alone once drawn, and still reads, changes and draws as a texture that kept
// its pixels: every pixel comes back as the file gave it.
TEST_F(TextureMemoryPixels, ADecodedPictureIsHeldOnTheDeviceAloneAndStillReads) {
  ZQ_REQUIRE_GPU();
  const int w = 48, h = 40;
  // A gradient no two pixels of which are alike, with a see-through band.
  auto want = [](int x, int y) {
    return Color32{static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 6),
                   static_cast<std::uint8_t>(250 - x * 3), static_cast<std::uint8_t>(y < 6 ? 40 + x : 255)};
  };
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Color32 c = want(x, y);
      rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    }
  const std::vector<std::uint8_t> png = engine::Texture2D::EncodePixelsToPNG(rgba.data(), w, h, 4, true);
  ASSERT_FALSE(png.empty());
  const std::filesystem::path file = std::filesystem::path(dir.str("gradient.png"));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::streamsize>(png.size()));
  struct Case {
    const char* how;
    std::function<std::shared_ptr<engine::Texture2D>()> make;
  };
  const Case cases[] = {
      {"decoded on the frame", [&] { return engine::Texture2D::DecodePNG(png, "DecodedHere"); }},
      {"decoded off the frame",
       [&] {
         std::shared_ptr<engine::Texture2D> got;
         bool done = false;
         engine::PictureDecoder::DecodeFile(file, "DecodedAside", [&](engine::PictureDecoder::Result& r) {
           got = r.texture;
           done = true;
         });
         const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
         while (!done && std::chrono::steady_clock::now() < until) Step();
         return got;
       }},
  };
  const Color32 blue{20, 30, 220, 255}, red{230, 20, 10, 255};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::shared_ptr<engine::Texture2D> tex = c.make();
    ASSERT_TRUE(tex);
    ASSERT_EQ(tex->width(), w);
    EXPECT_EQ(tex->GetPixel(7, 9), want(7, 9)) << "the picture read wrong before its draw";
    engine::GameObject* go = UiObject("Picture", {0.0f, 0.0f}, {300.0f, 300.0f});
    go->AddComponent<engine::RawImage>()->texture = tex;
    Step();
    EXPECT_FALSE(tex->pixelsHeld()) << "the device has the picture, and the texture kept its copy";
    const engine::Vector2 at = ScreenOf(go);
    const int sx = static_cast<int>(at.x), sy = static_cast<int>(at.y);
    // The picture's centre as drawn (filtered between neighbours a few steps apart).
    const Color32 centre = engine::RenderTargets::Screen().GetPixel(sx, sy), mid = want(w / 2, h / 2);
    EXPECT_TRUE(std::abs(centre.r - mid.r) <= 6 && std::abs(centre.g - mid.g) <= 6 && std::abs(centre.b - mid.b) <= 6)
        << int{centre.r} << "," << int{centre.g} << "," << int{centre.b};
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (!(tex->GetPixel(x, y) == want(x, y)) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " did not come back as the file gave it";
    EXPECT_EQ(wrong, 0);
    // Changed after its copy went: the change and the rest both show.
    FillTexture(*tex, blue);
    tex->SetPixel(0, 0, red);
    Step();
    EXPECT_TRUE(Near(engine::RenderTargets::Screen().GetPixel(sx, sy), blue));
    EXPECT_FALSE(tex->pixelsHeld());
    EXPECT_EQ(tex->GetPixel(0, 0), red);
    EXPECT_EQ(tex->GetPixel(30, 20), blue);
    engine::Object::DestroyImmediate(go);
    Step();
  }
}

TEST_F(TextureMemoryPixels, ACapturesPngIsTheScreenPixelForPixel) {
  ZQ_REQUIRE_GPU();
  client::ScreenCapture::SetFolder(dir.str("captures"));
  std::filesystem::create_directories(dir.str("captures"));
  // Colours of their own over the login screen, with a see-through one.
  const engine::Color colours[] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.7f, 0.2f, 1.0f}, {0.1f, 0.2f, 0.9f, 0.5f}};
  float x = -300.0f;
  for (const engine::Color& c : colours) {
    UiObject("Block", {x, 0.0f}, {200.0f, 160.0f})->AddComponent<engine::Image>()->color = c;
    x += 300.0f;
  }
  Step(2);
  const engine::PixelSurface screen = engine::RenderTargets::Screen();
  ASSERT_GT(screen.width(), 0);
  ASSERT_TRUE(client::ScreenCapture::WriteNow("shot"));
  const std::filesystem::path file = std::filesystem::path(dir.str("captures")) / "shot.png";
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[25], 2) << "the capture is not an RGB picture";
  const test_support::Png png = test_support::ReadPng(file);
  ASSERT_EQ(png.width, screen.width());
  ASSERT_EQ(png.height, screen.height());
  EXPECT_EQ(PixelsUnlikeTheScreen(png, screen), 0);
  EXPECT_GE(png.Colours().size(), 4u) << "the screen shows too few colours to tell a picture";
  // The capture used up its read-back; the next read of the screen reads it
  // back again, unchanged.
  const engine::PixelSurface& again = engine::RenderTargets::Screen();
  ASSERT_EQ(again.width(), screen.width());
  ASSERT_EQ(again.height(), screen.height());
  for (int y = 0; y < screen.height(); y += 7)
    for (int x2 = 0; x2 < screen.width(); x2 += 5)
      if (!(again.GetPixel(x2, y) == screen.GetPixel(x2, y))) {
        ADD_FAILURE() << "pixel " << x2 << "," << y << " read again differs";
        y = screen.height();
        break;
      }
  client::ScreenCapture::ResetForTests();
}

// A render texture larger than the device can make (a doll's, given an
// over-large size by its script) fails where it is made and says so; a read
// of the screen that comes after it in the same run of drawing is not that
// failure's: the capture is written and the screen reads back whole.
TEST_F(TextureMemoryPixels, AReadAfterATargetTheDeviceCannotMakeStillReads) {
  ZQ_REQUIRE_GPU();
  client::ScreenCapture::SetFolder(dir.str("captures"));
  std::filesystem::create_directories(dir.str("captures"));
  UiObject("Block", {0.0f, 0.0f}, {200.0f, 160.0f})->AddComponent<engine::Image>()->color = {1.0f, 0.0f, 0.0f, 1.0f};
  Step(2);
  engine::GameObject* camObj = engine::GameObject::Create("OverLargeCamera", true);
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->SetEnabled(false);
  const char* const reads[] = {"a capture", "a read of the screen"};
  for (const char* read : reads) {
    SCOPED_TRACE(read);
    // Wider than any device's largest texture (llvmpipe's is 16384).
    auto target = std::make_shared<engine::RenderTexture>(1 << 16, 8, 24);
    cam->set_targetTexture(target);
    engine::LogCapture log;
    cam->Render();
    Step();
    if (read == reads[0]) {
      const bool written = client::ScreenCapture::WriteNow("after");
      EXPECT_TRUE(written) << "the capture failed on the target's failure";
      if (written) {
        EXPECT_EQ(test_support::ReadPng(std::filesystem::path(dir.str("captures")) / "after.png").width,
                  engine::Screen::width());
      }
    } else {
      const engine::PixelSurface& screen = engine::RenderTargets::Screen();
      EXPECT_EQ(screen.width(), engine::Screen::width()) << engine::RenderTargets::failure();
      EXPECT_EQ(engine::RenderTargets::failure(), "");
    }
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "is incomplete")) << "the target's failure was not reported";
    EXPECT_FALSE(log.Contains("reading back 'screen' failed"));
    cam->set_targetTexture(nullptr);
  }
  engine::Object::DestroyImmediate(camObj);
  client::ScreenCapture::ResetForTests();
}

// A capture of a screen drawn since its last read reads it a strip of rows
// at a time into the file: the file is the screen as a read-back of it
// gives it afterwards, pixel for pixel, and byte for byte the PNG made of
// that read-back when it is given up; no read-back of the screen is left
// behind.
TEST_F(TextureMemoryPixels, ACaptureReadInStripsIsTheScreenByteForByte) {
  ZQ_REQUIRE_GPU();
  client::ScreenCapture::SetFolder(dir.str("captures"));
  std::filesystem::create_directories(dir.str("captures"));
  // Bands across the screen's height, so that every strip holds colours of its own.
  const engine::Color colours[] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.7f, 0.2f, 1.0f}, {0.1f, 0.2f, 0.9f, 0.5f},
                                   {0.9f, 0.9f, 0.1f, 1.0f}};
  float y = -330.0f;
  for (const engine::Color& c : colours) {
    UiObject("Band", {0.0f, y}, {900.0f, 70.0f})->AddComponent<engine::Image>()->color = c;
    y += 220.0f;
  }
  Step(2);
  const int readBacks = engine::RenderTargets::readBacks();
  ASSERT_TRUE(client::ScreenCapture::WriteNow("strips"));
  EXPECT_EQ(engine::RenderTargets::readBacks(), readBacks + 1);
  EXPECT_EQ(engine::gpu::Queue::ReadBackBytes(), 0) << "a read-back of the screen was kept";
  const std::filesystem::path file = std::filesystem::path(dir.str("captures")) / "strips.png";
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Nothing drew since: the screen read back now is what the capture read.
  const engine::PixelSurface screen = engine::RenderTargets::Screen();
  ASSERT_GT(screen.width(), 0);
  ASSERT_NE(screen.height() % 32, 0) << "the screen's last strip should be a short one";
  const test_support::Png png = test_support::ReadPng(file);
  ASSERT_EQ(png.width, screen.width());
  ASSERT_EQ(png.height, screen.height());
  EXPECT_EQ(PixelsUnlikeTheScreen(png, screen), 0);
  EXPECT_GE(png.Colours().size(), 5u) << "the screen shows too few colours to tell a picture";
  std::vector<std::uint8_t> inPlace;
  ASSERT_TRUE(engine::Texture2D::WriteSurfaceToPNGAndDrop(engine::PixelSurface(screen),
                                                          [&](const std::uint8_t* b, std::size_t n) {
                                                            inPlace.insert(inPlace.end(), b, b + n);
                                                            return true;
                                                          }));
  EXPECT_TRUE(inPlace == bytes) << "the file is not the bytes the read-back's own PNG makes";
  client::ScreenCapture::ResetForTests();
}

// A capture holds a few strips of the screen at a time: none of its
// allocations comes near the screen's pixels, its filtered rows or its
// file, and what it wrote is still the screen pixel for pixel.
TEST_F(TextureMemoryPixels, ACaptureHoldsAFewStripsOfTheScreenAtATime) {
  ZQ_REQUIRE_GPU();
  client::ScreenCapture::SetFolder(dir.str("captures"));
  std::filesystem::create_directories(dir.str("captures"));
  NoiseOverTheScreen();
  Step(2);
  const std::size_t screenBytes = static_cast<std::size_t>(engine::Screen::width()) *
                                  static_cast<std::size_t>(engine::Screen::height()) * 4;
  ASSERT_GT(engine::Screen::height(), 512) << "too small a screen to tell a strip from the screen";
  t_largest = 0;
  t_watching = true;
  const bool written = client::ScreenCapture::WriteNow("held");
  t_watching = false;
  ASSERT_TRUE(written);
  EXPECT_LT(t_largest, screenBytes / 8) << "the capture held a buffer of " << t_largest << " bytes";
  const std::filesystem::path file = std::filesystem::path(dir.str("captures")) / "held.png";
  EXPECT_GT(std::filesystem::file_size(file), screenBytes / 8) << "the file is too small to tell";
  const engine::PixelSurface screen = engine::RenderTargets::Screen();
  const test_support::Png png = test_support::ReadPng(file);
  ASSERT_EQ(png.width, screen.width());
  ASSERT_EQ(png.height, screen.height());
  EXPECT_EQ(PixelsUnlikeTheScreen(png, screen), 0);
  client::ScreenCapture::ResetForTests();
}

// A capture asked for while a picture is still being decoded off the frame
// waits for the frame that shows it: how many frames the decoding takes
// depends on the machine, what the capture shows must not.
TEST_F(TextureMemoryPixels, ACaptureWaitsForThePicturesStillBeingDecoded) {
  ZQ_REQUIRE_GPU();
  client::ScreenCapture::SetFolder(dir.str("captures"));
  std::filesystem::create_directories(dir.str("captures"));
  // A large noisy picture, so that its decoding spans frames.
  const int side = 2048;
  std::vector<std::uint8_t> noise(static_cast<std::size_t>(side) * side * 4);
  std::uint32_t seed = 12345;
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  const std::vector<std::uint8_t> png = engine::Texture2D::EncodePixelsToPNG(noise.data(), side, side, 4, false);
  ASSERT_FALSE(png.empty());
  const std::filesystem::path picture = std::filesystem::path(dir.str("noise.png"));
  std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                  static_cast<std::streamsize>(png.size()));
  const Color32 red{230, 20, 10, 255}, green{15, 200, 40, 255};
  engine::Image* block = UiObject("Block", {0.0f, 0.0f}, {300.0f, 300.0f})->AddComponent<engine::Image>();
  block->color = engine::Color(red.r / 255.0f, red.g / 255.0f, red.b / 255.0f, 1.0f);
  Step(2);
  const engine::Vector2 at = ScreenOf(block->gameObject());
  bool delivered = false;
  engine::PictureDecoder::DecodeFile(picture, "Noise", [&](engine::PictureDecoder::Result&) {
    delivered = true;
    block->color = engine::Color(green.r / 255.0f, green.g / 255.0f, green.b / 255.0f, 1.0f);
  });
  client::ScreenCapture::Request("waited");
  const std::filesystem::path file = std::filesystem::path(dir.str("captures")) / "waited.png";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < until) Step();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(delivered);
  const test_support::Png shot = test_support::ReadPng(file);
  const Color32 got = shot.At(static_cast<int>(at.x), static_cast<int>(at.y));
  EXPECT_TRUE(Near(got, green)) << "the capture shows " << int{got.r} << "," << int{got.g} << "," << int{got.b}
                                << ", the screen before the picture came";
  client::ScreenCapture::ResetForTests();
}

// A capture that cannot be written says so and leaves no file, whole or
// partial, under any name: its folder cannot be made (a file stands where
// it would go), or a folder stands at the capture's name (the rename fails
// after the bytes were written), or the disk fills in the middle of the
// file. What stood at the name stays as it was.
TEST_F(TextureMemoryPixels, ACaptureThatCannotBeWrittenLeavesNoFileAndSaysWhy) {
  ZQ_REQUIRE_GPU();
  namespace fs = std::filesystem;
  NoiseOverTheScreen();
  UiObject("Block", {0.0f, 0.0f}, {200.0f, 160.0f})->AddComponent<engine::Image>()->color = {1.0f, 0.0f, 0.0f, 1.0f};
  Step(2);
  struct Case {
    const char* what;
    fs::path folder;   // the captures' folder
    fs::path watched;  // where nothing may appear
    rlim_t fileLimit;  // the most a file may take (0: no limit)
  };
  const fs::path root = dir.str("unwritable");
  fs::create_directories(root / "blocked");
  std::ofstream(root / "blocked" / "file") << "not a folder";
  fs::create_directories(root / "taken" / "shot.png");
  fs::create_directories(root / "full");
  const Case cases[] = {
      {"a file where the folder would be", root / "blocked" / "file" / "captures", root / "blocked", 0},
      {"a folder at the capture's name", root / "taken", root / "taken", 0},
      {"a disk that fills within the file's first chunk", root / "full", root / "full", 16 << 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<fs::path> before;
    for (const auto& e : fs::recursive_directory_iterator(c.watched)) before.push_back(e.path());
    client::ScreenCapture::SetFolder(c.folder.string());
    engine::LogCapture log;
    const int readBacks = engine::RenderTargets::readBacks();
    std::optional<test_support::FileSizeLimit> limit;
    if (c.fileLimit) limit.emplace(c.fileLimit);
    EXPECT_FALSE(client::ScreenCapture::WriteNow("shot"));
    limit.reset();
    // The file is written as the strips are read: the failed write ends the read.
    if (c.fileLimit) {
      EXPECT_EQ(engine::RenderTargets::readBacks(), readBacks) << "the screen was read to its end";
    }
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "[Capture] the ")) << "the failure was not reported";
    EXPECT_TRUE(log.Contains(engine::LogType::Error, (c.folder / "shot.png").string()));
    EXPECT_FALSE(log.Contains("the screen is in"));
    std::vector<fs::path> after;
    for (const auto& e : fs::recursive_directory_iterator(c.watched)) after.push_back(e.path());
    EXPECT_EQ(after, before) << "a file was left behind";
    EXPECT_FALSE(fs::is_regular_file(c.folder / "shot.png"));
  }
  EXPECT_TRUE(fs::is_directory(root / "taken" / "shot.png"));
  EXPECT_TRUE(fs::is_regular_file(root / "blocked" / "file"));
  client::ScreenCapture::ResetForTests();
}

}  // namespace
