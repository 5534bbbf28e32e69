#pragma once
// The links of the rich texts, written <a href=TARGET>link text</a>
// (TARGET: one or more characters that are neither ">" nor white space; no
// quotes are recognised). Both text components remove the markup from what
// they lay out, keep one record per link, and measure its rectangles from
// the vertices of the laid-out text (four per UTF-16 unit, in text order).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace ui {

// One link of the display text: the range of its text's vertices (endIndex
// is the last one, startIndex - 1 for an empty link text), its target as
// written, and the rectangles its text covers in the text's own space, one
// per line.
struct HrefInfo {
  std::int32_t startIndex = 0;
  std::int32_t endIndex = 0;
  std::string name;
  std::vector<engine::Rect> boxes;
};

namespace links {

inline constexpr std::string_view kOpenTag = "<a href=";
inline constexpr std::string_view kCloseTag = "</a>";

// Whether a link opens at `at`: then `end` is the position of its opening
// tag's ">" and `close` that of its "</a>".
bool FindLink(std::string_view text, std::size_t at, std::size_t& end, std::size_t& close);
// The text with every link's markup replaced by its link text, into `out`
// (refilled); `hrefs` gets one record per link, without rectangles.
void BuildDisplayText(std::string_view text, std::string& out, std::vector<HrefInfo>& hrefs);
// Refills each record's rectangles from the vertex positions: a vertex left
// of the current box starts the next line's box, and so does the first
// vertex of a quad on another line than the box's, when `lineOfQuad` gives
// the line of each quad (four vertices from a multiple of four).
void FillBoxes(std::vector<HrefInfo>& hrefs, std::span<const engine::Vector3> vertices,
               std::span<const std::int32_t> lineOfQuad = {});

}  // namespace links
}  // namespace ui
