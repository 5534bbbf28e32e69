#include "engine/render/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/render/draw_queue.h"
#include "engine/text/font.h"

namespace engine {
namespace {

// Every change of any page takes the next number, so that a page made anew
// (after a reset) never repeats a version the device already holds.
std::uint64_t& Versions() {
  static std::uint64_t v = 0;
  return v;
}

// Past this many boxes waiting for the device, the page goes up whole.
constexpr std::size_t kMostChangedBoxes = 64;

}  // namespace

GlyphAtlas& GlyphAtlas::Get() {
  static GlyphAtlas atlas;
  return atlas;
}

GlyphAtlas::GlyphAtlas() = default;

void GlyphAtlas::Reset() {
  pages_.clear();
  entries_.clear();
  rasterizations_ = evictions_ = 0;
  uploadedPixels_ = usedPixels_ = 0;
  fullReported_ = false;
}

bool GlyphAtlas::AddPage() {
  if (pageCount() >= kMaxPages) return false;
  Page& p = pages_.emplace_back();
  p.coverage.assign(static_cast<std::size_t>(kPageSize) * kPageSize, 0);
  p.skyline.push_back({0, 0, kPageSize});
  p.changedWhole = true;
  p.version = ++Versions();
  return true;
}

void GlyphAtlas::MarkChanged(Page& page, const PixelBox& box) {
  page.version = ++Versions();
  if (page.changedWhole) return;
  // Glyphs placed side by side at one height go up as one box.
  if (!page.changed.empty()) {
    PixelBox& last = page.changed.back();
    if (last.y0 == box.y0 && last.y1 == box.y1 && last.x1 == box.x0) {
      last.x1 = box.x1;
      return;
    }
  }
  if (page.changed.size() >= kMostChangedBoxes) {
    page.changed.clear();
    page.changedWhole = true;
    return;
  }
  page.changed.push_back(box);
}

void GlyphAtlas::Uploaded(int page, std::int64_t pixels) {
  Page& p = pages_[static_cast<std::size_t>(page)];
  p.changed.clear();
  p.changedWhole = false;
  uploadedPixels_ += pixels;
}

bool GlyphAtlas::Fit(const Page& page, int w, int h, int& x, int& y) {
  const std::vector<Segment>& sky = page.skyline;
  int bestY = kPageSize, bestX = -1;
  for (std::size_t i = 0; i < sky.size(); ++i) {
    if (sky[i].x + w > kPageSize) break;
    // The box stands on the highest segment under it.
    int top = 0;
    for (std::size_t j = i; j < sky.size() && sky[j].x < sky[i].x + w; ++j) top = std::max(top, sky[j].y);
    if (top + h <= kPageSize && top < bestY) {
      bestY = top;
      bestX = sky[i].x;
    }
  }
  if (bestX < 0) return false;
  x = bestX;
  y = bestY;
  return true;
}

void GlyphAtlas::Fill(Page& page, int x, int y, int w, int h) {
  std::vector<Segment>& sky = page.skyline;
  // The box's top becomes the skyline over its columns: the segments it
  // covers go, one it covers in part keeps its rest.
  std::size_t i = 0;
  while (i < sky.size() && sky[i].x + sky[i].width <= x) ++i;
  std::size_t j = i;
  while (j < sky.size() && sky[j].x < x + w) ++j;
  Segment right{};
  const bool keepRight = j > i && sky[j - 1].x + sky[j - 1].width > x + w;
  if (keepRight) right = {x + w, sky[j - 1].y, sky[j - 1].x + sky[j - 1].width - (x + w)};
  const bool keepLeft = i < sky.size() && sky[i].x < x;
  Segment left{};
  if (keepLeft) left = {sky[i].x, sky[i].y, x - sky[i].x};
  std::vector<Segment>::iterator at =
      sky.erase(sky.begin() + static_cast<std::ptrdiff_t>(i), sky.begin() + static_cast<std::ptrdiff_t>(j));
  if (keepRight) at = sky.insert(at, right);
  at = sky.insert(at, {x, y + h, w});
  if (keepLeft) at = sky.insert(at, left);
  // Neighbours at one height are one segment.
  for (std::size_t k = 0; k + 1 < sky.size();) {
    if (sky[k].y == sky[k + 1].y) {
      sky[k].width += sky[k + 1].width;
      sky.erase(sky.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    } else {
      ++k;
    }
  }
}

bool GlyphAtlas::Place(int w, int h, int& page, int& x, int& y) {
  for (std::size_t p = 0; p < pages_.size(); ++p)
    if (Fit(pages_[p], w, h, x, y)) {
      page = static_cast<int>(p);
      Fill(pages_[p], x, y, w, h);
      return true;
    }
  return false;
}

void GlyphAtlas::Empty(int page) {
  Page& p = pages_[static_cast<std::size_t>(page)];
  // Drawing still waiting for the device may read the page's glyphs (the
  // latest from the frame it was last drawn from): it runs now, on the page
  // as it is, before the room is reused.
  gpu::Queue::RunAtlasUsesBefore(p.lastDrawn + 1);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.page == page && !it->second.empty()) {
      it = entries_.erase(it);
      ++evictions_;
    } else {
      ++it;
    }
  }
  usedPixels_ -= p.used;
  p.used = 0;
  p.skyline.assign(1, {0, 0, kPageSize});
}

