#include "engine/text/text_layout.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <utf8.h>

#include "engine/text/font.h"
#include "engine/text/font_library.h"
#include "engine/text/line_breaker.h"

namespace engine {

// ---- markup ------------------------------------------------------------------

namespace {

// Where the name of the tag whose '<' is at `i` ends, when it is a name of
// the engine's tags: the tag runs to its first '>', a '/' may lead it, and
// its name runs to the first '=' or ' ' in it. npos otherwise. The name is
// read before any '>' is looked for, so a '<' of no tag costs a few bytes.
std::size_t RichTagNameEnd(std::string_view s, std::size_t i) {
  static constexpr std::string_view kTags[] = {"b", "i", "color", "size", "material", "quad"};
  if (i >= s.size() || s[i] != '<') return std::string_view::npos;
  std::size_t at = i + 1;
  if (at < s.size() && s[at] == '/') ++at;
  for (const std::string_view k : kTags) {
    const std::size_t end = at + k.size();
    if (end < s.size() && s.compare(at, k.size(), k) == 0 && (s[end] == '=' || s[end] == ' ' || s[end] == '>'))
      return end;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t TextLayout::RichTagLength(std::string_view s, std::size_t i) {
  const std::size_t name = RichTagNameEnd(s, i);
  if (name == std::string_view::npos) return 0;
  const std::size_t close = s.find('>', name);
  return close == std::string_view::npos ? 0 : close + 1 - i;
}

std::size_t TextLayout::RichTagLength(std::string_view s, std::size_t i, std::size_t lastClose) {
  const std::size_t name = RichTagNameEnd(s, i);
  if (name == std::string_view::npos || lastClose == std::string_view::npos || name > lastClose) return 0;
  return s.find('>', name) + 1 - i;
}

std::string TextLayout::StripRichText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  const std::size_t lastClose = s.rfind('>');
  for (std::size_t i = 0; i < s.size();) {
    if (const std::size_t tag = RichTagLength(s, i, lastClose)) {
      i += tag;
      continue;
    }
    out += s[i++];
  }
  return out;
}

namespace {

// A code point that the fast cases of NextCodePoint leave, through the
// library's checks; a broken byte is one U+FFFD.
char32_t CheckedCodePoint(std::string_view t, std::size_t i, std::size_t& bytes) {
  auto it = t.begin() + static_cast<std::ptrdiff_t>(i);
  const auto start = it;
  try {
    const std::uint32_t cp = utf8::next(it, t.end());
    bytes = static_cast<std::size_t>(it - start);
    return static_cast<char32_t>(cp);
  } catch (const utf8::exception&) {
    bytes = 1;
    return U'\uFFFD';
  }
}

// The next code point and its byte length; a broken byte is one U+FFFD.
inline char32_t NextCodePoint(std::string_view t, std::size_t i, std::size_t& bytes) {
  // The common cases without the library's checks: ASCII, and the three
  // bytes of a character of the basic plane whose lead byte rules out
  // overlong forms and surrogates (Chinese text is all such).
  const auto c0 = static_cast<unsigned char>(t[i]);
  if (c0 < 0x80) {
    bytes = 1;
    return static_cast<char32_t>(c0);
  }
  if (((c0 >= 0xe1 && c0 <= 0xec) || c0 == 0xee || c0 == 0xef) && i + 2 < t.size()) {
    const auto c1 = static_cast<unsigned char>(t[i + 1]), c2 = static_cast<unsigned char>(t[i + 2]);
    if ((c1 & 0xc0) == 0x80 && (c2 & 0xc0) == 0x80) {
      bytes = 3;
      return static_cast<char32_t>(((c0 & 0x0fu) << 12) | ((c1 & 0x3fu) << 6) | (c2 & 0x3fu));
    }
  }
  return CheckedCodePoint(t, i, bytes);
}

int UnitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// A unit's quad: its advance wide from x0, between the line's ascent
// (`upper`) and descent (`lower`); a unit without an advance collapses to a
// point on the baseline.
[[gnu::always_inline]] inline void WriteQuad(Vector3* q, float x0, float advance, float upper, float lower,
                                             float baseline) {
  if (advance > 0.0f) {
    q[0] = Vector3(x0, upper, 0.0f);
    q[1] = Vector3(x0 + advance, upper, 0.0f);
    q[2] = Vector3(x0 + advance, lower, 0.0f);
    q[3] = Vector3(x0, lower, 0.0f);
  } else {
    q[0] = q[1] = q[2] = q[3] = Vector3(x0, baseline, 0.0f);
  }
}

// A colour of a <color=...> tag: #rrggbb, #rrggbbaa or a few names.
bool ParseColor(std::string_view v, Color& out) {
  if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
  if (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
  if (!v.empty() && v.front() == '#') {
    v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 8) return false;
    std::uint32_t n = 0;
    for (char c : v) {
      int d = 0;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      n = n * 16 + static_cast<std::uint32_t>(d);
    }
    if (v.size() == 6) n = (n << 8) | 0xffu;
    out = Color(static_cast<float>((n >> 24) & 0xff) / 255.0f, static_cast<float>((n >> 16) & 0xff) / 255.0f,
                static_cast<float>((n >> 8) & 0xff) / 255.0f, static_cast<float>(n & 0xff) / 255.0f);
    return true;
  }
  static const struct {
    const char* name;
    Color c;
  } kNames[] = {{"red", {1, 0, 0, 1}},    {"green", {0, 0.5f, 0, 1}}, {"blue", {0, 0, 1, 1}},
                {"white", {1, 1, 1, 1}},  {"black", {0, 0, 0, 1}},    {"yellow", {1, 1, 0, 1}},
                {"cyan", {0, 1, 1, 1}},   {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
                {"lime", {0, 1, 0, 1}},   {"magenta", {1, 0, 1, 1}}};
  for (const auto& k : kNames)
    if (v == k.name) {
      out = k.c;
      return true;
    }
  return false;
}

}  // namespace

// The shaping writes its lists in place at the text's byte count and cuts
// them to what the text holds: they grow without being set first.
template <class T>
using Written = std::vector<T, UnsetOnResize<T>>;

// What a text is on its font, whatever its size: its units, its visible code
// points with their advances and break opportunities, and its glyphs.
struct ShapedText {
  enum Kind : std::uint8_t { kGlyph, kTrail, kTag, kClosingTag };
  // kControl: a control character (no ink; any but a tab ends a shaped run).
  // kMandatory: a line ends after it (line break classes BK, CR, LF, NL).
  // kQuad: the place of a picture (a <quad> tag's object code point).
  // kBracket: '[', which may open an emoji code.
  enum Flag : std::uint8_t {
    kSpace = 1, kNoStart = 2, kNoEnd = 4, kInCode = 8, kControl = 16, kMandatory = 32, kQuad = 64, kBracket = 128
  };
  // The room a <quad> tag takes, in units of the layout or in shares of the
  // font size: `size` high and `size` times `width` wide.
  struct Measure {
    float units = 0.0f, perSize = 0.0f;
    float At(float fontSize) const { return units + perSize * fontSize; }
  };
  struct QuadRoom {
    std::int32_t cp;  // its object code point
    Measure height, width;
  };
  struct Unit {
    std::int32_t cp;  // its code point; for a tag, the next visible code point
    Kind kind;
  };
  std::string text;  // the key, with font and richText (of a cached one; Make leaves it)
  Font* font = nullptr;
  bool richText = true;

  // The lists of units and of code points are kept at least as long as the
  // longest text made into them (they are written at its byte count): the
  // text's own are the first unitCount and cpCount entries.
  std::size_t unitCount = 0, cpCount = 0;
  // Each unit is the code point of its index (no tags, no pairs: most
  // texts). Then units, cpUnit and cpColor are left unwritten, but for a
  // shaping whose clusters go back (whose units are placed one by one).
  bool unitsAreCps = false;
  Written<Unit> units;
  Written<char32_t> cps;      // visible code points (tags left out)
  Written<std::int32_t> cpUnit;
  std::vector<float> advance;     // font units
  std::vector<std::uint8_t> breaks;
  Written<std::uint8_t> flags;
  Written<std::uint16_t> cpColor;  // index into palette, 0: none
  std::vector<Color> palette;
  ShapedGlyphs glyphs;     // clusters index cps
  // The glyphs' clusters never go back (as HarfBuzz gives them for text
  // laid left to right), so a code point's glyphs follow the previous one's.
  bool clustersInOrder = true;
  // Glyph i is code point i's, one glyph for each code point (most texts).
  bool oneGlyphEach = false;
  // Whether a code point of the mandatory break classes (BK, CR, LF, NL:
  // '\n' among them) is in the text: without one no break is a hard one.
  bool lineBreaks = false;
  // The break opportunities (`breaks`, and the emoji codes' kInCode) are
  // found as a layout needs them: a text laid out on one line it fits,
  // without a line break character, never asks the break rules, and a text
  // without one, a surrogate pair or an emoji code asks them only as far as
  // its last line's start (`walked`: every break up to there is known).
  // Their room is made with the text's, so that it holds them all.
  bool breaksFound = false;
  bool hasPairs = false, hasBrackets = false;
  std::size_t utf16Count = 0;
  std::uint64_t walk = 0;
  std::int32_t walked = 0;
  Written<char16_t> utf16;          // the visible code points, for the break rules
  std::vector<std::uint32_t> utf16Cp;   // the code point of each of those units (only with pairs)
  std::vector<char32_t> run;           // scratch
  std::vector<std::uint16_t> colorStack;  // scratch
  std::vector<QuadRoom> quads;            // in text order

  void Make(std::string_view t, Font* f, bool rich);
  void FindBreaks();
  // Every break up to code point `upTo` known.
  void KnowBreaksTo(std::int32_t upTo);
  std::size_t HeldBytes() const;

 private:
  std::size_t Tag(std::string_view t, std::size_t i, std::size_t tag, std::size_t next, std::size_t unit,
                  std::uint16_t& color);
  // Where Make's pass stands: code points, units and UTF-16 units written.
  struct Pass {
    std::size_t cps, units, utf16;
  };
  Pass Quad(std::string_view t, std::size_t i, std::size_t tag, Pass at, std::uint16_t color, bool pairs);
  // A tag at `i`: a picture's place, or markup (Tag).
  Pass Tagged(std::string_view t, std::size_t i, std::size_t tag, Pass at, std::uint16_t& color, bool pairs);
  void DropPictureGlyphs();
  void WriteUnitsOfCps(std::size_t count);
  // Make's pass from the first tag or pair on, from `at` and byte `i`;
  // returns where it ends and ors the code points' flags into `seen`.
  Pass MakeMarked(std::string_view t, std::size_t i, Pass at, std::uint8_t& seen, bool& pairs);
  void ShapePictures(float* advanceAt);
  Font::RunOrder ShapeRuns(float* advanceAt);
  void KeepEmojiCodesWhole();
};

namespace {

bool IsControl(char32_t cp) { return cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0); }

// The break flags of a code point from ICU's properties (kSpace, kNoStart,
// kNoEnd, kMandatory), and kControl.
std::uint8_t FlagsFromIcu(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  const auto lb = static_cast<ULineBreak>(u_getIntPropertyValue(c, UCHAR_LINE_BREAK));
  std::uint8_t f = 0;
  if (cp == ' ' || cp == '\t' || cp == 0x3000 || u_isUWhiteSpace(c)) f |= ShapedText::kSpace;
  if (lb == U_LB_CLOSE_PUNCTUATION || lb == U_LB_CLOSE_PARENTHESIS || lb == U_LB_EXCLAMATION ||
      lb == U_LB_INFIX_NUMERIC || lb == U_LB_NONSTARTER)
    f |= ShapedText::kNoStart;
  if (lb == U_LB_OPEN_PUNCTUATION) f |= ShapedText::kNoEnd;
  if (lb == U_LB_MANDATORY_BREAK || lb == U_LB_CARRIAGE_RETURN || lb == U_LB_LINE_FEED || lb == U_LB_NEXT_LINE)
    f |= ShapedText::kMandatory;
  if (IsControl(cp)) f |= ShapedText::kControl;
  if (cp == '[') f |= ShapedText::kBracket;
  return f;
}

// The same, kept by blocks of 256 code points of the basic plane as they are
// first met (the properties never change), so that a text asks ICU once per
// block rather than twice per character. A block whose code points all have
// the same flags (the blocks of Chinese characters) keeps them in one byte
// of a small table that stays in the cache; the others a byte each, in a
// table of the whole plane whose pages are touched only for such blocks.
// 0: not read yet; kMixed: see the block's own bytes; else the flags plus kUniform.
constexpr std::uint8_t kMixed = 1, kUniform = 2;
std::uint8_t blockKinds[256];
std::uint8_t mixedBlocks[256][256];

// A block of the basic plane first met: its flags read from ICU.
[[gnu::noinline]] std::uint8_t ReadBlock(char32_t cp) {
  const std::size_t block = cp >> 8;
  std::uint8_t* const b = mixedBlocks[block];
  const char32_t first = cp & ~char32_t{0xff};
  bool uniform = true;
  for (char32_t k = 0; k < 256; ++k) {
    b[k] = FlagsFromIcu(first + k);
    uniform = uniform && b[k] == b[0];
  }
  blockKinds[block] = uniform ? static_cast<std::uint8_t>(b[0] + kUniform) : kMixed;
  return b[cp & 0xff];
}

[[gnu::always_inline]] inline std::uint8_t BreakFlags(char32_t cp) {
  if (cp >= 0x10000) return FlagsFromIcu(cp);
  const std::size_t block = cp >> 8;
  const std::uint8_t kind = blockKinds[block];
  if (kind >= kUniform) return static_cast<std::uint8_t>(kind - kUniform);
  if (kind == kMixed) return mixedBlocks[block][cp & 0xff];
  return ReadBlock(cp);
}

}  // namespace

// A rich-text tag of `tag` bytes at `i` before code point `next`: its units
// (none of them drawn) and its colour, if it opens or closes one.
// Its units are written from `unit` on; returns the unit after them.
std::size_t ShapedText::Tag(std::string_view t, std::size_t i, std::size_t tag, std::size_t next, std::size_t unit,
                            std::uint16_t& color) {
  const bool closing = t[i + 1] == '/';
  const std::string_view body = t.substr(i + 1, tag - 2);
  if (body.substr(0, 6) == "color=") {
    Color c;
    if (ParseColor(body.substr(6), c) && palette.size() < 0xffff) {
      palette.push_back(c);
      colorStack.push_back(static_cast<std::uint16_t>(palette.size() - 1));
    } else {
      colorStack.push_back(colorStack.empty() ? 0 : colorStack.back());
    }
  } else if (body == "/color" && !colorStack.empty()) {
    colorStack.pop_back();
  }
  color = colorStack.empty() ? 0 : colorStack.back();
  for (std::size_t k = i; k < i + tag;) {
    std::size_t n = 0;
    const char32_t cp = NextCodePoint(t, k, n);
    k += n;
    for (int u = 0; u < UnitsOf(cp); ++u)
      units[unit++] = {static_cast<std::int32_t>(next), closing ? kClosingTag : kTag};
  }
  return unit;
}

namespace {

// The value of attribute `key` of a tag's body (its last, as a name before
// it may hold anything), up to a blank or the closing slash.
std::string_view TagValue(std::string_view body, std::string_view key) {
  std::size_t at = std::string_view::npos;
  for (std::size_t k = body.find(key); k != std::string_view::npos; k = body.find(key, k + 1))
    if (k > 0 && body[k - 1] == ' ') at = k;
  if (at == std::string_view::npos) return {};
  std::string_view v = body.substr(at + key.size());
  return v.substr(0, std::min(v.find(' '), v.find('/')));
}

// A number of a tag (".5", "44", "50%": a share of the font size), kept
// within [0, limit]; `fallback` when it is missing or no number.
ShapedText::Measure TagMeasure(std::string_view v, float limit, ShapedText::Measure fallback) {
  const bool percent = !v.empty() && v.back() == '%';
  if (percent) v.remove_suffix(1);
  float x = 0.0f;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !(x >= 0.0f)) return fallback;
  ShapedText::Measure m;
  if (percent) m.perSize = std::min(x / 100.0f, limit);
  else m.units = std::min(x, limit);
  return m;
}

// U+FFFC OBJECT REPLACEMENT CHARACTER: what a picture is to the break rules.
constexpr char32_t kObject = 0xfffc;

}  // namespace

// A <quad> tag of `tag` bytes at `i`: the place of a picture, one code point
// that the tag's first unit draws as a quad of the room the tag asks for,
// `size` high (the font size when it gives none) and `size` times `width`
// wide, on the baseline, which a line may end before and after as at any
// object in a text. Its other units are tags that stay with it. Written
// from `at` on (out of Make's pass, which it would only slow); returns where
// the pass goes on.
ShapedText::Pass ShapedText::Quad(std::string_view t, std::size_t i, std::size_t tag, Pass at, std::uint16_t color,
                                  bool pairs) {
  const std::size_t n = at.cps;
  std::size_t unit = at.units;
  // A picture is at most this many units high, and this many times as wide.
  constexpr float kMostUnits = TextLayout::kLargestPictureSize, kMostRatio = 64.0f;
  const std::string_view body = t.substr(i + 1, tag - 2);
  QuadRoom q{static_cast<std::int32_t>(n), {}, {}};
  q.height = TagMeasure(TagValue(body, "size="), kMostUnits, Measure{0.0f, 1.0f});
  const Measure ratio = TagMeasure(TagValue(body, "width="), kMostRatio, Measure{1.0f, 0.0f});
  const float r = std::min(ratio.units + ratio.perSize, kMostRatio);
  q.width = Measure{q.height.units * r, q.height.perSize * r};
  quads.push_back(q);
  cpUnit[n] = static_cast<std::int32_t>(unit);
  cps[n] = kObject;
  cpColor[n] = color;
  flags[n] = FlagsFromIcu(kObject) | kQuad;
  units[unit++] = {static_cast<std::int32_t>(n), kGlyph};
  for (std::size_t k = i + 1; k < i + tag;) {
    std::size_t bytes = 0;
    const char32_t cp = NextCodePoint(t, k, bytes);
    k += bytes;
    for (int u = 0; u < UnitsOf(cp); ++u) units[unit++] = {static_cast<std::int32_t>(n + 1), kClosingTag};
  }
  utf16[at.utf16] = static_cast<char16_t>(kObject);
  if (pairs) utf16Cp.push_back(static_cast<std::uint32_t>(n));
  return {n + 1, unit, at.utf16 + 1};
}

// Out of Make's pass, which a call per tag slows less than its code would.
[[gnu::noinline]] ShapedText::Pass ShapedText::Tagged(std::string_view t, std::size_t i, std::size_t tag, Pass at,
                                                      std::uint16_t& color, bool pairs) {
  if (t.compare(i + 1, 4, "quad") == 0) return Quad(t, i, tag, at, color, pairs);
  return {at.cps, Tag(t, i, tag, at.cps, at.units, color), at.utf16};
}

// A picture's place draws nothing of the font: its glyphs go.
[[gnu::noinline]] void ShapedText::DropPictureGlyphs() {
  std::erase_if(glyphs, [&](const ShapedGlyph& g) { return (flags[g.cluster] & kQuad) != 0; });
}

// Shaped in runs between control characters (line breaks take no room); a
// tab is shaped as a space. Advances are added into `advanceAt` when given.
Font::RunOrder ShapedText::ShapeRuns(float* advanceAt) {
  const std::size_t n = cpCount;
  Font::RunOrder order;
  std::size_t s = 0;
  while (s < n) {
    if (IsControl(cps[s]) && cps[s] != '\t') {
      ++s;
      continue;
    }
    std::size_t e = s;
    bool tabs = false;
    while (e < n && (!IsControl(cps[e]) || cps[e] == '\t')) {
      tabs = tabs || cps[e] == '\t';
      ++e;
    }
    const char32_t* text = cps.data() + s;
    if (tabs) {
      run.assign(cps.begin() + static_cast<std::ptrdiff_t>(s), cps.begin() + static_cast<std::ptrdiff_t>(e));
      std::replace(run.begin(), run.end(), U'\t', U' ');
      text = run.data();
    }
    const Font::RunOrder run = font->Shape(text, e - s, glyphs, static_cast<std::uint32_t>(s), advanceAt);
    // A later run's clusters start past the earlier runs' code points.
    order.inOrder = order.inOrder && run.inOrder;
    order.oneEach = order.oneEach && run.oneEach;
    s = e;
  }
  return order;
}

// An emoji code, "[" with one to four letters or digits and "]", is one
// piece: no break inside it.
void ShapedText::KeepEmojiCodesWhole() {
  const std::size_t n = cpCount;
  for (std::size_t i = 0; i < n; ++i) {
    if (cps[i] != '[') continue;
    std::size_t j = i + 1;
    while (j < n && j - i <= 4 && cps[j] < 0x80 && std::isalnum(static_cast<int>(cps[j]))) ++j;
    if (j > i + 1 && j < n && cps[j] == ']') {
      for (std::size_t k = i + 1; k <= j; ++k) {
        breaks[k] = breaks[k] == LineBreaker::kHard ? LineBreaker::kHard : LineBreaker::kNone;
        flags[k] |= kInCode;
      }
      i = j;
    }
  }
}

// Out of Make's pass over a text without tags or pairs (most texts), which
// its code would only slow.
[[gnu::noinline]] ShapedText::Pass ShapedText::MakeMarked(std::string_view t, std::size_t i, Pass at,
                                                          std::uint8_t& seen, bool& pairs) {
  std::size_t n = at.cps, nu = at.units, n16 = at.utf16;
  WriteUnitsOfCps(n);
  Unit* const unitAt = units.data();
  char32_t* const cpAt = cps.data();
  std::int32_t* const cpUnitAt = cpUnit.data();
  std::uint16_t* const colorAt = cpColor.data();
  std::uint8_t* const flagsAt = flags.data();
  char16_t* const utf16At = utf16.data();
  const std::size_t size = t.size();
  const bool rich = richText;
  std::uint16_t color = 0;
  const std::size_t lastClose = rich ? t.rfind('>') : std::string_view::npos;
  while (i < size) {
    if (rich && t[i] == '<') {
      if (const std::size_t tag = TextLayout::RichTagLength(t, i, lastClose)) {
        const Pass next = Tagged(t, i, tag, {n, nu, n16}, color, pairs);
        n = next.cps;
        nu = next.units;
        n16 = next.utf16;
        i += tag;
        continue;
      }
    }
    std::size_t bytes = 0;
    const char32_t cp = NextCodePoint(t, i, bytes);
    i += bytes;
    const std::uint8_t fl = BreakFlags(cp);
    seen |= fl;
    cpUnitAt[n] = static_cast<std::int32_t>(nu);
    cpAt[n] = cp;
    colorAt[n] = color;
    flagsAt[n] = fl;
    unitAt[nu++] = {static_cast<std::int32_t>(n), kGlyph};
    if (cp >= 0x10000) {
      unitAt[nu++] = {static_cast<std::int32_t>(n), kTrail};
      if (!pairs) {
        // From the first pair on, units and code points part: the map
        // starts with the units before it, one each.
        pairs = true;
        utf16Cp.resize(n16);
        for (std::size_t k = 0; k < n16; ++k) utf16Cp[k] = static_cast<std::uint32_t>(k);
      }
      utf16At[n16++] = static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10));
      utf16At[n16++] = static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff));
      utf16Cp.push_back(static_cast<std::uint32_t>(n));
      utf16Cp.push_back(static_cast<std::uint32_t>(n));
    } else {
      utf16At[n16++] = static_cast<char16_t>(cp);
      if (pairs) utf16Cp.push_back(static_cast<std::uint32_t>(n));
    }
    ++n;
  }
  return {n, nu, n16};
}

