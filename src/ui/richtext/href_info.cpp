#include "ui/richtext/href_info.h"

#include <glm/glm.hpp>

#include "engine/text/text_layout.h"

namespace ui::links {
namespace {
// Whether white space starts at the byte: the ASCII blanks and, in UTF-8,
// the other characters of Unicode's White_Space (next line, no-break space,
// the ogham, en to hair and narrow no-break spaces, the line and paragraph
// separators, the medium mathematical space and the ideographic space).
bool IsBlankAt(std::string_view t, std::size_t at) {
  const auto b = [&](std::size_t k) { return at + k < t.size() ? static_cast<unsigned char>(t[at + k]) : 0u; };
  switch (b(0)) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
      return true;
    case 0xC2:  // U+0085, U+00A0
      return b(1) == 0x85 || b(1) == 0xA0;
    case 0xE1:  // U+1680
      return b(1) == 0x9A && b(2) == 0x80;
    case 0xE2:  // U+2000..U+200A, U+2028, U+2029, U+202F; U+205F
      if (b(1) == 0x80) return (b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF;
      return b(1) == 0x81 && b(2) == 0x9F;
    case 0xE3:  // U+3000
      return b(1) == 0x80 && b(2) == 0x80;
    default:
      return false;
  }
}
}  // namespace

bool FindLink(std::string_view t, std::size_t at, std::size_t& end, std::size_t& close) {
  if (t.substr(at, kOpenTag.size()) != kOpenTag) return false;
  const std::size_t target = at + kOpenTag.size();
  end = target;
  while (end < t.size() && t[end] != '>' && !IsBlankAt(t, end)) ++end;
  close = end > target && end < t.size() && t[end] == '>' ? t.find(kCloseTag, end + 1) : std::string_view::npos;
  return close != std::string_view::npos;
}

// The link markup is found by a plain scan rather than a regular expression:
// the text comes from downloaded files, and the standard library's regular
// expressions recurse once per character of a match.
void BuildDisplayText(std::string_view t, std::string& out, std::vector<HrefInfo>& hrefs) {
  out.clear();
  out.reserve(t.size());
  hrefs.clear();
  std::size_t copied = 0;
  std::int32_t units = 0;
  // An opening after the last "</a>" has nothing to close it: the scan ends
  // there rather than have each such opening look through the rest of the
  // text again.
  const std::size_t lastClose = t.rfind(kCloseTag);
  std::size_t at = lastClose == std::string_view::npos ? std::string_view::npos : t.find(kOpenTag);
  while (at != std::string_view::npos && at < lastClose) {
    const std::size_t target = at + kOpenTag.size();
    std::size_t end = 0, close = 0;
    if (!FindLink(t, at, end, close)) {
      at = t.find(kOpenTag, at + 1);
      continue;
    }
    const std::string_view before = t.substr(copied, at - copied);
    const std::string_view linkText = t.substr(end + 1, close - end - 1);
    out.append(before);
    units += engine::TextLayout::Utf16Length(before);
    const std::int32_t linkUnits = engine::TextLayout::Utf16Length(linkText);
    HrefInfo info;
    info.startIndex = 4 * units;
    info.endIndex = 4 * (units + linkUnits) - 1;
    info.name = std::string(t.substr(target, end - target));
    hrefs.push_back(std::move(info));
    out.append(linkText);
    units += linkUnits;
    copied = close + kCloseTag.size();
    at = t.find(kOpenTag, copied);
  }
  out.append(t.substr(copied));
}

void FillBoxes(std::vector<HrefInfo>& hrefs, std::span<const engine::Vector3> vertices,
               std::span<const std::int32_t> lineOfQuad) {
  const auto count = static_cast<std::int64_t>(vertices.size());
  const auto lines = static_cast<std::int64_t>(lineOfQuad.size());
  const auto lineAt = [&](std::int64_t j) { return j / 4 < lines ? lineOfQuad[static_cast<std::size_t>(j / 4)] : -1; };
  for (HrefInfo& h : hrefs) {
    h.boxes.clear();
    if (h.startIndex >= count) continue;
    engine::Vector2 lo(vertices[static_cast<std::size_t>(h.startIndex)]);
    engine::Vector2 hi = lo;
    std::int32_t line = lineAt(h.startIndex);
    for (std::int64_t j = h.startIndex; j < h.endIndex && j < count; ++j) {
      const engine::Vector2 p(vertices[static_cast<std::size_t>(j)]);
      // A quad of a later line starts its box also where that line begins
      // at or right of the box's left edge: one box over both lines would
      // take in the text after the link on the shorter one.
      const std::int32_t at = j % 4 == 0 ? lineAt(j) : line;
      if (p.x < lo.x || at != line) {
        h.boxes.push_back(engine::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
        lo = hi = p;
        line = at;
      } else {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
    }
    h.boxes.push_back(engine::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
  }
}

}  // namespace ui::links
