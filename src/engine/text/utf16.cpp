/*
 * Converts between UTF-8 and UTF-16, putting U+FFFD in place of malformed input, and finds cuts
 * that keep surrogate pairs whole.
 */
#include "engine/text/utf16.h"

#include <utf8.h>

#include <iterator>

namespace engine {

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (auto it = s.begin(); it != s.end();) {
    std::uint32_t cp = 0;
    try {
      cp = utf8::next(it, s.end());
    } catch (const utf8::exception&) {
      // A throwing next leaves the iterator where it was, so this step keeps the loop moving.
      ++it;
      cp = 0xfffd;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xf600 after the subtraction, which gives 0xd83d and 0xde00.
      out += static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t cp = s[i];
    if (IsLeadSurrogate(s[i]) && i + 1 < s.size() && IsTrailSurrogate(s[i + 1])) {
      cp = 0x10000 + ((cp - 0xd800) << 10) + (static_cast<std::uint32_t>(s[i + 1]) - 0xdc00);
      ++i;
    } else if (IsLeadSurrogate(s[i]) || IsTrailSurrogate(s[i])) {
      // The checked append below would throw on a surrogate value.
      cp = 0xfffd;  // a lone half is not text
    }
    utf8::append(cp, std::back_inserter(out));
  }
  return out;
}

std::size_t WholePrefix(std::u16string_view s, std::size_t units) {
  if (units >= s.size()) return s.size();
  if (units > 0 && IsLeadSurrogate(s[units - 1]) && IsTrailSurrogate(s[units])) return units - 1;
  return units;
}

}  // namespace engine
