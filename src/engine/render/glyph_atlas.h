#pragma once
// The glyph atlas the UI's texts are drawn from: pages of coverage (8 bits
// a pixel, rows bottom-up, kPageSize square) where each glyph of each font
// and pixel size is drawn by FreeType through its font (engine/text/font.h)
// the first time a text shows it. A page packs its glyphs bottom-left on a
// skyline, with a pixel of space around each. When no page has room, a page
// whose glyphs no frame has drawn for a while is emptied and reused, else a
// page is added (up to kMaxPages), else the page drawn from longest ago is
// emptied: never one drawn from in the frame under way, and drawing still
// waiting on the device runs before a page it may read is reused. The
// device takes each page's changed boxes, not the whole page. Main thread
// only.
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
  // A page no frame has drawn from for this many frames is reused before
  // another is added.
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
  // request; its page is marked as drawn from in this frame. An empty entry
  // when the pages are full of glyphs drawn in this frame (a warning says so
  // once); a later frame asks again.
  const Entry& Find(Font& font, std::uint32_t glyph, int pixelSize);
  // Marks the pages (a bit each) as drawn from in this frame, as Find does:
  // drawing kept from an earlier frame samples them without asking again.
  void MarkDrawn(std::uint32_t pages);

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
  // font and size), glyphs let go with their pages, and pixels handed to the
  // device.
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

  // A run of the skyline: the columns x .. x + width - 1 are filled up to
  // row y (exclusive).
  struct Segment {
    int x = 0, y = 0, width = 0;
  };
  struct Page {
    std::vector<std::uint8_t> coverage;
    std::uint64_t version = 0;
    std::vector<PixelBox> changed;
    bool changedWhole = true;
    std::vector<Segment> skyline;
    int lastDrawn = -1;  // the last frame a glyph of it was drawn in
    std::int64_t used = 0;  // pixels of its glyphs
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

  bool AddPage();
  // The lowest place of the page's skyline for a w x h box (bottom first,
  // then left); false when none is.
  static bool Fit(const Page& page, int w, int h, int& x, int& y);
  static void Fill(Page& page, int x, int y, int w, int h);
  // A box of w x h in some page, the page's index in `page`.
  bool Place(int w, int h, int& page, int& x, int& y);
  // Lets go of every glyph of the page and empties it.
  void Empty(int page);
  void MarkChanged(Page& page, const PixelBox& box);

  std::vector<Page> pages_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  int rasterizations_ = 0;
  int evictions_ = 0;
  std::int64_t uploadedPixels_ = 0;
  std::int64_t usedPixels_ = 0;
  bool fullReported_ = false;
  GlyphBitmap drawn_;  // the glyph being drawn in
  Entry failed_;       // what Find gives for a glyph with no room
};

}  // namespace engine