void ShapedText::Make(std::string_view t, Font* f, bool rich) {
  font = f;
  richText = rich;
  // The first colour is "none"; the tags add the others.
  if (palette.size() != 1) palette.assign(1, Color(0.0f));
  colorStack.clear();
  utf16Cp.clear();
  quads.clear();
  // One pass over the bytes: a byte is at most one unit and one code point
  // (a pair's two units take four bytes), so each list is written in place
  // at that size and cut to what the text holds. The lists are written
  // through pointers held here: a byte stored through the lists would
  // otherwise have every list's start read again from memory.
  if (cps.size() < t.size()) {
    units.resize(t.size());
    cps.resize(t.size());
    cpUnit.resize(t.size());
    cpColor.resize(t.size());
    flags.resize(t.size());
    utf16.resize(t.size());
  }
  char32_t* const cpAt = cps.data();
  std::uint8_t* const flagsAt = flags.data();
  char16_t* const utf16At = utf16.data();
  const std::size_t size = t.size();
  std::size_t i = 0, n = 0;
  std::uint8_t seen = 0;  // the flags of every code point, or'ed
  // Up to the first tag or pair, each code point is one unit, uncoloured:
  // only the code points, their flags and UTF-16 are written (the rest, if
  // any, is read out of this pass).
  while (i < size) {
    std::size_t bytes = 0;
    const char32_t cp = NextCodePoint(t, i, bytes);
    if ((cp == '<' && rich) || cp >= 0x10000) break;
    i += bytes;
    const std::uint8_t fl = BreakFlags(cp);
    seen |= fl;
    cpAt[n] = cp;
    flagsAt[n] = fl;
    utf16At[n] = static_cast<char16_t>(cp);
    ++n;
  }
  unitsAreCps = i == size;
  bool pairs = false;
  Pass at{n, n, n};
  if (!unitsAreCps) {
    // Its own flags: `seen` stays in a register through the pass above.
    std::uint8_t seenMarked = 0;
    at = MakeMarked(t, i, at, seenMarked, pairs);
    seen |= seenMarked;
  }
  n = at.cps;
  unitCount = at.units;
  cpCount = n;
  lineBreaks = (seen & kMandatory) != 0;

  advance.assign(n, 0.0f);
  glyphs.clear();
  clustersInOrder = true;
  oneGlyphEach = false;
  if (font && n > 0) {
    // The shaping adds up each code point's advance as it copies the glyphs,
    // but for a text with pictures, whose glyphs go first.
    const bool pictures = !quads.empty();
    float* const advanceAt = advance.data();
    const Font::RunOrder order =
        !(seen & kControl) ? font->Shape(cps.data(), n, glyphs, 0, pictures ? nullptr : advanceAt)
                           : ShapeRuns(pictures ? nullptr : advanceAt);
    if (pictures) {
      ShapePictures(advanceAt);
    } else {
      clustersInOrder = order.inOrder;
      oneGlyphEach = order.oneEach && glyphs.size() == n;
    }
  }
  if (unitsAreCps && !clustersInOrder) WriteUnitsOfCps(n);
  utf16Count = at.utf16;
  hasPairs = pairs;
  hasBrackets = (seen & kBracket) != 0;
  breaksFound = false;
  walk = 0;
  walked = 0;
  breaks.reserve(n);
}

