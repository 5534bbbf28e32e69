/*
 * Folds and converts text one 16-bit unit at a time, through range tests, fixed offsets and the
 * Dict tables. ToSenseWord is the base: the plain-text checks judge its result, while the other
 * conversions go straight to the tables or offsets. The string functions run through Map, which
 * writes one unit for each unit read, so positions in the result match those in the input.
 */
#include "util/wordfilter/word_helper.h"

#include <algorithm>

#include "util/wordfilter/dict.h"

namespace util {

namespace {

// Index of c in nums1, or -1: ⓪, then the runs of nine in table order
// (eight range tests instead of a search of the table).
int DecoratedIndex(char16_t c) {
  if (c == Dict::nums1[0]) return 0;
  for (int r = 0; r < 8; ++r) {
    const char16_t first = Dict::nums1[1 + r * 9];
    // The third character of run r = 2 gives 1 + 18 + 2 = 21. This relies on the nine characters
    // of a run having consecutive codes.
    if (c >= first && c < first + 9) return 1 + r * 9 + (c - first);
  }
  return -1;
}

// Expects a folded character: capitals are not in the list, so an unfolded 'A' would count as not
// plain.
bool IsPlain(char16_t f) {
  return f == 0 || f == 1 || f == u' ' || (f >= u'0' && f <= u'9') || (f >= u'a' && f <= u'z') ||
         (f >= Dict::kFirst && f <= Dict::kLast) || (f >= 0xAC00 && f <= 0xD7AF);
}

template <class F>
std::u16string Map(std::u16string_view text, F f) {
  std::u16string out(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = f(text[i]);
  return out;
}

}  // namespace

// The tests go up through the code range, so each one relies on the earlier returns for its lower
// bound.
char16_t WordHelper::ToSenseWord(char16_t c) {
  if (c < 0x41) return c;
  if (c <= 0x5A) return static_cast<char16_t>(c | 0x20);
  if (c < 0x24EA) return c;
  if (c <= 0x3228) {
    // The decorated digits that fold: ⓪ and ❶ onwards up to ㈨ (①-⑨, ⑴-⑼
    // and ⒈-⒐ lie below U+24EA and stay).
    const int i = DecoratedIndex(c);
    // An index past the end of nums2 has no digit to fold to, and the character stays.
    return i >= 0 && i < static_cast<int>(Dict::nums2.size()) ? Dict::nums2[i] : c;
  }
  if (c < Dict::kFirst) return c;
  if (c <= Dict::kLast) return Dict::TraditionalToSimplified(c);
  if (c >= 0xFF00 && c <= 0xFF5E) {
    // Full-width A is U+FF21; less 0xFEE0 it is 0x41, which the next line lowers to 0x61.
    const char16_t a = static_cast<char16_t>(c - 0xFEE0);
    return a >= u'A' && a <= u'Z' ? static_cast<char16_t>(a | 0x20) : a;
  }
  return c;
}

std::u16string WordHelper::ToSenseIllegalWords(std::u16string_view text) { return Map(text, &ToSenseWord); }

bool WordHelper::HasNontext(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return !IsPlain(ToSenseWord(c)); });
}

std::u16string WordHelper::RemoveNontext(std::u16string_view text) {
  // Only the test uses the folded form; a kept character stays as written, so 'A' remains 'A'.
  return Map(text, [](char16_t c) { return IsPlain(ToSenseWord(c)) ? c : char16_t{1}; });
}

std::u16string WordHelper::ToSBC(std::u16string_view text) {
  return Map(text, [](char16_t c) -> char16_t {
    // Space needs its own case, as the shift would make it U+FF00 instead of U+3000.
    if (c == u' ') return 0x3000;
    return c <= 0x7E ? static_cast<char16_t>(c + 0xFEE0) : c;
  });
}

std::u16string WordHelper::ToDBC(std::u16string_view text) {
  return Map(text, [](char16_t c) -> char16_t {
    if (c == 0x3000) return u' ';
    return c >= 0xFF01 && c <= 0xFF5E ? static_cast<char16_t>(c - 0xFEE0) : c;
  });
}

std::u16string WordHelper::ToTraditionalChinese(std::u16string_view text) {
  return Map(text, &Dict::SimplifiedToTraditional);
}

std::u16string WordHelper::ToSimplifiedChinese(std::u16string_view text) {
  return Map(text, &Dict::TraditionalToSimplified);
}

// Has no lower limit at U+24EA as ToSenseWord has, so decorated digits below it are converted too.
std::u16string WordHelper::TransitionToNumberString(std::u16string_view text) {
  return Map(text, [](char16_t c) {
    const int i = DecoratedIndex(c);
    return i >= 0 && i < static_cast<int>(Dict::nums2.size()) ? Dict::nums2[i] : c;
  });
}

}  // namespace util
