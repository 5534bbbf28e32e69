/*
 * Computes the blur pixel by pixel, from one surface into another, as the kernel registered under
 * the shader's name. Pass reads the spread from the material and picks a filter by pass index; the
 * filters read through Source, which settles edges and size differences, and write straight into
 * the destination's rows. BlurShotManager runs pass 0 once, then passes 1 and 2 in turn for each
 * iteration.
 */
#include "effects/blur/rapid_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/graphics.h"
#include "engine/render/shader.h"
#include "engine/render/texture2d.h"

namespace effects {

namespace {

using engine::Color32;
using engine::PixelSurface;

// The weights sum to 64, the divisor in Binomial, so a flat area keeps its colour.
constexpr int kTaps[7] = {1, 6, 15, 20, 15, 6, 1};

// The source's rows at the destination's size (the source itself when the sizes agree).
struct Source {
  const PixelSurface& surface;
  int w, h;
  bool same;
  Source(const PixelSurface& s, int dw, int dh) : surface(s), w(dw), h(dh), same(s.width() == dw && s.height() == dh) {}
  // Clamps in destination coordinates, then maps the pixel's centre into the source: with 100
  // source columns and 25 destination ones, x = 0 reads column 2 (0.5 * 100 / 25).
  Color32 At(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    if (same) return surface.Row(y)[x];
    const int sx = std::min(surface.width() - 1, static_cast<int>((x + 0.5f) * surface.width() / w));
    const int sy = std::min(surface.height() - 1, static_cast<int>((y + 0.5f) * surface.height() / h));
    return surface.Row(sy)[sx];
  }
};

void DownSample(const Source& src, PixelSurface& dst, int o) {
  for (int y = 0; y < src.h; ++y) {
    Color32* row = dst.Row(y);
    for (int x = 0; x < src.w; ++x) {
      const Color32 a = src.At(x - o, y - o), b = src.At(x + o, y - o), c = src.At(x - o, y + o),
                    d = src.At(x + o, y + o);
      auto mean = [](unsigned p, unsigned q, unsigned r, unsigned s) {
        // The added 2 rounds to nearest: 1, 1, 2, 2 gives 8 / 4 = 2, not 1.
        return static_cast<std::uint8_t>((p + q + r + s + 2u) / 4u);
      };
      row[x] = {mean(a.r, b.r, c.r, d.r), mean(a.g, b.g, c.g, d.g), mean(a.b, b.b, c.b, d.b),
                mean(a.a, b.a, c.a, d.a)};
    }
  }
}

// The source and dst must be different surfaces: a pixel reads neighbours up to 3 * step away, and
// in place some of them would already be blurred.
void Binomial(const Source& src, PixelSurface& dst, int step, bool vertical) {
  for (int y = 0; y < src.h; ++y) {
    Color32* row = dst.Row(y);
    for (int x = 0; x < src.w; ++x) {
      unsigned r = 0, g = 0, b = 0, a = 0;
      for (int k = 0; k < 7; ++k) {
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

}  // namespace

void RapidBlur::Register() { engine::Graphics::SetShaderKernel(kShaderName, &RapidBlur::Pass); }

void RapidBlur::Pass(const PixelSurface& source, PixelSurface& destination, const engine::Material& material,
                     int pass) {
  static const int kValue = engine::Shader::PropertyToID(kDownSampleValue);
  const int w = destination.width(), h = destination.height();
  if (w <= 0 || h <= 0 || source.width() <= 0 || source.height() <= 0) return;
  const Source src(source, w, h);
  const float s = std::max(0.0f, material.GetFloat(kValue));
  // In the manager's second iteration with no spread, s = 1 gives o = 1: taps 2 pixels apart,
  // reaching 6 to each side.
  const int o = static_cast<int>(std::lround(s));
  switch (pass) {
    case 0:
      DownSample(src, destination, o);
      break;
    case 1:
      Binomial(src, destination, 1 + o, true);
      break;
    case 2:
      Binomial(src, destination, 1 + o, false);
      break;
    default:
      // No such pass: the picture goes through unchanged.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) destination.Row(y)[x] = src.At(x, y);
      break;
  }
}

}  // namespace effects