void ShapedText::FindBreaks() {
  LineBreaker::Find(utf16.data(), utf16Count, hasPairs ? utf16Cp.data() : nullptr, cpCount, lineBreaks, breaks);
  if (hasBrackets) KeepEmojiCodesWhole();
  breaksFound = true;
}

void ShapedText::KnowBreaksTo(std::int32_t upTo) {
  if (breaksFound || upTo <= walked) return;
  if (lineBreaks || hasPairs || hasBrackets) {
    FindBreaks();
    return;
  }
  walked = LineBreaker::Walk(utf16.data(), cpCount, upTo, walk, breaks);
  breaksFound = walked >= static_cast<std::int32_t>(cpCount);
}

// A picture's place draws nothing of the font (its room is the layout's):
// its glyphs go, then the advances are added up from those left.
[[gnu::noinline]] void ShapedText::ShapePictures(float* advanceAt) {
  DropPictureGlyphs();
  std::uint32_t last = 0;
  bool inOrder = true;
  for (const ShapedGlyph& g : glyphs) {
    advanceAt[g.cluster] += g.advance;
    inOrder = inOrder && g.cluster >= last;
    last = g.cluster;
  }
  clustersInOrder = inOrder;
}

// The first `count` units as the code points of their indices, uncoloured.
void ShapedText::WriteUnitsOfCps(std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    units[k] = {static_cast<std::int32_t>(k), kGlyph};
    cpUnit[k] = static_cast<std::int32_t>(k);
    cpColor[k] = 0;
  }
}

