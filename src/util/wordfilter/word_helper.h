#pragma once
// Character folding and conversions over the Dict tables, on UTF-16 texts
// (a character is one 16-bit unit; every string result has the length of
// its input).
#include <string>
#include <string_view>

namespace util {

// ToSenseWord is the form under which bad words are compared: ASCII and
// full-width letters in lower case, full-width forms as ASCII, decorated
// digits as digits, traditional characters as simplified.
class WordHelper {
 public:
  // The comparison form of one character.
  static char16_t ToSenseWord(char16_t c);
  static std::u16string ToSenseIllegalWords(std::u16string_view text);
  // Whether some character is not plain text (judged on its ToSenseWord
  // form: plain text is U+0000, U+0001, space, 0-9, a-z, the CJK block and
  // the Hangul syllables).
  static bool HasNontext(std::u16string_view text);
  // The text with every character that is not plain text made U+0001.
  static std::u16string RemoveNontext(std::u16string_view text);
  // Half width to full width (space to U+3000, up to U+007E shifted by
  // 0xFEE0) and back (U+3000 to space, U+FF01..U+FF5E shifted back).
  static std::u16string ToSBC(std::u16string_view text);
  static std::u16string ToDBC(std::u16string_view text);
  static std::u16string ToTraditionalChinese(std::u16string_view text);
  static std::u16string ToSimplifiedChinese(std::u16string_view text);
  // Decorated digits (all but ㊀-㊈) as plain digits.
  static std::u16string TransitionToNumberString(std::u16string_view text);
};

}  // namespace util
