#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utf8.h>

namespace engine {

std::size_t TextLayout::RichTagLength(std::string_view s, std::size_t i) {
  static const char* const kTags[] = {"b", "i", "color", "size", "material", "quad"};
  if (i >= s.size() || s[i] != '<') return 0;
  const std::size_t close = s.find('>', i);
  if (close == std::string_view::npos) return 0;
  std::string_view tag(s.data() + i + 1, close - i - 1);
  if (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
  const auto end = tag.find_first_of("= ");
  const std::string_view name = tag.substr(0, end);
  for (const char* k : kTags)
    if (name == k) return close + 1 - i;
  return 0;
}

std::string TextLayout::StripRichText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (const std::size_t tag = RichTagLength(s, i)) {
      i += tag;
      continue;
    }
    out += s[i++];
  }
  return out;
}

float TextLayout::LineWidth(std::string_view line, float fontSize) {
  float w = 0.0f;
  auto it = line.begin();
  while (it != line.end()) {
    std::uint32_t cp = 0;
    try {
      cp = utf8::next(it, line.end());
    } catch (const utf8::exception&) {
      ++it;  // a broken byte counts as one narrow character
      cp = '?';
    }
    w += cp < 0x80 ? fontSize * 0.5f : fontSize;
  }
  return w;
}

float TextLayout::PreferredWidth(std::string_view t, float fontSize) {
  float best = 0.0f;
  std::size_t start = 0;
  while (start <= t.size()) {
    std::size_t nl = t.find('\n', start);
    if (nl == std::string_view::npos) nl = t.size();
    best = std::max(best, LineWidth(t.substr(start, nl - start), fontSize));
    start = nl + 1;
  }
  return best;
}

float TextLayout::PreferredHeight(std::string_view t, float size, float lineSpacing, float wrapWidth) {
  int lines = 0;
  std::size_t start = 0;
  while (start <= t.size()) {
    std::size_t nl = t.find('\n', start);
    if (nl == std::string_view::npos) nl = t.size();
    const float w = LineWidth(t.substr(start, nl - start), size);
    lines += wrapWidth > 0.0f && w > wrapWidth ? static_cast<int>(std::ceil(w / wrapWidth)) : 1;
    start = nl + 1;
  }
  return static_cast<float>(lines) * size * 1.15f * lineSpacing;
}

}  // namespace engine

namespace engine {
namespace {

// One UTF-16 unit as laid out: its pen position in its logical line, its
// advance, and its logical line.
struct LaidUnit {
  float pen;
  float advance;
  int logical;
};

// The next code point and its byte length; a broken byte is one narrow '?'.
std::uint32_t NextCodePoint(std::string_view t, std::size_t i, std::size_t& bytes) {
  auto it = t.begin() + static_cast<std::ptrdiff_t>(i);
  const auto start = it;
  std::uint32_t cp = 0;
  try {
    cp = utf8::next(it, t.end());
  } catch (const utf8::exception&) {
    bytes = 1;
    return '?';
  }
  bytes = static_cast<std::size_t>(it - start);
  return cp;
}

}  // namespace

std::int32_t TextLayout::Utf16Length(std::string_view s) {
  std::int32_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 0;
    units += NextCodePoint(s, i, n) >= 0x10000 ? 2 : 1;
    i += n;
  }
  return units;
}

void TextLayout::Generate(std::string_view t, const TextGeneration& g, std::vector<Vector3>& out) {
  out.clear();
  std::vector<LaidUnit> units;
  std::vector<float> logicalWidths;
  units.reserve(t.size());
  float pen = 0.0f;
  auto emptyUnits = [&](std::string_view span) {
    for (std::size_t k = 0; k < span.size();) {
      std::size_t n = 0;
      const std::uint32_t cp = NextCodePoint(span, k, n);
      k += n;
      const int count = cp >= 0x10000 ? 2 : 1;
      for (int c = 0; c < count; ++c) units.push_back({pen, 0.0f, static_cast<int>(logicalWidths.size())});
    }
  };
  for (std::size_t i = 0; i < t.size();) {
    if (g.richText) {
      if (const std::size_t tag = RichTagLength(t, i)) {
        emptyUnits(t.substr(i, tag));
        i += tag;
        continue;
      }
    }
    if (t[i] == '\n') {
      units.push_back({pen, 0.0f, static_cast<int>(logicalWidths.size())});
      logicalWidths.push_back(pen);
      pen = 0.0f;
      ++i;
      continue;
    }
    std::size_t n = 0;
    const std::uint32_t cp = NextCodePoint(t, i, n);
    i += n;
    const float advance = cp < 0x80 ? g.fontSize * 0.5f : g.fontSize;
    units.push_back({pen, advance, static_cast<int>(logicalWidths.size())});
    if (cp >= 0x10000) units.push_back({pen + advance, 0.0f, static_cast<int>(logicalWidths.size())});
    pen += advance;
  }
  logicalWidths.push_back(pen);

  // Visual lines: a logical line of width w takes ceil(w / wrap) lines when
  // it is wider than the wrap, as PreferredHeight counts them.
  const float wrap = g.wrapWidth;
  std::vector<int> firstLine(logicalWidths.size()), lineCount(logicalWidths.size());
  int lines = 0;
  for (std::size_t l = 0; l < logicalWidths.size(); ++l) {
    const float w = logicalWidths[l];
    firstLine[l] = lines;
    lineCount[l] = wrap > 0.0f && w > wrap ? static_cast<int>(std::ceil(w / wrap)) : 1;
    lines += lineCount[l];
  }
  struct Placed {
    float x, advance;
    int line;
  };
  std::vector<Placed> placed;
  placed.reserve(units.size());
  std::vector<float> lineWidths(static_cast<std::size_t>(lines), 0.0f);
  for (const LaidUnit& u : units) {
    int sub = wrap > 0.0f ? static_cast<int>(std::floor(u.pen / wrap)) : 0;
    sub = std::clamp(sub, 0, lineCount[static_cast<std::size_t>(u.logical)] - 1);
    const float x = u.pen - static_cast<float>(sub) * (wrap > 0.0f ? wrap : 0.0f);
    const int line = firstLine[static_cast<std::size_t>(u.logical)] + sub;
    placed.push_back({x, u.advance, line});
    float& lw = lineWidths[static_cast<std::size_t>(line)];
    lw = std::max(lw, x + u.advance);
  }

  const float lineHeight = g.fontSize * 1.15f * g.lineSpacing;
  const float spare = g.rect.height - static_cast<float>(lines) * lineHeight;
  const float down = g.vertical == 1 ? spare * 0.5f : g.vertical == 2 ? spare : 0.0f;
  const float top = g.rect.yMax() - down;
  out.reserve(placed.size() * 4);
  for (const Placed& p : placed) {
    const float slack = g.rect.width - lineWidths[static_cast<std::size_t>(p.line)];
    const float shift = g.horizontal == 1 ? slack * 0.5f : g.horizontal == 2 ? slack : 0.0f;
    const float x0 = g.rect.x + shift + p.x;
    const float x1 = x0 + p.advance;
    const float yTop = top - static_cast<float>(p.line) * lineHeight;
    const float yBottom = yTop - lineHeight;
    if (p.advance == 0.0f) {
      for (int k = 0; k < 4; ++k) out.emplace_back(x0, yBottom, 0.0f);
      continue;
    }
    out.emplace_back(x0, yTop, 0.0f);
    out.emplace_back(x1, yTop, 0.0f);
    out.emplace_back(x1, yBottom, 0.0f);
    out.emplace_back(x0, yBottom, 0.0f);
  }
}

}  // namespace engine