// The builder's working lists, kept from layout to layout with their room.
struct LayoutScratch {
  std::vector<std::int32_t> lineStartCp;
  std::vector<std::int32_t> cpLine;
  std::vector<float> penAtCp;
  std::vector<float> advance;  // a text with pictures: its advances at a size
};

// Lays a shaped text out at a size in a rect.
struct TextLayoutBuilder {
  ShapedText& s;  // its breaks found when the wrap first needs them
  const TextGeneration& g;
  TextLayout& out;
  std::vector<std::int32_t>& lineStartCp;
  std::vector<std::int32_t>& cpLine;
  std::vector<float>& penAtCp;
  std::vector<float>& sizedAdvance;
  // Each code point's advance in font units: the shaped text's, or, for a
  // text with pictures, those with each picture's room at the size last
  // given to SizeRooms.
  const float* advance;
  TextLayoutBuilder(ShapedText& shaped, const TextGeneration& settings, TextLayout& layout, LayoutScratch& w)
      : s(shaped), g(settings), out(layout), lineStartCp(w.lineStartCp), cpLine(w.cpLine), penAtCp(w.penAtCp),
        sizedAdvance(w.advance), advance(shaped.advance.data()) {}

  static constexpr float kEpsilon = 1e-3f;

  float Scale(float size) const { return s.font ? size / s.font->unitsPerEm() : 0.0f; }

  // A picture's room is in the layout's units (or in shares of the font
  // size), whatever the font's: its advance at `size` is made for it. The
  // other advances are copied once per layout, whatever the sizes tried.
  void SizeRooms(float size) {
    if (s.quads.empty()) return;
    const float scale = Scale(size);
    if (advance != sizedAdvance.data()) {
      sizedAdvance.assign(s.advance.begin(), s.advance.begin() + static_cast<std::ptrdiff_t>(s.cpCount));
      advance = sizedAdvance.data();
    }
    for (const ShapedText::QuadRoom& q : s.quads)
      sizedAdvance[static_cast<std::size_t>(q.cp)] = scale > 0.0f ? q.width.At(size) / scale : 0.0f;
  }

  // Whether a line may start at code point p (> start).
  bool MayStartAt(std::int32_t p) const {
    const auto up = static_cast<std::size_t>(p);
    return advance[up] > 0.0f && !(s.flags[up] & (ShapedText::kInCode | ShapedText::kNoStart)) &&
           !(s.flags[up - 1] & ShapedText::kNoEnd);
  }

  // Where a line that overflows at code point i, with no break allowed
  // since `start`, breaks: the last place that keeps emoji codes whole and
  // closing punctuation off the line's start, else at i.
  std::int32_t ForcedBreak(std::int32_t start, std::int32_t i) const {
    for (std::int32_t p = i; p > start; --p)
      if (MayStartAt(p)) return p;
    return i;
  }

  // The first code point past the wrap that stays on its line (a glyph wider
  // than the wrap, or one after spaces that ran past it), and its line; -1
  // when none does. Found by Wrap for Visible.
  std::int32_t overflowCp = -1;
  std::size_t overflowLine = 0;

  // The lines' first code points at `size`. A text with a line break
  // character has its breaks found first (its hard ones end lines); the
  // others find theirs as their lines overflow.
  void Wrap(float size) {
    if (s.lineBreaks) {
      if (!s.breaksFound) s.FindBreaks();
      Wrap<true>(size);
    } else {
      Wrap<false>(size);
    }
  }

