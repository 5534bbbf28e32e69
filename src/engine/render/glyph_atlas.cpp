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

void GlyphAtlas::AddSpan(std::vector<Span>& spans, Span s) {
  auto it = std::lower_bound(spans.begin(), spans.end(), s.x, [](const Span& a, int x) { return a.x < x; });
  it = spans.insert(it, s);
  if (it + 1 != spans.end() && it->x + it->width == (it + 1)->x) {
    it->width += (it + 1)->width;
    spans.erase(it + 1);
  }
  if (it != spans.begin() && (it - 1)->x + (it - 1)->width == it->x) {
    (it - 1)->width += it->width;
    spans.erase(it);
  }
}

void GlyphAtlas::Reset() {
  pages_.clear();
  shelves_.clear();
  spareShelves_.clear();
  entries_.clear();
  rasterizations_ = evictions_ = 0;
  uploadedPixels_ = usedPixels_ = 0;
  idleSweptAt_ = allSweptAt_ = -1;
  fullReported_ = false;
}

int GlyphAtlas::ClassHeight(int paddedHeight) {
  // Few classes, so that shelves fill; none wastes more than an eighth.
  const int step = paddedHeight <= 16 ? 2 : paddedHeight <= 48 ? 4 : paddedHeight <= 128 ? 8 : 16;
  return (paddedHeight + step - 1) / step * step;
}

bool GlyphAtlas::AddPage() {
  if (pageCount() >= kMaxPages) return false;
  Page& p = pages_.emplace_back();
  p.coverage.assign(static_cast<std::size_t>(kPageSize) * kPageSize, 0);
  p.bands.push_back({0, kPageSize});
  p.changedWhole = true;
  p.version = ++Versions();
  return true;
}

void GlyphAtlas::MarkChanged(Page& page, const PixelBox& box) {
  page.version = ++Versions();
  if (page.changedWhole) return;
  // Glyphs placed side by side on a shelf go up as one box.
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

int GlyphAtlas::OpenShelf(int height) {
  // The tightest free band of any page.
  int bestPage = -1;
  std::size_t bestBand = 0;
  for (std::size_t pi = 0; pi < pages_.size(); ++pi) {
    const std::vector<Span>& bands = pages_[pi].bands;
    for (std::size_t b = 0; b < bands.size(); ++b) {
      if (bands[b].width < height) continue;
      if (bestPage < 0 || bands[b].width < pages_[static_cast<std::size_t>(bestPage)].bands[bestBand].width) {
        bestPage = static_cast<int>(pi);
        bestBand = b;
      }
    }
  }
  if (bestPage < 0) return -1;
  std::vector<Span>& bands = pages_[static_cast<std::size_t>(bestPage)].bands;
  const int y = bands[bestBand].x;
  bands[bestBand].x += height;
  bands[bestBand].width -= height;
  if (bands[bestBand].width == 0) bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(bestBand));
  int index = 0;
  if (!spareShelves_.empty()) {
    index = spareShelves_.back();
    spareShelves_.pop_back();
  } else {
    index = static_cast<int>(shelves_.size());
    shelves_.emplace_back();
  }
  Shelf& s = shelves_[static_cast<std::size_t>(index)];
  s.page = bestPage;
  s.y = y;
  s.height = height;
  s.fill = 0;
  s.glyphs = 0;
  s.holes.clear();
  s.live = true;
  return index;
}