void GlyphAtlas::MarkDrawn(std::uint32_t pages) {
  const int frame = Time::frameCount();
  for (std::size_t i = 0; i < pages_.size() && i < 32; ++i)
    if (pages & (1u << i)) pages_[i].lastDrawn = frame;
}

const GlyphAtlas::Entry& GlyphAtlas::Find(Font& font, std::uint32_t glyph, int pixelSize) {
  const int frame = Time::frameCount();
  const Key key{&font, glyph, pixelSize};
  if (auto it = entries_.find(key); it != entries_.end()) {
    if (!it->second.empty()) pages_[static_cast<std::size_t>(it->second.page)].lastDrawn = frame;
    return it->second;
  }
  GlyphBitmap& b = drawn_;
  font.DrawGlyph(glyph, pixelSize, b);
  ++rasterizations_;
  Entry e;
  e.left = b.left;
  e.top = b.top;
  if (b.width > 0 && b.height > 0) {
    // A pixel of space on every side, so that filtering never reaches a neighbour.
    const int w = b.width + 2, h = b.height + 2;
    int page = 0, x = 0, y = 0;
    if (w > kPageSize || h > kPageSize) {
      failed_ = e;
      return failed_;
    }
    if (pages_.empty()) AddPage();
    bool placed = Place(w, h, page, x, y);
    // Short of room: a page idle for a while is reused, else a page is
    // added, else the page drawn from longest ago (not in this frame) goes.
    while (!placed) {
      int oldest = -1;
      for (int i = 0; i < pageCount(); ++i) {
        const int drawn = pages_[static_cast<std::size_t>(i)].lastDrawn;
        if (drawn < frame && (oldest < 0 || drawn < pages_[static_cast<std::size_t>(oldest)].lastDrawn)) oldest = i;
      }
      if (oldest >= 0 && pages_[static_cast<std::size_t>(oldest)].lastDrawn < frame - kIdleFrames) {
        Empty(oldest);
      } else if (!AddPage()) {
        if (oldest < 0) break;
        Empty(oldest);
      }
      placed = Place(w, h, page, x, y);
    }
    if (!placed) {
      if (!fullReported_) {
        fullReported_ = true;
        Debug::LogWarning(
            "[Render] the glyph atlas is full with the glyphs of one frame; glyphs not in it are not drawn");
      }
      // Not kept: a later frame, with room again, draws it.
      failed_ = e;
      return failed_;
    }
    Page& p = pages_[static_cast<std::size_t>(page)];
    e.page = page;
    e.x = x + 1;
    e.y = y + 1;
    e.width = b.width;
    e.height = b.height;
    p.lastDrawn = frame;
    p.used += static_cast<std::int64_t>(b.width) * b.height;
    usedPixels_ += static_cast<std::int64_t>(b.width) * b.height;
    // The box is cleared with its border (a glyph let go may have left
    // pixels there), and the bitmap's rows, top-down, go in bottom-up.
    for (int r = 0; r < h; ++r)
      std::memset(p.coverage.data() + static_cast<std::size_t>(y + r) * kPageSize + static_cast<std::size_t>(x), 0,
                  static_cast<std::size_t>(w));
    for (int r = 0; r < b.height; ++r) {
      const std::size_t to =
          static_cast<std::size_t>(e.y + b.height - 1 - r) * kPageSize + static_cast<std::size_t>(e.x);
      std::memcpy(p.coverage.data() + to,
                  b.coverage.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(b.width),
                  static_cast<std::size_t>(b.width));
    }
    MarkChanged(p, {x, y, x + w, y + h});
  }
  return entries_.emplace(key, e).first->second;
}

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::GlyphAtlas", reset_rank::kEngine,
                                                [] { GlyphAtlas::Get().Reset(); }};
}  // namespace

}  // namespace engine
