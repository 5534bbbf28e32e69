#pragma once
// Text laid out in a rect: every text measure of the UI comes from here.
// The text is shaped by HarfBuzz on its font (engine/text/font.h), broken
// into lines where ICU's line-break rules allow it (engine/text/line_breaker.h),
// wrapped greedily at the wrap width, aligned in the rect, and, with best
// fit, laid out at the largest whole size that shows every character.
//
// Positions count UTF-16 units of the text, markup included, as the UI's
// text indices do. Rich-text tags (b, i, color, size, material) take no
// room and no part in the break rules, and sit whole on one line. A <quad>
// tag is the place of a picture: its first unit's quad is `size` high (the
// font size when it gives none; "50%" is half of it) and `size` times
// `width` wide, on the baseline, and lines break around it as around any
// object in a text; the tag's other units are empty. An emoji
// code ("[01]") is never broken. Layouts are cached by text and settings
// (Get): an unchanged text costs one lookup. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class Font;

// How a text is laid out: its font and size, its rect (in the rect's own
// space), wrap, alignment, vertical truncation and best fit.
struct TextGeneration {
  Font* font = nullptr;  // null: the default font
  float fontSize = 14.0f;
  float lineSpacing = 1.0f;
  bool richText = true;
  float wrapWidth = 0.0f;  // > 0: lines wrap at this width
  Rect rect;
  int horizontal = 0;  // 0 left, 1 centre, 2 right
  int vertical = 0;    // 0 upper, 1 middle, 2 lower
  bool truncate = false;  // lines below the rect are not shown
  bool bestFit = false;   // the size is the largest in [minSize, maxSize] that shows everything
  int minSize = 10;
  int maxSize = 40;
  friend bool operator==(const TextGeneration&, const TextGeneration&) = default;
};

class TextLayout {
 public:
  struct Line {
    int startCharIdx = 0;  // UTF-16 index of the line's first unit
    float x = 0.0f;        // left end of the line (its alignment in the rect)
    float top = 0.0f;      // top of the line
    float baseline = 0.0f;
    float height = 0.0f;   // the line's pitch (line spacing included)
    float width = 0.0f;    // advance width, trailing spaces left out
  };
  // A glyph to draw: its pen position on the baseline, in the rect's space.
  struct Glyph {
    std::uint32_t glyph = 0;
    int unit = 0;  // the UTF-16 unit it draws
    float x = 0.0f, y = 0.0f;
    Color color{0.0f};  // the colour a <color> tag gives (alpha 0: the text's colour)
  };

  // The layout of the text with these settings, from the cache when laid
  // out before.
  static std::shared_ptr<const TextLayout> Get(std::string_view text, const TextGeneration& g);
  // Lays the text out anew into `out` (no cache; `out`'s buffers are reused).
  static void Build(std::string_view text, const TextGeneration& g, TextLayout& out);
  // Empties the caches (tests, benchmarks).
  static void ClearCache();
  // What the caches hold: at most kMaxCachedBytes, besides the newest
  // layout and shaped text when one alone is larger. A layout handed out
  // stays whole with its holder when the caches let it go.
  static std::size_t CachedBytes();
  static constexpr std::size_t kMaxCachedBytes = std::size_t{24} << 20;
  // The largest size best fit tries (a glyph is drawn at most 4096 pixels
  // high, the atlas's height); the smallest is 0.
  static constexpr int kLargestFitSize = 4096;
  // The most units high a picture tag's room is (its width at most 64 times that).
  static constexpr float kLargestPictureSize = 4096.0f;

