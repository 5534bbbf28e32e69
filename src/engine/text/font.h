#pragma once
// One face of a font file: HarfBuzz shapes runs of text with it, FreeType
// gives its glyphs' boxes and draws their bitmaps. Everything a layout
// needs is in font units (size independent), so one shaping serves every
// size; bitmaps are drawn per pixel size. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct hb_font_t;
struct hb_buffer_t;
struct hb_shape_plan_t;
struct FT_FaceRec_;
struct FT_StreamRec_;

namespace engine {

// A glyph drawn at one pixel size: 8-bit coverage rows, top row first,
// placed `left` pixels right of the pen and `top` pixels above the baseline.
struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0, top = 0;
  std::vector<std::uint8_t> coverage;  // width * height
};

// A glyph of a shaped run, in font units: which glyph, the code point it
// belongs to (index into the run), its advance and its offset from the pen.
// Left unset when made without values: the shaping writes every field.
struct ShapedGlyph {
  std::uint32_t glyph;
  std::uint32_t cluster;
  float advance;
  float xOffset, yOffset;
};

// An allocator whose resize leaves new elements of plain types unset, for
// lists written in place after they grow (setting them to zero first costs
// as much again).
template <class T>
struct UnsetOnResize : std::allocator<T> {
  UnsetOnResize() = default;
  template <class U>
  UnsetOnResize(const UnsetOnResize<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// A shaping's glyphs, grown without being set first.
using ShapedGlyphs = std::vector<ShapedGlyph, UnsetOnResize<ShapedGlyph>>;

class Font {
 public:
  // Opens face `faceIndex` of the file; null with `error` set when the file
  // cannot be read or holds no such face.
  static std::unique_ptr<Font> Open(const std::string& path, int faceIndex, std::string& error);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& path() const { return path_; }
  const std::string& familyName() const { return family_; }
  float unitsPerEm() const { return unitsPerEm_; }
  // Above the baseline (positive) and below it (negative), in font units.
  float ascender() const { return ascender_; }
  float descender() const { return descender_; }
  // Baseline to baseline of single-spaced lines, in font units.
  float lineHeight() const { return lineHeight_; }

  // Whether the face has a glyph of its own for the code point.
  bool HasGlyph(char32_t cp) const;
  // How a shaped run's glyphs follow its code points.
  struct RunOrder {
    bool inOrder = true;  // the clusters never go back
    bool oneEach = true;  // glyph i is code point i's, one glyph each
  };
  // Shapes one run (no line breaks) left to right, appending to `out` one
  // entry per glyph in visual order, clusters indexing `run` plus `first`
  // (where the run starts in a longer text). The run holds Unicode scalar
  // values (no surrogates, nothing past U+10FFFF), as the layout decodes them.
  // With `advance`, each glyph's advance is added to its cluster's entry
  // there, in glyph order (indexed as the clusters are).
  RunOrder Shape(const char32_t* run, std::size_t length, ShapedGlyphs& out, std::uint32_t first = 0,
                 float* advance = nullptr) const;
  // Draws the glyph at `pixelSize` pixels per em into `out` (its coverage's
  // room is kept); an empty bitmap when it has no pixels or cannot be drawn.
  // Nothing is kept here: the glyph atlas holds what has been drawn.
  void DrawGlyph(std::uint32_t glyph, int pixelSize, GlyphBitmap& out);

 private:
  Font() = default;
  std::string path_;
  std::string family_;
  // FreeType reads the file through this stream (glyph by glyph, into its
  // own buffers), which outlives the face.
  std::unique_ptr<FT_StreamRec_> stream_;
  FT_FaceRec_* face_ = nullptr;
  hb_font_t* shaper_ = nullptr;
  hb_buffer_t* buffer_ = nullptr;
  // The shaping plans of the runs' properties met so far (script, language,
  // direction), so that a run does not look its plan up in HarfBuzz's cache.
  struct Plan {
    std::uint32_t direction = 0, script = 0;
    const void* language = nullptr;
    hb_shape_plan_t* plan = nullptr;
  };
  mutable std::vector<Plan> plans_;
  float unitsPerEm_ = 1000.0f;
  float ascender_ = 0.0f, descender_ = 0.0f, lineHeight_ = 0.0f;
  int facePixelSize_ = 0;  // the size FreeType's face is set to
};

}  // namespace engine
