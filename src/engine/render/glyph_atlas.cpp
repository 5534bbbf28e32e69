#include "engine/render/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/text/font.h"

namespace engine {

GlyphAtlas& GlyphAtlas::Get() {
  static GlyphAtlas atlas;
  return atlas;
}

GlyphAtlas::GlyphAtlas() { coverage_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0); }

void GlyphAtlas::Reset() {
  height_ = 256;
  coverage_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  entries_.clear();
  shelfY_ = shelfHeight_ = shelfX_ = 0;
  rasterizations_ = 0;
  fullReported_ = false;
  ++version_;
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  // A pixel of space on every side, so that filtering never reaches a neighbour.
  const int pw = w + 2, ph = h + 2;
  if (pw > width_) return false;
  if (shelfX_ + pw > width_ || ph > shelfHeight_) {
    // A glyph taller than the shelf opens a new one (unless the shelf is
    // still empty, which then grows).
    if (shelfX_ > 0 || ph > shelfHeight_) {
      if (shelfX_ > 0) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
      }
      shelfHeight_ = std::max(shelfHeight_, ph);
    }
  }
  while (shelfY_ + shelfHeight_ > height_) {
    if (height_ * 2 > kMaxHeight) return false;
    height_ *= 2;
    coverage_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  }
  x = shelfX_ + 1;
  y = shelfY_ + 1;
  shelfX_ += pw;
  return true;
}

const GlyphAtlas::Entry& GlyphAtlas::Find(Font& font, std::uint32_t glyph, int pixelSize) {
  const Key key{&font, glyph, pixelSize};
  if (auto it = entries_.find(key); it != entries_.end()) return it->second;
  Entry e;
  GlyphBitmap& b = drawn_;
  font.DrawGlyph(glyph, pixelSize, b);
  ++rasterizations_;
  e.left = b.left;
  e.top = b.top;
  if (b.width > 0 && b.height > 0) {
    int x = 0, y = 0;
    if (Place(b.width, b.height, x, y)) {
      e.x = x;
      e.y = y;
      e.width = b.width;
      e.height = b.height;
      // The bitmap's rows run top-down; the atlas's bottom-up.
      for (int r = 0; r < b.height; ++r) {
        const std::size_t to = static_cast<std::size_t>(y + b.height - 1 - r) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(x);
        std::memcpy(coverage_.data() + to, b.coverage.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(b.width),
                    static_cast<std::size_t>(b.width));
      }
      ++version_;
    } else if (!fullReported_) {
      fullReported_ = true;
      Debug::LogWarning("[Render] the glyph atlas is full; glyphs not yet in it are not drawn");
    }
  }
  return entries_.emplace(key, e).first->second;
}

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::GlyphAtlas", reset_rank::kEngine,
                                                [] { GlyphAtlas::Get().Reset(); }};
}  // namespace

}  // namespace engine