  // The last place from `p` back to past `start` where a line may break.
  std::int32_t LastBreak(std::int32_t start, std::int32_t p) const {
    const std::uint8_t* const breaks = s.breaks.data();
    for (; p > start; --p)
      if (breaks[static_cast<std::size_t>(p)] == LineBreaker::kSoft) return p;
    return -1;
  }

  // Without `lineBreaks` the text holds no line break character, so no
  // break is a hard one and no code point follows a '\n': the line's last
  // break is looked for only where ink passes the wrap, from there back,
  // with the breaks known that far.
  template <bool lineBreaks>
  void Wrap(float size) {
    SizeRooms(size);
    const float* const advanceAt = advance;
    const std::uint8_t* const breaks = s.breaks.data();
    const std::uint8_t* const flags = s.flags.data();
    const char32_t* const cps = s.cps.data();
    const float scale = Scale(size);
    const float wrap = g.wrapWidth;
    const auto n = static_cast<std::int32_t>(s.cpCount);
    lineStartCp.assign(1, 0);
    overflowCp = -1;
    // The current line's first code point past the wrap; it is the line's
    // own once the line ends before it.
    std::int32_t pending = -1;
    const auto endLine = [&] {
      if (pending >= 0 && overflowCp < 0) {
        overflowCp = pending;
        overflowLine = lineStartCp.size() - 1;
      }
      pending = -1;
    };
    std::int32_t start = 0, lastBreak = -1, i = 0;
    float x = 0.0f;
    while (i < n) {
      const auto ui = static_cast<std::size_t>(i);
      if (lineBreaks && i > start && (breaks[ui] == LineBreaker::kHard || cps[ui - 1] == '\n')) {
        endLine();
        lineStartCp.push_back(i);
        start = i;
        lastBreak = -1;
        x = 0.0f;
      } else if (lineBreaks && i > start && breaks[ui] == LineBreaker::kSoft) {
        lastBreak = i;
      }
      const float a = advanceAt[ui] * scale;
      const bool ink = !(flags[ui] & ShapedText::kSpace);
      if (wrap > 0.0f && ink && x + a > wrap + kEpsilon) {
        if (i > start && a > 0.0f) {
          if constexpr (!lineBreaks) {
            s.KnowBreaksTo(i);
            lastBreak = LastBreak(start, i);
          }
          const std::int32_t b = lastBreak > start ? lastBreak : ForcedBreak(start, i);
          if (pending >= b) pending = -1;  // it goes to the next line with the rest
          endLine();
          lineStartCp.push_back(b);
          start = b;
          lastBreak = -1;
          x = 0.0f;
          i = b;
          continue;
        }
        if (pending < 0) pending = i;
      }
      x += a;
      ++i;
    }
    endLine();
    // A final line break opens an empty last line.
    if (lineBreaks && n > 0 && cps[static_cast<std::size_t>(n - 1)] == '\n') lineStartCp.push_back(n);
  }

  std::int32_t LineEnd(std::size_t line) const {
    return line + 1 < lineStartCp.size() ? lineStartCp[line + 1] : static_cast<std::int32_t>(s.cpCount);
  }

  // Lines shown, and the code point from which nothing is shown (the first
  // past the wrap on an overflowing line, or the first of a hidden line), at
  // the size Wrap last wrapped at.
  void Visible(float size, std::size_t& shownLines, std::int32_t& firstHiddenCp) const {
    const float scale = Scale(size);
    const float pitch = s.font ? s.font->lineHeight() * scale * g.lineSpacing : 0.0f;
    shownLines = lineStartCp.size();
    if (g.truncate && pitch > 0.0f) {
      // A box of no height (0, below 0 or of no number) holds no line, and
      // one of any height all the lines there are.
      const float fit = std::floor((g.rect.height + kEpsilon) / pitch);
      if (!(fit >= 1.0f)) shownLines = 0;
      else if (fit < static_cast<float>(shownLines)) shownLines = static_cast<std::size_t>(fit);
    }
    firstHiddenCp = shownLines < lineStartCp.size() ? lineStartCp[shownLines] : static_cast<std::int32_t>(s.cpCount);
    if (g.wrapWidth <= 0.0f) return;
    if (overflowCp >= 0 && overflowLine < shownLines) {
      firstHiddenCp = overflowCp;
      shownLines = overflowLine + 1;
    }
  }

  // The first unit not shown when code points from `cp` on are hidden and
  // units are on lines up to `shownLines`.
  int FirstHiddenUnit(std::int32_t cp) const {
    if (cp >= static_cast<std::int32_t>(s.cpCount)) return static_cast<int>(s.unitCount);
    return s.unitsAreCps ? cp : s.cpUnit[static_cast<std::size_t>(cp)];
  }

  void Run() {
    Font* font = s.font;
    out.font_ = font;
    out.settings_ = g;
    float size = g.fontSize;
    std::size_t shownLines = 0;
    std::int32_t hiddenCp = 0;
    const int unitCount = static_cast<int>(s.unitCount);
    if (g.bestFit) {
      // Each size tried is a whole wrap, one size after another: the sizes
      // a script may set are kept to those a glyph can be drawn at (the
      // atlas is 4096 pixels high), so that a maximum of 2^31 - 1 is not two
      // billion wraps in one frame, and a minimum below 0 cannot step past
      // the smallest int.
      const int lo = std::clamp(g.minSize, 0, TextLayout::kLargestFitSize);
      const int hi = std::clamp(std::max(g.maxSize, g.minSize), lo, TextLayout::kLargestFitSize);
      for (int sz = hi; sz >= lo; --sz) {
        size = static_cast<float>(sz);
        Wrap(size);
        Visible(size, shownLines, hiddenCp);
        if (FirstHiddenUnit(hiddenCp) >= unitCount) break;
      }
    } else {
      Wrap(size);
      Visible(size, shownLines, hiddenCp);
    }
    out.fontSize_ = size;
    out.visible_ = FirstHiddenUnit(hiddenCp);
    Place(size, shownLines);
  }

  // Each line's width and place, each code point's line, and the widest
  // paragraph unwrapped (paragraphs start at hard breaks, which always start
  // a line), in one pass over the code points: the sums run in text order
  // from each line's and each paragraph's start.
  void PlaceLines(float scale, float ascent, float pitch, std::size_t shownLines) {
    const std::size_t lineCount = lineStartCp.size();
    const auto n = static_cast<std::int32_t>(s.cpCount);
    const std::size_t aligned = g.truncate ? std::max<std::size_t>(std::min(shownLines, lineCount), 1) : lineCount;
    const float spare = g.rect.height - static_cast<float>(aligned) * pitch;
    const float down = g.vertical == 1 ? spare * 0.5f : g.vertical == 2 ? spare : 0.0f;
    const float top = g.rect.yMax() - down;
    out.lines_.resize(lineCount);
    cpLine.resize(static_cast<std::size_t>(n));
    const float* const advanceAt = advance;
    const std::uint8_t* flags = s.flags.data();
    std::int32_t* cpLineAt = cpLine.data();
    constexpr std::uint8_t kNoInk = ShapedText::kSpace | ShapedText::kControl;
    const bool keepCpLine = !OneUnitEach();  // read by the units' pass of other texts
    float widest = 0.0f, para = 0.0f, paraInk = 0.0f;
    for (std::size_t l = 0; l < lineCount; ++l) {
      const std::int32_t from = lineStartCp[l], to = LineEnd(l);
      if (l > 0 && from < n &&
          (s.breaks[static_cast<std::size_t>(from)] == LineBreaker::kHard || s.cps[static_cast<std::size_t>(from - 1)] == '\n')) {
        widest = std::max(widest, paraInk);
        para = paraInk = 0.0f;
      }
      float x = 0.0f, ink = 0.0f;
      const auto line = static_cast<std::int32_t>(l);
      for (std::int32_t i = from; i < to; ++i) {
        const float a = advanceAt[i] * scale;
        x += a;
        para += a;
        if (!(flags[i] & kNoInk)) {
          ink = x;
          paraInk = para;
        }
        if (keepCpLine) cpLineAt[i] = line;
      }
      TextLayout::Line& ln = out.lines_[l];
      ln.width = ink;
      const float slack = g.rect.width - ln.width;
      ln.x = g.rect.x + (g.horizontal == 1 ? slack * 0.5f : g.horizontal == 2 ? slack : 0.0f);
      ln.top = top - static_cast<float>(l) * pitch;
      ln.baseline = ln.top - ascent;
      ln.height = pitch;
      ln.startCharIdx = -1;
    }
    out.preferredWidth_ = std::max(widest, paraInk);
    out.preferredHeight_ = static_cast<float>(lineCount) * pitch;
  }