  Font* font() const { return font_; }
  const TextGeneration& settings() const { return settings_; }
  // The size the text was laid out at (best fit's choice, else the setting).
  float fontSize() const { return fontSize_; }
  // UTF-16 units of the text, markup included.
  int characterCount() const { return static_cast<int>(caretX_.size()) - 1; }
  // Units shown: all of them but those on lines past the rect's foot (with
  // truncate) and those of a glyph wider than the wrap.
  int visibleCharacterCount() const { return visible_; }
  // Whether every unit is shown.
  bool fits() const { return visible_ == characterCount(); }
  int lineCount() const { return static_cast<int>(lines_.size()); }
  const std::vector<Line>& lines() const { return lines_; }
  // Widest line of the text unwrapped, and height of its wrapped lines.
  float preferredWidth() const { return preferredWidth_; }
  float preferredHeight() const { return preferredHeight_; }
  // The caret's x before unit `unit` (0 to characterCount, clamped).
  float CaretX(int unit) const;
  // The line that holds unit `unit` (the last line for characterCount).
  int LineOfUnit(int unit) const;
  // Four vertices per unit in text order (upper left, upper right, lower
  // right, lower left): a glyph's advance across its line's ascent and
  // descent; a picture's place (a <quad> tag's first unit) its room on the
  // baseline; other tag units, line breaks and the second half of a
  // surrogate pair are empty quads at the pen on the baseline.
  const std::vector<Vector3>& vertices() const { return vertices_; }
  // The glyphs of the shown units.
  const std::vector<Glyph>& glyphs() const { return glyphs_; }
  // The first glyph that unit `unit` draws, or null (a tag, a hidden unit,
  // the second half of a surrogate pair).
  const Glyph* GlyphOfUnit(int unit) const {
    if (unit < 0 || static_cast<std::size_t>(unit) >= unitGlyph_.size()) return nullptr;
    const int g = unitGlyph_[static_cast<std::size_t>(unit)];
    return g < 0 ? nullptr : &glyphs_[static_cast<std::size_t>(g)];
  }

  // ---- measures of plain strings (the default font unless one is given) ----
  // Drops the rich-text tags the engine's text understands (b, i, color,
  // size, material, quad); other angle brackets stay.
  static std::string StripRichText(const std::string& s);
  // Byte length of the tag of that kind (opening or closing) that starts at
  // `i`, 0 when none does.
  static std::size_t RichTagLength(std::string_view s, std::size_t i);
  // The same for a walk over the whole of `s`, given where its last '>'
  // stands (s.rfind('>'), found once): a '<' after it starts no tag and
  // costs no search, so a text of many "<" that nothing closes is read once.
  static std::size_t RichTagLength(std::string_view s, std::size_t i, std::size_t lastClose);
  // UTF-16 units of a UTF-8 text as the layout counts them (a broken byte
  // is one unit).
  static std::int32_t Utf16Length(std::string_view s);
  // Width of one line (no line breaks) at that size.
  static float LineWidth(std::string_view line, float fontSize, Font* font = nullptr);
  // Width of the widest line of a text (tags are text here).
  static float PreferredWidth(std::string_view text, float fontSize, Font* font = nullptr);
  // Height of a text, its lines wrapped at wrapWidth when it is > 0.
  static float PreferredHeight(std::string_view text, float fontSize, float lineSpacing, float wrapWidth,
                               Font* font = nullptr);
  // The vertices of the laid-out text (vertices() of its layout); `out` is refilled.
  static void Generate(std::string_view text, const TextGeneration& g, std::vector<Vector3>& out);

 private:
  friend struct TextLayoutBuilder;
  std::string text_;  // the key, with settings_
  TextGeneration settings_;
  Font* font_ = nullptr;
  float fontSize_ = 0.0f;
  int visible_ = 0;
  float preferredWidth_ = 0.0f, preferredHeight_ = 0.0f;
  std::vector<Line> lines_;
  std::vector<float> caretX_;    // per unit, plus one past the end
  std::vector<int> unitLine_;    // per unit, plus one past the end
  std::vector<Vector3> vertices_;
  std::vector<Glyph> glyphs_;
  std::vector<int> unitGlyph_;  // per unit, the index of its first glyph (-1: none)

  std::size_t HeldBytes() const;
};

}  // namespace engine
