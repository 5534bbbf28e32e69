#pragma once
// Text layout: the measures of laid-out text that the UI's sizes come from.
// Half the font size per narrow (ASCII) character, the full size per wide
// one, 1.15 font sizes per line times the line spacing; rich-text tags take
// no room.
#include <string>
#include <string_view>

namespace engine {

class TextLayout {
 public:
  // Drops the rich-text tags the engine's text understands (b, i, color,
  // size, material, quad); other angle brackets stay.
  static std::string StripRichText(const std::string& s);
  // Width of one line (no line breaks) in font units.
  static float LineWidth(std::string_view line, float fontSize);
  // Width of the widest line of a visible text.
  static float PreferredWidth(std::string_view text, float fontSize);
  // Height of a visible text, each line wrapped at wrapWidth when it is > 0.
  static float PreferredHeight(std::string_view text, float fontSize, float lineSpacing, float wrapWidth);
};

}  // namespace engine