  void Place(float size, std::size_t shownLines) {
    SizeRooms(size);
    const float scale = Scale(size);
    const float ascent = s.font ? s.font->ascender() * scale : 0.0f;
    const float descent = s.font ? s.font->descender() * scale : 0.0f;
    const float pitch = s.font ? s.font->lineHeight() * scale * g.lineSpacing : 0.0f;
    const std::size_t lineCount = lineStartCp.size();
    const auto n = static_cast<std::int32_t>(s.cpCount);
    const bool byLines = OneUnitEach();
    if (!byLines) PlaceLines(scale, ascent, pitch, shownLines);

    // One pass over the units: each unit's line, caret and quad, and the
    // glyphs of each code point as its unit comes.
    const std::size_t units = s.unitCount;
    out.unitLine_.resize(units + 1);
    out.caretX_.resize(units + 1);
    out.vertices_.resize(units * 4);
    // Room for every glyph, cut to those shown at the end (a rebuild of the
    // same text finds it at its size): each is written in place.
    out.glyphs_.resize(s.glyphs.size());
    // Each unit's first glyph, written by the unit's pass for every unit.
    out.unitGlyph_.resize(units);
    TextLayout::Glyph* written = out.glyphs_.data();
    const bool inOrder = s.clustersInOrder;
    if (!inOrder) penAtCp.resize(static_cast<std::size_t>(n));
    const bool plain = s.palette.size() == 1;  // no colour tags
    const auto lastLine = static_cast<std::int32_t>(lineCount - 1);
    std::int32_t current = -1;
    const float pen = byLines ? PlaceLineByLine(scale, ascent, descent, pitch, shownLines, plain, written, current)
                              : PlaceUnits(size, scale, ascent, descent, plain, written, current);
    out.unitLine_[units] = lastLine;
    for (std::size_t l = lineCount; l-- > 0;)
      if (out.lines_[l].startCharIdx < 0)
        out.lines_[l].startCharIdx = l + 1 < lineCount ? out.lines_[l + 1].startCharIdx : static_cast<int>(units);
    const TextLayout::Line& last = out.lines_[static_cast<std::size_t>(lastLine)];
    out.caretX_[units] = last.x + (current == lastLine ? pen : 0.0f);
    if (!inOrder) written = PlaceGlyphsOutOfOrder(scale, plain, written);
    out.glyphs_.resize(static_cast<std::size_t>(written - out.glyphs_.data()));
  }

  // Place's pass for any other text: unit by unit, each unit's line from
  // its kind and its code point's line. A glyph's unit goes with its code
  // point; tags between two code points stay with the first while they
  // close spans and go with the second from the first that opens one.
  // Returns the pen at the end of the last line that has units, which is
  // `current`.
  [[gnu::noinline]] float PlaceUnits(float size, float scale, float ascent, float descent, bool plain,
                                     TextLayout::Glyph*& written, std::int32_t& current) {
    const std::size_t units = s.unitCount;
    const auto n = static_cast<std::int32_t>(s.cpCount);
    const bool inOrder = s.clustersInOrder;
    const ShapedGlyph* glyph = s.glyphs.data();
    const ShapedGlyph* const glyphsEnd = glyph + s.glyphs.size();
    const auto lastLine = static_cast<std::int32_t>(lineStartCp.size() - 1);
    std::int32_t prevLine = 0;
    const ShapedText::QuadRoom* room = s.quads.data();  // the next picture's
    const float* const advanceAt = advance;
    bool opened = false;
    float pen = 0.0f;
    for (std::size_t u = 0; u < units; ++u) {
      const ShapedText::Unit& unit = s.units[u];
      std::int32_t line = 0;
      if (unit.kind == ShapedText::kGlyph || unit.kind == ShapedText::kTrail) {
        line = cpLine[static_cast<std::size_t>(unit.cp)];
        prevLine = line;
        opened = false;
      } else if (unit.kind == ShapedText::kClosingTag && !opened) {
        line = prevLine;
      } else {
        line = unit.cp < n ? cpLine[static_cast<std::size_t>(unit.cp)] : lastLine;
        opened = true;
      }
      out.unitLine_[u] = line;
      TextLayout::Line& l = out.lines_[static_cast<std::size_t>(line)];
      // The units' lines never go back, so a line starts where they change.
      if (line != current) {
        l.startCharIdx = static_cast<int>(u);
        pen = 0.0f;
        current = line;
      }
      Vector3* q = &out.vertices_[u * 4];
      float a = 0.0f;
      int firstGlyph = -1;
      float upper = l.baseline + ascent, lower = l.baseline + descent;
      if (unit.kind == ShapedText::kGlyph) {
        const auto cp = static_cast<std::size_t>(unit.cp);
        a = advanceAt[cp] * scale;
        if (s.flags[cp] & ShapedText::kQuad) {
          // A picture's place stands on the baseline, as high as it asks.
          upper = l.baseline + (room++)->height.At(size);
          lower = l.baseline;
        }
        if (!inOrder) {
          penAtCp[cp] = pen;
        } else if (glyph != glyphsEnd && glyph->cluster == cp) {
          TextLayout::Glyph* const before = written;
          glyph = PlaceGlyphs(glyph, glyphsEnd, cp, static_cast<int>(u), static_cast<int>(u) < out.visible_, l.x + pen,
                              l.baseline, scale, plain, written);
          if (written != before) firstGlyph = static_cast<int>(before - out.glyphs_.data());
        }
      }
      out.unitGlyph_[u] = firstGlyph;
      const float x0 = l.x + pen;
      out.caretX_[u] = x0;  // a pair's second half: after the pair
      WriteQuad(q, x0, a, upper, lower, l.baseline);
      pen += a;
    }
    return pen;
  }

  // The glyphs of code point `cp` from `glyph` on (its cluster's), which
  // unit `u` draws from the pen at `x` on a line's `baseline`: written in
  // place, field by field (a glyph put together first and then copied
  // stalls on its own half-written stores), when the unit is `shown`.
  // Returns the glyph after them.
  [[gnu::always_inline]] const ShapedGlyph* PlaceGlyphs(const ShapedGlyph* glyph, const ShapedGlyph* end, std::size_t cp,
                                                        int u, bool shown, float x, float baseline, float scale,
                                                        bool plain, TextLayout::Glyph*& written) {
    const Color color = plain ? Color(0.0f) : s.palette[s.cpColor[cp]];
    float within = 0.0f;
    for (; glyph != end && glyph->cluster == cp; ++glyph) {
      if (shown && glyph->glyph != 0) {
        TextLayout::Glyph& gl = *written++;
        gl.glyph = glyph->glyph;
        gl.unit = u;
        gl.x = x + (within + glyph->xOffset) * scale;
        gl.y = baseline + glyph->yOffset * scale;
        gl.color = color;
      }
      within += glyph->advance;
    }
    return glyph;
  }

  // Whether each unit is a code point of its own (no tags, no pairs) and
  // the glyphs come in the code points' order: the common text, whose units
  // are placed line by line without their kinds or their code points' lines.
  bool OneUnitEach() const { return s.unitCount == s.cpCount && s.clustersInOrder; }

