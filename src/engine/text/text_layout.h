#pragma once
// Text layout: the measures of laid-out text that the UI's sizes come from.
// Half the font size per narrow (ASCII) character, the full size per wide
// one, 1.15 font sizes per line times the line spacing; rich-text tags take
// no room.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace engine {

// Where a text is laid out: its rect (in the rect's own space), its font
// and wrap, and its alignment in the rect.
struct TextGeneration {
  float fontSize = 14.0f;
  float lineSpacing = 1.0f;
  bool richText = true;
  float wrapWidth = 0.0f;  // > 0: lines wrap at this width
  Rect rect;
  int horizontal = 0;  // 0 left, 1 centre, 2 right
  int vertical = 0;    // 0 upper, 1 middle, 2 lower
};

class TextLayout {
 public:
  // Drops the rich-text tags the engine's text understands (b, i, color,
  // size, material, quad); other angle brackets stay.
  static std::string StripRichText(const std::string& s);
  // Byte length of the tag of that kind (opening or closing) that starts at
  // `i`, 0 when none does.
  static std::size_t RichTagLength(std::string_view s, std::size_t i);
  // UTF-16 units of a UTF-8 text as the layout counts them (a broken byte
  // is one unit).
  static std::int32_t Utf16Length(std::string_view s);
  // Width of one line (no line breaks) in font units.
  static float LineWidth(std::string_view line, float fontSize);
  // Width of the widest line of a visible text.
  static float PreferredWidth(std::string_view text, float fontSize);
  // Height of a visible text, each line wrapped at wrapWidth when it is > 0.
  static float PreferredHeight(std::string_view text, float fontSize, float lineSpacing, float wrapWidth);
  // The vertices of the laid-out text, as the text generator hands them to
  // the mesh: four per UTF-16 unit of `text`, in text order (upper left,
  // upper right, lower right, lower left), with the measures above and the
  // same wrap as PreferredHeight. Rich-text tags and line breaks are empty
  // quads at the pen. `out` is refilled.
  static void Generate(std::string_view text, const TextGeneration& g, std::vector<Vector3>& out);
};

}  // namespace engine
