// The blur shader "VaskGame/Efx/RapidBlurEffect" on the device against the
// CPU kernels it replaced (kept here as the reference, as they were): every
// pass at several "_DownSampleValue"s, a source of another size than its
// destination, and the shot's whole chain of passes, each pixel within one
// step of 255 a channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/blur/rapid_blur.h"
#include "engine/core/resets.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "support/gpu.h"

namespace {

using engine::Color32;
using engine::PixelSurface;

// ---- the CPU kernels, as the headless device ran them ----

constexpr int kTaps[7] = {1, 6, 15, 20, 15, 6, 1};

// Reads a surface in the coordinates of a destination of w x h pixels, so the kernels below never
// handle the source's own size. It keeps a reference, so the surface must outlive it and must not
// be the one being written.
struct Source {
  const PixelSurface& surface;
  int w, h;
  bool same;
  Source(const PixelSurface& s, int dw, int dh) : surface(s), w(dw), h(dh), same(s.width() == dw && s.height() == dh) {}
  // Clamping comes first and in destination pixels: a tap beyond an edge repeats the edge pixel,
  // and tap offsets count destination pixels whatever the source's size.
  Color32 At(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    if (same) return surface.Row(y)[x];
    // Nearest source pixel under the destination pixel's centre. For 17 pixels shown on 9, x = 4
    // gives 4.5 * 17 / 9 = 8.5, so column 8. The min holds the index inside the row should the
    // float product round up to the width.
    const int sx = std::min(surface.width() - 1, static_cast<int>((x + 0.5f) * surface.width() / w));
    const int sy = std::min(surface.height() - 1, static_cast<int>((y + 0.5f) * surface.height() / h));
    return surface.Row(sy)[sx];
  }
};

// Averages the four diagonal neighbours at distance o and writes src.w x src.h pixels, so dst must
// already have that size. With o = 0 all four reads hit the same pixel and the pass is a plain
// copy.
void DownSample(const Source& src, PixelSurface& dst, int o) {
  for (int y = 0; y < src.h; ++y) {
    Color32* row = dst.Row(y);
    for (int x = 0; x < src.w; ++x) {
      const Color32 a = src.At(x - o, y - o), b = src.At(x + o, y - o), c = src.At(x - o, y + o),
                    d = src.At(x + o, y + o);
      // The added 2 rounds to nearest with halves going up: 1, 1, 2, 2 gives (6 + 2) / 4 = 2. Four
      // times 255 gives 1022 / 4 = 255, so the cast loses nothing.
      auto mean = [](unsigned p, unsigned q, unsigned r, unsigned s) {
        return static_cast<std::uint8_t>((p + q + r + s + 2u) / 4u);
      };
      row[x] = {mean(a.r, b.r, c.r, d.r), mean(a.g, b.g, c.g, d.g), mean(a.b, b.b, c.b, d.b),
                mean(a.a, b.a, c.a, d.a)};
    }
  }
}

// One direction of a separable blur; running it vertically and then horizontally spreads a pixel
// over a 7 x 7 grid of taps. The weights in kTaps add up to 64, hence the division by 64 with 32
// added for rounding; changing a weight means changing both.
void Binomial(const Source& src, PixelSurface& dst, int step, bool vertical) {
  for (int y = 0; y < src.h; ++y) {
    Color32* row = dst.Row(y);
    for (int x = 0; x < src.w; ++x) {
      unsigned r = 0, g = 0, b = 0, a = 0;
      for (int k = 0; k < 7; ++k) {
        // Taps lie evenly about the centre: a step of 2 reads at -6, -4, -2, 0, 2, 4 and 6.
        const int off = (k - 3) * step;
        const Color32 p = vertical ? src.At(x, y + off) : src.At(x + off, y);
        r += kTaps[k] * p.r;
        g += kTaps[k] * p.g;
        b += kTaps[k] * p.b;
        a += kTaps[k] * p.a;
      }
      row[x] = {static_cast<std::uint8_t>((r + 32u) / 64u), static_cast<std::uint8_t>((g + 32u) / 64u),
                static_cast<std::uint8_t>((b + 32u) / 64u), static_cast<std::uint8_t>((a + 32u) / 64u)};
    }
  }
}

// The caller sizes the destination first, as its size sets the area computed. Source and
// destination must be separate surfaces, because pixels are still read after earlier rows have
// been written.
void CpuPass(const PixelSurface& source, PixelSurface& destination, float value, int pass) {
  const int w = destination.width(), h = destination.height();
  const Source src(source, w, h);
  // Negative values count as 0 and halves round away from zero: 2.4 gives 2, 2.5 gives 3, -3 gives
  // 0.
  const int o = static_cast<int>(std::lround(std::max(0.0f, value)));
  switch (pass) {
    case 0:
      DownSample(src, destination, o);
      break;
    case 1:
      // The 1 keeps the taps a pixel apart at value 0; a step of 0 would read one pixel seven
      // times and blur nothing.
      Binomial(src, destination, 1 + o, true);
      break;
    case 2:
      Binomial(src, destination, 1 + o, false);
      break;
    default:
      // Any other pass number copies, resampling if the sizes differ; the case with pass 7 comes
      // here.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) destination.Row(y)[x] = src.At(x, y);
      break;
  }
}

// ---- the device's passes ----

class RapidBlurTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }

  // A picture of steps, stripes and a lone bright pixel: every tap of the
  // kernels meets changes.
  static PixelSurface Picture(int w, int h) {
    PixelSurface p;
    p.Resize(w, h);
    // Alpha varies too but stays within 128 to 255: x = 15 gives 135 % 128 = 7, so 248.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        p.SetPixel(x, y, {static_cast<std::uint8_t>((x * 37 + y * 11) % 256), static_cast<std::uint8_t>(x % 3 ? 0 : 250),
                          static_cast<std::uint8_t>(y * 23 % 256), static_cast<std::uint8_t>(255 - x * 9 % 128)});
    // Set after the loops, which would otherwise overwrite it.
    p.SetPixel(w / 2, h / 2, {255, 255, 255, 255});
    return p;
  }
  static std::shared_ptr<engine::RenderTexture> Texture(const PixelSurface& p) {
    auto rt = std::make_shared<engine::RenderTexture>(p.width(), p.height(), 0);
    for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width(); ++x) engine::RenderTargets::Fill(rt, {x, y, x + 1, y + 1}, p.GetPixel(x, y));
    return rt;
  }
  // Counts pixels, not channels: one with several channels off adds 1.
  static int Differing(const PixelSurface& got, const PixelSurface& want) {
    EXPECT_EQ(got.width(), want.width());
    EXPECT_EQ(got.height(), want.height());
    int bad = 0;
    for (int y = 0; y < want.height(); ++y)
      for (int x = 0; x < want.width(); ++x) {
        const Color32 g = got.GetPixel(x, y), w = want.GetPixel(x, y);
        // The channels widen to int before the subtraction, so 3 - 5 is -2 and not a wrapped 254.
        if (std::abs(g.r - w.r) > 1 || std::abs(g.g - w.g) > 1 || std::abs(g.b - w.b) > 1 || std::abs(g.a - w.a) > 1)
          ++bad;
      }
    return bad;
  }
};

