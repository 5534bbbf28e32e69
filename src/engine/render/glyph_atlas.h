#pragma once
// The glyph atlas the UI's texts are drawn from: one coverage picture (8
// bits a pixel, rows bottom-up) where each glyph of each font and pixel size
// is drawn once, by FreeType through its font (engine/text/font.h), the first
// time a text shows it, and stays. Glyphs are packed in shelves with a pixel
// of space around each; the picture grows taller as it fills (places never
// move, so texture coordinates are kept in pixels). Main thread only.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/text/font.h"

namespace engine {

class GlyphAtlas {
 public:
  // Where a glyph lies in the atlas (x, y of its lower-left pixel, width and
  // height), and its placement against the pen: `left` pixels right of it,
  // its top `top` pixels above the baseline. An empty glyph (a space) has
  // no pixels.
  struct Entry {
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0, top = 0;
    bool empty() const { return width == 0 || height == 0; }
  };

  static GlyphAtlas& Get();

  // The glyph at `pixelSize` pixels per em, drawn into the atlas on its first
  // request; an empty entry when the atlas is full.
  const Entry& Find(Font& font, std::uint32_t glyph, int pixelSize);

  int width() const { return width_; }
  int height() const { return height_; }
  // width() * height() coverage values, bottom row first.
  const std::vector<std::uint8_t>& coverage() const { return coverage_; }
  // Goes up with every glyph drawn in.
  int version() const { return version_; }
  // Glyphs drawn into the atlas since the last reset: one per glyph, font and size.
  int rasterizations() const { return rasterizations_; }

  // Empties the atlas (tests, benchmarks).
  void Reset();

 private:
  GlyphAtlas();
  bool Place(int w, int h, int& x, int& y);

  static constexpr int kWidth = 2048;
  static constexpr int kMaxHeight = 4096;
  int width_ = kWidth;
  int height_ = 256;
  std::vector<std::uint8_t> coverage_;
  int version_ = 0;
  int rasterizations_ = 0;
  // Shelves: the current one's bottom, height and fill.
  int shelfY_ = 0, shelfHeight_ = 0, shelfX_ = 0;
  bool fullReported_ = false;
  GlyphBitmap drawn_;  // the glyph being drawn in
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
  std::unordered_map<Key, Entry, KeyHash> entries_;
};

}  // namespace engine
