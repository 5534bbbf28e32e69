/*
 * Draws a laid-out text into a pixel surface, glyph by glyph: each layout position is scaled to
 * target pixels, the font's coverage bitmap is fetched at that size, and its pixels are blended
 * over the row inside the clip box.
 */
#include "engine/render/text_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/ui/graphics.h"

namespace engine {

int TextPainter::Paint(const Text& text, const TextPaint& where) {
  if (!where.surface || where.box.empty() || where.color.a == 0) return 0;
  const TextLayout& layout = text.layout();
  Font* font = layout.font();
  if (!font || layout.glyphs().empty()) return 0;
  const float ppu = where.pixelsPerUnit;
  const int pixelSize = static_cast<int>(std::lround(layout.fontSize() * ppu));
  if (pixelSize <= 0) return 0;
  const Rect local = layout.settings().rect;
  PixelSurface& surface = *where.surface;
  // Clipping to the surface as well keeps the row pointers and column indices below within its
  // pixels.
  const PixelBox clip = where.box.Intersect(surface.bounds());
  int drawn = 0;
  for (const TextLayout::Glyph& g : layout.glyphs()) {
    const GlyphBitmap& b = font->Bitmap(g.glyph, pixelSize);
    if (b.width == 0 || b.height == 0) continue;
    // Each pen lands on a whole pixel: rect.x 10, offset 3 and scale 1.5 give 14.5, rounded to 15.
    const long penX = std::lround(where.rect.x + (g.x - local.x) * ppu);
    const long penY = std::lround(where.rect.y + (g.y - local.y) * ppu);
    const int x0 = static_cast<int>(penX) + b.left;
    const int top = static_cast<int>(penY) + b.top;  // one above the bitmap's top row
    Color32 c = where.color;
    // A glyph's own colour replaces the text's, but is still faded by the text's alpha.
    if (g.color.a > 0.0f) {
      c = Color32::FromColor(g.color);
      c.a = MulChannel(c.a, where.color.a);
    }
    bool any = false;
    for (int r = 0; r < b.height; ++r) {
      // Bitmap rows run down while surface rows run up: with top 20, row 0 lands on y 19.
      const int y = top - 1 - r;
      if (y < clip.y0 || y >= clip.y1) continue;
      Color32* row = surface.Row(y);
      const std::uint8_t* cov = b.coverage.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(b.width);
      const int from = std::max(x0, clip.x0), to = std::min(x0 + b.width, clip.x1);
      for (int x = from; x < to; ++x) {
        const std::uint8_t k = cov[x - x0];
        if (k == 0) continue;
        Color32 s = c;
        s.a = MulChannel(c.a, k);
        row[x] = BlendOver(s, row[x]);
        any = true;
      }
    }
    if (any) ++drawn;
  }
  return drawn;
}

}  // namespace engine