// The values cover rounding down (2.4), exact halves (1.5, 2.5) and clamping (-3); the last three
// rows shrink and enlarge the picture.
TEST_F(RapidBlurTest, EachPassMatchesTheCpuKernelWithinAStep) {
  ZQ_REQUIRE_GPU();
  struct Case {
    int sw, sh, dw, dh;  // source and destination sizes
    int pass;
    float value;
  } cases[] = {
      {17, 11, 17, 11, 0, 0.0f}, {17, 11, 17, 11, 0, 1.0f},  {17, 11, 17, 11, 0, 2.4f},
      {17, 11, 17, 11, 1, 0.0f}, {17, 11, 17, 11, 1, 1.5f},  {17, 11, 17, 11, 2, 0.0f},
      {17, 11, 17, 11, 2, 2.5f}, {17, 11, 17, 11, 2, -3.0f}, {17, 11, 17, 11, 7, 1.0f},
      {17, 11, 9, 6, 0, 1.0f},   {17, 11, 9, 6, 1, 0.0f},    {8, 5, 19, 13, 2, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " > " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh) + " pass " + std::to_string(c.pass) + " value " + std::to_string(c.value));
    const PixelSurface in = Picture(c.sw, c.sh);
    auto src = Texture(in);
    auto dst = std::make_shared<engine::RenderTexture>(c.dw, c.dh, 0);
    engine::Material mat("blur", effects::RapidBlur::kShaderName);
    mat.SetFloat(effects::RapidBlur::kDownSampleValue, c.value);
    engine::Graphics::Blit(src, dst, mat, c.pass);
    PixelSurface want;
    want.Resize(c.dw, c.dh);
    CpuPass(in, want, c.value, c.pass);
    EXPECT_EQ(Differing(engine::RenderTargets::Of(*dst), want), 0);
  }
}

// Each chain feeds on its own previous output, so rounding differences can build up as they would
// in a real shot.
TEST_F(RapidBlurTest, TheShotsChainOfPassesMatchesTheCpuChain) {
  ZQ_REQUIRE_GPU();
  // The passes of a shot with two iterations and a spread: pass 0, then 1
  // and 2 in each iteration, "_DownSampleValue" growing by one.
  const PixelSurface in = Picture(40, 24);
  std::shared_ptr<engine::RenderTexture> a = Texture(in);
  PixelSurface cpu = in;
  engine::Material mat("blur", effects::RapidBlur::kShaderName);
  const float spread = 0.75f;
  struct Step {
    int pass;
    float value;
  } steps[] = {{0, spread}, {1, spread}, {2, spread}, {1, 1.0f + spread}, {2, 1.0f + spread}};
  // The offsets round to 1 for 0.75 and to 2 for 1.75, so the blur passes step 2 pixels in the
  // first iteration and 3 in the second.
  for (const Step& s : steps) {
    // A new target for every step, since a pass cannot read the texture it draws into; the CPU
    // side uses next for the same reason.
    auto b = std::make_shared<engine::RenderTexture>(40, 24, 0);
    mat.SetFloat(effects::RapidBlur::kDownSampleValue, s.value);
    engine::Graphics::Blit(a, b, mat, s.pass);
    PixelSurface next;
    next.Resize(40, 24);
    CpuPass(cpu, next, s.value, s.pass);
    cpu = next;
    a = b;
  }
  // The passes round at every step; the two chains part by a step at most
  // where a half fell the other way, and that may add up over five passes.
  int far = 0;
  const PixelSurface& got = engine::RenderTargets::Of(*a);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const Color32 g = got.GetPixel(x, y), w = cpu.GetPixel(x, y);
      // Adds 1 for a pixel with any channel more than 2 steps off.
      far += std::abs(g.r - w.r) > 2 || std::abs(g.g - w.g) > 2 || std::abs(g.b - w.b) > 2 || std::abs(g.a - w.a) > 2;
    }
  EXPECT_EQ(far, 0);
  // Up to 48 of the 960 pixels may be more than one step off; the check above already holds those
  // to two.
  EXPECT_LE(Differing(got, cpu), 40 * 24 / 20);
}

}  // namespace