  // Place's pass for such a text: the lines' places and widths and the
  // widest paragraph, as PlaceLines gives them (it is not called), and the
  // same carets, quads and glyphs, from each line's first unit to its last.
  // Returns the pen at the end of the last line that has units, which is
  // `current`.
  float PlaceLineByLine(float scale, float ascent, float descent, float pitch, std::size_t shownLines, bool plain,
                        TextLayout::Glyph*& written, std::int32_t& current) {
    // A left-aligned line is measured as its units are placed.
    if (g.horizontal == 0)
      return s.oneGlyphEach ? PlaceLineByLine<true, true>(scale, ascent, descent, pitch, shownLines, plain, written, current)
                            : PlaceLineByLine<false, true>(scale, ascent, descent, pitch, shownLines, plain, written, current);
    return s.oneGlyphEach ? PlaceLineByLine<true, false>(scale, ascent, descent, pitch, shownLines, plain, written, current)
                          : PlaceLineByLine<false, false>(scale, ascent, descent, pitch, shownLines, plain, written, current);
  }

  // With `oneEach` (glyph i is code point i's, one each), a unit's glyph is
  // the glyph of its index, and no cluster is compared. With `left`, a
  // line's width is summed in its placing pass, else in a pass before it.
  // Either sum runs as PlaceLines' does, so that the widths are the same.
  template <bool oneEach, bool left>
  float PlaceLineByLine(float scale, float ascent, float descent, float pitch, std::size_t shownLines, bool plain,
                        TextLayout::Glyph*& written, std::int32_t& current) {
    const std::size_t lineCount = lineStartCp.size();
    const auto n = static_cast<std::int32_t>(s.cpCount);
    const std::size_t aligned = g.truncate ? std::max<std::size_t>(std::min(shownLines, lineCount), 1) : lineCount;
    const float spare = g.rect.height - static_cast<float>(aligned) * pitch;
    const float down = g.vertical == 1 ? spare * 0.5f : g.vertical == 2 ? spare : 0.0f;
    const float top = g.rect.yMax() - down;
    const float rectX = g.rect.x, rectWidth = g.rect.width;
    const int horizontal = g.horizontal;
    out.lines_.resize(lineCount);
    TextLayout::Line* const lines = out.lines_.data();
    const std::int32_t* const lineStart = lineStartCp.data();
    const float* const advanceAt = advance;
    const std::uint8_t* const flags = s.flags.data();
    constexpr std::uint8_t kNoInk = ShapedText::kSpace | ShapedText::kControl;
    float* const caretAt = out.caretX_.data();
    int* const lineAt = out.unitLine_.data();
    int* const unitGlyphAt = out.unitGlyph_.data();
    const TextLayout::Glyph* const glyphsAt = out.glyphs_.data();
    const ShapedGlyph* const shaped = s.glyphs.data();
    const ShapedGlyph* glyph = shaped;
    const ShapedGlyph* const glyphsEnd = glyph + s.glyphs.size();
    const std::int32_t visible = out.visible_;
    TextLayout::Glyph* const glyphsOut = written;
    TextLayout::Glyph* w = written;
    float pen = 0.0f;
    float widest = 0.0f, para = 0.0f, paraInk = 0.0f;
    for (std::size_t line = 0; line < lineCount; ++line) {
      const std::int32_t from = lineStart[line], to = line + 1 < lineCount ? lineStart[line + 1] : n;
      if (line > 0 && from < n &&
          (s.breaks[static_cast<std::size_t>(from)] == LineBreaker::kHard ||
           s.cps[static_cast<std::size_t>(from - 1)] == '\n')) {
        widest = std::max(widest, paraInk);
        para = paraInk = 0.0f;
      }
      TextLayout::Line& l = lines[line];
      l.top = top - static_cast<float>(line) * pitch;
      l.baseline = l.top - ascent;
      l.height = pitch;
      float ink = 0.0f;
      if constexpr (left) {
        l.x = rectX + 0.0f;
      } else {
        float x = 0.0f;
        for (std::int32_t i = from; i < to; ++i) {
          const float a = advanceAt[i] * scale;
          x += a;
          para += a;
          if (!(flags[i] & kNoInk)) {
            ink = x;
            paraInk = para;
          }
        }
        l.width = ink;
        const float slack = rectWidth - ink;
        l.x = rectX + (horizontal == 1 ? slack * 0.5f : horizontal == 2 ? slack : 0.0f);
      }
      if (from >= to) {
        if constexpr (left) l.width = 0.0f;
        l.startCharIdx = -1;
        continue;
      }
      l.startCharIdx = from;
      current = static_cast<std::int32_t>(line);
      pen = 0.0f;
      const float lx = l.x, baseline = l.baseline;
      const float upper = baseline + ascent, lower = baseline + descent;
      Vector3* q = out.vertices_.data() + static_cast<std::size_t>(from) * 4;
      // The units shown draw their glyphs; those past them only their quads.
      const std::int32_t shownTo = std::min(to, std::max(visible, from));
      const int lineIndex = static_cast<int>(line);
      const auto unit = [&](std::int32_t u, bool shown) __attribute__((always_inline)) {
        const auto cp = static_cast<std::size_t>(u);
        const float advance = advanceAt[cp] * scale;
        const float x0 = lx + pen;
        int firstGlyph = -1;
        if constexpr (oneEach) {
          const ShapedGlyph& sg = shaped[cp];
          if (shown && sg.glyph != 0) {
            firstGlyph = static_cast<int>(w - glyphsAt);
            TextLayout::Glyph& gl = *w++;
            gl.glyph = sg.glyph;
            gl.unit = u;
            gl.x = x0 + (0.0f + sg.xOffset) * scale;
            gl.y = baseline + sg.yOffset * scale;
            gl.color = Color(0.0f);
          }
        } else if (glyph != glyphsEnd && glyph->cluster == cp) {
          TextLayout::Glyph* const before = w;
          glyph = PlaceGlyphs(glyph, glyphsEnd, cp, u, shown, x0, baseline, scale, true, w);
          if (w != before) firstGlyph = static_cast<int>(before - glyphsAt);
        }
        unitGlyphAt[cp] = firstGlyph;
        caretAt[cp] = x0;
        lineAt[cp] = lineIndex;
        WriteQuad(q, x0, advance, upper, lower, baseline);
        q += 4;
        pen += advance;
        if constexpr (left) {
          para += advance;
          if (!(flags[cp] & kNoInk)) {
            ink = pen;
            paraInk = para;
          }
        }
      };
      for (std::int32_t u = from; u < shownTo; ++u) unit(u, true);
      for (std::int32_t u = shownTo; u < to; ++u) unit(u, false);
      if constexpr (left) l.width = ink;
    }
    // Colours are the tags' (such a text has none but through a cache's
    // shaped text of another kind, never): each glyph's is its unit's.
    if (!plain)
      for (TextLayout::Glyph* gl = glyphsOut; gl != w; ++gl)
        gl->color = s.palette[s.cpColor[static_cast<std::size_t>(gl->unit)]];
    out.preferredWidth_ = std::max(widest, paraInk);
    out.preferredHeight_ = static_cast<float>(lineCount) * pitch;
    written = w;
    return pen;
  }

  // The glyphs, for a shaping whose clusters went back somewhere: each is
  // placed from its code point's pen.
  TextLayout::Glyph* PlaceGlyphsOutOfOrder(float scale, bool plain, TextLayout::Glyph* written) {
    std::int32_t cluster = -1;
    float within = 0.0f;
    for (const ShapedGlyph& sg : s.glyphs) {
      const auto cp = static_cast<std::int32_t>(sg.cluster);
      if (cp != cluster) {
        cluster = cp;
        within = 0.0f;
      }
      const std::int32_t unit = s.cpUnit[static_cast<std::size_t>(cp)];
      if (unit < out.visible_ && sg.glyph != 0) {
        const TextLayout::Line& l = out.lines_[static_cast<std::size_t>(cpLine[static_cast<std::size_t>(cp)])];
        TextLayout::Glyph& gl = *written++;
        gl.glyph = sg.glyph;
        gl.unit = unit;
        gl.x = l.x + penAtCp[static_cast<std::size_t>(cp)] + (within + sg.xOffset) * scale;
        gl.y = l.baseline + sg.yOffset * scale;
        gl.color = plain ? Color(0.0f) : s.palette[s.cpColor[static_cast<std::size_t>(cp)]];
        if (out.unitGlyph_[static_cast<std::size_t>(unit)] < 0)
          out.unitGlyph_[static_cast<std::size_t>(unit)] = static_cast<int>(&gl - out.glyphs_.data());
      }
      within += sg.advance;
    }
    return written;
  }
};

