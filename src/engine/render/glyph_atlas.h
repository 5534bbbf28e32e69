#pragma once
// The glyph atlas the UI's texts are drawn from: pages of coverage (8 bits
// a pixel, rows bottom-up, kPageSize square) where each glyph of each font
// and pixel size is drawn by FreeType through its font (engine/text/font.h)
// the first time a text shows it. Glyphs are packed on shelves of a few
// height classes with a pixel of space around each; a page is added when
// the pages are full, up to kMaxPages, and past that the glyphs no frame has
// drawn for a while are let go and their room reused (never one drawn in the
// frame under way, nor one a drawing still waiting on the device may read).
// The device takes each page's changed boxes, not the whole page. Main
// thread only.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/texture2d.h"
#include "engine/text/font.h"

namespace engine {

class GlyphAtlas {
 public:
  static constexpr int kPageSize = 1024;
  static constexpr int kMaxPages = 8;
  // Glyphs no frame has drawn for this many frames go first when room is short.
  static constexpr int kIdleFrames = 120;

  // Where a glyph lies in the atlas (its page; x, y of its lower-left pixel,
  // width and height), and its placement against the pen: `left` pixels
  // right of it, its top `top` pixels above the baseline. An empty glyph (a
  // space) has no pixels.
  struct Entry {
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0, top = 0;
    bool empty() const { return width == 0 || height == 0; }
  };

  static GlyphAtlas& Get();

  // The glyph at `pixelSize` pixels per em, drawn into the atlas on its first
  // request and marked as drawn in this frame; an empty entry when even
  // letting glyphs go leaves no room for it (a warning says so once).
  const Entry& Find(Font& font, std::uint32_t glyph, int pixelSize);

  int pageCount() const { return static_cast<int>(pages_.size()); }
  // kPageSize * kPageSize coverage values of a page, bottom row first.
  const std::vector<std::uint8_t>& coverage(int page) const { return pages_[static_cast<std::size_t>(page)].coverage; }
  // Goes up with every change of the page.
  std::uint64_t version(int page) const { return pages_[static_cast<std::size_t>(page)].version; }
  // The boxes of the page changed since the device last took them; `whole`
  // when there were too many to keep apart.
  const std::vector<PixelBox>& changedBoxes(int page) const { return pages_[static_cast<std::size_t>(page)].changed; }
  bool changedWhole(int page) const { return pages_[static_cast<std::size_t>(page)].changedWhole; }
  // The device holds the page as of now, having uploaded `pixels` of it.
  void Uploaded(int page, std::int64_t pixels);

  // Counts since the last reset: glyphs drawn into the atlas (one per glyph,
  // font and size), glyphs let go, and pixels handed to the device.
  int rasterizations() const { return rasterizations_; }
  int evictions() const { return evictions_; }
  std::int64_t uploadedPixels() const { return uploadedPixels_; }
  // Glyphs held now, and the pixels of their boxes.
  int glyphCount() const { return static_cast<int>(entries_.size()); }
  std::int64_t usedPixels() const { return usedPixels_; }

  // Empties the atlas (tests, benchmarks).
  void Reset();

 private:
  GlyphAtlas();

  struct Span {
    int x = 0, width = 0;
  };
  // A row of a page holding glyphs of one height class, filled left to
  // right; the room of glyphs let go is kept as spans to reuse.
  struct Shelf {
    int page = 0, y = 0, height = 0;
    int fill = 0;   // x past the last glyph placed at the end
    int glyphs = 0;  // held on it
    std::vector<Span> holes;
    bool live = false;
  };
  struct Page {
    std::vector<std::uint8_t> coverage;
    std::uint64_t version = 0;
    std::vector<PixelBox> changed;
    bool changedWhole = true;
    std::vector<Span> bands;  // free rows (x: the first row, width: how many)
  };
  struct Key {
    const Font* font;
    std::uint32_t glyph;
    int size;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<const void*>{}(k.font) ^ (static_cast<std::size_t>(k.glyph) * 0x9e3779b97f4a7c15ull) ^
             (static_cast<std::size_t>(k.size) << 40);
    }
  };
  struct Held {
    Entry entry;
    int lastUsed = 0;
    int shelf = -1;  // -1: no pixels
    int slotX = 0, slotWidth = 0;
  };

  static int ClassHeight(int paddedHeight);
  // Adds the span to spans sorted by x, merged with those it touches.
  static void AddSpan(std::vector<Span>& spans, Span s);
  bool AddPage();
  bool Place(int w, int h, Held& held);
  bool PlaceOnShelf(int shelf, int slotWidth, Held& held);
  int OpenShelf(int height);
  void Free(const Held& held);
  // Lets go every glyph last drawn before `before`; the number let go.
  int Evict(int before);
  void MarkChanged(Page& page, const PixelBox& box);

  std::vector<Page> pages_;
  std::vector<Shelf> shelves_;
  std::vector<int> spareShelves_;  // indices of shelves not live
  std::unordered_map<Key, Held, KeyHash> entries_;
  int rasterizations_ = 0;
  int evictions_ = 0;
  std::int64_t uploadedPixels_ = 0;
  std::int64_t usedPixels_ = 0;
  // The frame of the last sweep of idle glyphs and of the last sweep of all
  // glyphs not drawn in the frame: each runs at most once a frame.
  int idleSweptAt_ = -1, allSweptAt_ = -1;
  bool fullReported_ = false;
  GlyphBitmap drawn_;  // the glyph being drawn in
  Entry failed_;       // what Find gives for a glyph with no room
};

}  // namespace engine
