/*
 * Strips rich-text tags and estimates text size by arithmetic on code points, with no font
 * consulted. Both preferred measures split the text at '\n' and pass each piece to LineWidth,
 * which does not skip tags, so markup adds width unless stripped beforehand.
 */
#include "engine/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utf8.h>

namespace engine {

std::string TextLayout::StripRichText(const std::string& s) {
  static const char* const kTags[] = {"b", "i", "color", "size", "material", "quad"};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      const std::size_t close = s.find('>', i);
      if (close != std::string::npos) {
        std::string_view tag(s.data() + i + 1, close - i - 1);
        if (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
        // The name ends at '=' or a space, so "<color=red>" and "</color>" both give "color".
        const auto end = tag.find_first_of("= ");
        const std::string_view name = tag.substr(0, end);
        bool known = false;
        for (const char* k : kTags) known = known || name == k;
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    // Only the '<' of an unknown tag is copied before scanning resumes, so "<x<b>" becomes "<x".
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
  // With <=, an empty text or a trailing '\n' still yields one empty line.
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
    // A width of 250 wrapped at 100 counts as 3 lines; word boundaries play no part. An empty line
    // counts as 1.
    lines += wrapWidth > 0.0f && w > wrapWidth ? static_cast<int>(std::ceil(w / wrapWidth)) : 1;
    start = nl + 1;
  }
  return static_cast<float>(lines) * size * 1.15f * lineSpacing;
}

}  // namespace engine