// ---- caches ------------------------------------------------------------------

namespace {

std::size_t Mix(std::size_t h, std::size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }
std::size_t HashOf(float f) { return std::hash<float>{}(f); }

std::size_t HashOf(std::string_view text, const TextGeneration& g) {
  std::size_t h = std::hash<std::string_view>{}(text);
  h = Mix(h, std::hash<const void*>{}(g.font));
  h = Mix(h, HashOf(g.fontSize));
  h = Mix(h, HashOf(g.lineSpacing));
  h = Mix(h, HashOf(g.wrapWidth));
  h = Mix(h, HashOf(g.rect.x));
  h = Mix(h, HashOf(g.rect.y));
  h = Mix(h, HashOf(g.rect.width));
  h = Mix(h, HashOf(g.rect.height));
  // In unsigned arithmetic: an alignment may be any int (a script's, a
  // template's), and the sum of far ones passes an int's reach.
  h = Mix(h, static_cast<std::size_t>(g.horizontal) * 7u + static_cast<std::size_t>(g.vertical) * 3u +
                 (g.richText ? 1u : 0u) + (g.truncate ? 64u : 0u) + (g.bestFit ? 128u : 0u));
  h = Mix(h, static_cast<std::size_t>(g.minSize) * 1000u + static_cast<std::size_t>(g.maxSize));
  return h;
}

// Each cache is emptied when an entry would take it past its count or its
// bytes. The bytes matter for long texts: a field being typed into makes a
// layout of the whole text at each key, and a layout holds about a hundred
// bytes a unit.
constexpr std::size_t kMaxLayouts = 4096;
constexpr std::size_t kMaxShaped = 512;
constexpr std::size_t kMaxShapedBytes = std::size_t{8} << 20;
constexpr std::size_t kMaxLayoutBytes = TextLayout::kMaxCachedBytes - kMaxShapedBytes;

template <class V>
std::size_t Room(const V& v) {
  return v.capacity() * sizeof(typename V::value_type);
}

struct Caches {
  std::unordered_map<std::size_t, std::vector<std::shared_ptr<TextLayout>>> layouts;
  std::size_t layoutCount = 0, layoutBytes = 0;
  std::unordered_map<std::size_t, std::vector<std::shared_ptr<ShapedText>>> shaped;
  std::size_t shapedCount = 0, shapedBytes = 0;
  ShapedText scratch;  // Build's
  LayoutScratch work;
};

Caches& C() {
  static Caches c;
  return c;
}

Font* FontOf(const TextGeneration& g) { return g.font ? g.font : FontLibrary::Default(); }

ShapedText& Shaped(std::string_view text, Font* font, bool rich) {
  Caches& c = C();
  std::size_t h = Mix(std::hash<std::string_view>{}(text), std::hash<const void*>{}(font));
  h = Mix(h, rich ? 1 : 2);
  if (auto it = c.shaped.find(h); it != c.shaped.end())
    for (const auto& s : it->second)
      if (s->font == font && s->richText == rich && s->text == text) return *s;
  auto s = std::make_shared<ShapedText>();
  s->text.assign(text);
  s->Make(text, font, rich);
  const std::size_t bytes = s->HeldBytes();
  if (c.shapedCount >= kMaxShaped || c.shapedBytes + bytes > kMaxShapedBytes) {
    c.shaped.clear();
    c.shapedCount = 0;
    c.shapedBytes = 0;
  }
  auto& b = c.shaped[h];
  b.push_back(std::move(s));
  ++c.shapedCount;
  c.shapedBytes += bytes;
  return *b.back();
}

}  // namespace

std::shared_ptr<const TextLayout> TextLayout::Get(std::string_view text, const TextGeneration& settings) {
  Caches& c = C();
  TextGeneration g = settings;
  g.font = FontOf(settings);
  const std::size_t h = HashOf(text, g);
  if (auto it = c.layouts.find(h); it != c.layouts.end())
    for (const auto& l : it->second)
      if (l->settings_ == g && l->text_ == text) return l;
  ShapedText& shaped = Shaped(text, g.font, g.richText);
  auto layout = std::make_shared<TextLayout>();
  layout->text_.assign(text);
  TextLayoutBuilder(shaped, g, *layout, c.work).Run();
  const std::size_t bytes = layout->HeldBytes();
  if (c.layoutCount >= kMaxLayouts || c.layoutBytes + bytes > kMaxLayoutBytes) {
    c.layouts.clear();
    c.layoutCount = 0;
    c.layoutBytes = 0;
  }
  c.layouts[h].push_back(layout);
  ++c.layoutCount;
  c.layoutBytes += bytes;
  return layout;
}

void TextLayout::Build(std::string_view text, const TextGeneration& settings, TextLayout& out) {
  TextGeneration g = settings;
  g.font = FontOf(settings);
  Caches& c = C();
  ShapedText& s = c.scratch;
  s.Make(text, g.font, g.richText);
  // Only a cached layout is looked up by its text: a built one keeps none
  // (a copy of it, for a text longer than the last, would allocate).
  out.text_.clear();
  TextLayoutBuilder(s, g, out, c.work).Run();
}

void TextLayout::ClearCache() {
  Caches& c = C();
  c.layouts.clear();
  c.layoutCount = 0;
  c.layoutBytes = 0;
  c.shaped.clear();
  c.shapedCount = 0;
  c.shapedBytes = 0;
}

std::size_t TextLayout::CachedBytes() {
  const Caches& c = C();
  return c.layoutBytes + c.shapedBytes;
}

std::size_t TextLayout::HeldBytes() const {
  return sizeof(TextLayout) + text_.capacity() + Room(lines_) + Room(caretX_) + Room(unitLine_) + Room(vertices_) +
         Room(glyphs_) + Room(unitGlyph_);
}

std::size_t ShapedText::HeldBytes() const {
  return sizeof(ShapedText) + text.capacity() + Room(units) + Room(cps) + Room(cpUnit) + Room(advance) +
         Room(breaks) + Room(flags) + Room(cpColor) + Room(palette) + Room(glyphs) + Room(utf16) + Room(utf16Cp) +
         Room(run) + Room(colorStack) + Room(quads);
}

float TextLayout::CaretX(int unit) const {
  if (caretX_.empty()) return settings_.rect.x;
  return caretX_[static_cast<std::size_t>(std::clamp(unit, 0, characterCount()))];
}

int TextLayout::LineOfUnit(int unit) const {
  if (unitLine_.empty()) return 0;
  return unitLine_[static_cast<std::size_t>(std::clamp(unit, 0, characterCount()))];
}

// ---- measures of plain strings -------------------------------------------------

std::int32_t TextLayout::Utf16Length(std::string_view s) {
  std::int32_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 0;
    units += UnitsOf(NextCodePoint(s, i, n));
    i += n;
  }
  return units;
}

namespace {
TextGeneration Plain(float fontSize, Font* font) {
  TextGeneration g;
  g.font = font;
  g.fontSize = fontSize;
  g.richText = false;
  return g;
}
}  // namespace

float TextLayout::LineWidth(std::string_view line, float fontSize, Font* font) {
  return Get(line, Plain(fontSize, font))->preferredWidth();
}

float TextLayout::PreferredWidth(std::string_view text, float fontSize, Font* font) {
  return Get(text, Plain(fontSize, font))->preferredWidth();
}

float TextLayout::PreferredHeight(std::string_view text, float fontSize, float lineSpacing, float wrapWidth,
                                  Font* font) {
  TextGeneration g = Plain(fontSize, font);
  g.lineSpacing = lineSpacing;
  g.wrapWidth = wrapWidth;
  return Get(text, g)->preferredHeight();
}

void TextLayout::Generate(std::string_view text, const TextGeneration& g, std::vector<Vector3>& out) {
  const std::shared_ptr<const TextLayout> l = Get(text, g);
  out.assign(l->vertices().begin(), l->vertices().end());
}

}  // namespace engine