bool GlyphAtlas::PlaceOnShelf(int shelf, int slotWidth, Held& held) {
  Shelf& s = shelves_[static_cast<std::size_t>(shelf)];
  int x = -1;
  for (std::size_t i = 0; i < s.holes.size(); ++i) {
    Span& hole = s.holes[i];
    if (hole.width < slotWidth) continue;
    x = hole.x;
    hole.x += slotWidth;
    hole.width -= slotWidth;
    if (hole.width == 0) s.holes.erase(s.holes.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (x < 0) {
    if (s.fill + slotWidth > kPageSize) return false;
    x = s.fill;
    s.fill += slotWidth;
  }
  ++s.glyphs;
  held.shelf = shelf;
  held.slotX = x;
  held.slotWidth = slotWidth;
  return true;
}

bool GlyphAtlas::Place(int w, int h, Held& held) {
  // A pixel of space on every side, so that filtering never reaches a neighbour.
  const int pw = w + 2, ph = h + 2;
  if (pw > kPageSize || ph > kPageSize) return false;
  const int height = ClassHeight(ph);
  for (std::size_t i = 0; i < shelves_.size(); ++i)
    if (shelves_[i].live && shelves_[i].height == height && PlaceOnShelf(static_cast<int>(i), pw, held)) return true;
  const int shelf = OpenShelf(height);
  return shelf >= 0 && PlaceOnShelf(shelf, pw, held);
}

void GlyphAtlas::Free(const Held& held) {
  if (held.shelf < 0) return;
  usedPixels_ -= static_cast<std::int64_t>(held.entry.width) * held.entry.height;
  Shelf& s = shelves_[static_cast<std::size_t>(held.shelf)];
  --s.glyphs;
  if (s.glyphs == 0) {
    AddSpan(pages_[static_cast<std::size_t>(s.page)].bands, {s.y, s.height});
    s.live = false;
    s.holes.clear();
    spareShelves_.push_back(held.shelf);
    return;
  }
  AddSpan(s.holes, {held.slotX, held.slotWidth});
  // A hole that reaches the end of the filled part gives it back.
  if (!s.holes.empty() && s.holes.back().x + s.holes.back().width == s.fill) {
    s.fill = s.holes.back().x;
    s.holes.pop_back();
  }
}

int GlyphAtlas::Evict(int before) {
  // What waits for the device may still read glyphs drawn in its frame: it
  // runs now, on the pages as they are, before their room is reused.
  gpu::Queue::RunAtlasUsesBefore(before);
  int gone = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.lastUsed >= before) {
      ++it;
      continue;
    }
    Free(it->second);
    it = entries_.erase(it);
    ++gone;
  }
  evictions_ += gone;
  return gone;
}

const GlyphAtlas::Entry& GlyphAtlas::Find(Font& font, std::uint32_t glyph, int pixelSize) {
  const int frame = Time::frameCount();
  const Key key{&font, glyph, pixelSize};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame;
    return it->second.entry;
  }
  GlyphBitmap& b = drawn_;
  font.DrawGlyph(glyph, pixelSize, b);
  ++rasterizations_;
  Held held;
  held.lastUsed = frame;
  held.entry.left = b.left;
  held.entry.top = b.top;
  if (b.width > 0 && b.height > 0) {
    if (pages_.empty()) AddPage();
    bool placed = Place(b.width, b.height, held);
    // Short of room: first the glyphs idle for a while go, then a page is
    // added, and last every glyph not drawn in this frame goes.
    if (!placed && idleSweptAt_ != frame) {
      idleSweptAt_ = frame;
      if (Evict(frame - kIdleFrames) > 0) placed = Place(b.width, b.height, held);
    }
    while (!placed && AddPage()) placed = Place(b.width, b.height, held);
    if (!placed && allSweptAt_ != frame) {
      allSweptAt_ = frame;
      if (Evict(frame) > 0) placed = Place(b.width, b.height, held);
    }
    if (!placed) {
      if (!fullReported_) {
        fullReported_ = true;
        Debug::LogWarning("[Render] the glyph atlas is full with the glyphs of one frame; glyphs not in it are not drawn");
      }
      // Not kept: a later frame, with room again, draws it.
      failed_ = held.entry;
      return failed_;
    }
    const Shelf& s = shelves_[static_cast<std::size_t>(held.shelf)];
    Page& page = pages_[static_cast<std::size_t>(s.page)];
    Entry& e = held.entry;
    e.page = s.page;
    e.x = held.slotX + 1;
    e.y = s.y + 1;
    e.width = b.width;
    e.height = b.height;
    usedPixels_ += static_cast<std::int64_t>(b.width) * b.height;
    // The slot is cleared to its shelf's height (a glyph let go may have
    // left pixels there), and the bitmap's rows, top-down, go in bottom-up.
    for (int r = 0; r < s.height; ++r)
      std::memset(page.coverage.data() + static_cast<std::size_t>(s.y + r) * kPageSize + static_cast<std::size_t>(held.slotX),
                  0, static_cast<std::size_t>(held.slotWidth));
    for (int r = 0; r < b.height; ++r) {
      const std::size_t to = static_cast<std::size_t>(e.y + b.height - 1 - r) * kPageSize + static_cast<std::size_t>(e.x);
      std::memcpy(page.coverage.data() + to, b.coverage.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(b.width),
                  static_cast<std::size_t>(b.width));
    }
    MarkChanged(page, {held.slotX, s.y, held.slotX + held.slotWidth, s.y + s.height});
  }
  return entries_.emplace(key, held).first->second.entry;
}

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::GlyphAtlas", reset_rank::kEngine,
                                                [] { GlyphAtlas::Get().Reset(); }};
}  // namespace

}  // namespace engine
