#pragma once
// The character tables of the word filter: the simplified and traditional
// form and first reading letter of each basic CJK ideograph (data made by
// tools/scripttables, shipped as "Resources/ChineseScript/*.txt"), and the
// decorated digits.
#include <array>
#include <string_view>

namespace util {

// The block tables are read on the first look-up (one table read a
// character after that) and kept.
class Dict {
 public:
  static constexpr char16_t kFirst = 0x4E00;
  static constexpr char16_t kLast = 0x9FA5;
  static constexpr int kCount = kLast - kFirst + 1;  // 20,902

  // Decorated digits: ⓪ ①-⑨, ⑴-⑼, ⒈-⒐, ❶-❾, ➀-➈, ➊-➒, ㈠-㈨, ㊀-㊈ (73).
  static const std::array<char16_t, 73> nums1;
  // The plain digit of nums1 entries 0 to 63 (㊀-㊈ have none).
  static const std::array<char16_t, 64> nums2;

  // A character of the block in its other script; any other one unchanged.
  static char16_t SimplifiedToTraditional(char16_t c);
  static char16_t TraditionalToSimplified(char16_t c);
  // The upper-case first letter of the reading of a character of the block;
  // any other character unchanged.
  static char16_t GetFirstPinYin(char16_t c);

  // Whether the tables were found (without them every look-up gives the
  // character back; the first look-up reports the missing files once).
  static bool Loaded();
};

}  // namespace util
