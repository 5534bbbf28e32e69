#pragma once
// The word filter of the bad-word service: per-character bit tables that
// reject most start positions with one read a character, over a hash set
// that looks a candidate up inside the text without copying it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/wordfilter/hash_string_set.h"

namespace util {

// Words and texts are compared exactly, character by character (no case,
// width or script folding: a list that wants a variant lists it). A start
// takes the shortest word found there, matches do not overlap, and a start
// whose walk fails at its third character or later resumes at that
// character, so the starts it passed over are not tried (with the words abc
// and bd, the text abd holds no word).
class FastFilter {
 public:
  static constexpr int CharCount = 65536;
  static constexpr int kMaxWordLength = 16;

  FastFilter();

  // Adds a word of 1 to 16 characters; a longer one throws
  // std::length_error ("参数最大16个字符"), an empty one std::out_of_range,
  // and the filter stays as it was.
  void AddKey(std::u16string_view word);
  bool HasBadWord(std::u16string_view text) const;
  // The first word found, as the text's substring; empty when none.
  std::u16string FindOne(std::u16string_view text) const;
  std::vector<std::u16string> FindAll(std::u16string_view text) const;
  // The text with every character of every found word made the mask.
  std::u16string Replace(std::u16string_view text, char16_t mask) const;
  // The same in place; false (the text untouched) when nothing was found.
  bool ReplaceInPlace(std::u16string& text, char16_t mask) const;

  // Calls found(position, length) for each match in order; found returns
  // false to stop the scan.
  template <class Found>
  void Scan(std::u16string_view text, Found found) const;

  int maxWordLength() const { return maxWordLength_; }
  int WordCount() const { return hashSet_.Count(); }

 private:
  struct Tables {
    std::array<std::uint16_t, CharCount> fastCheck{};    // bit k: some word has c at position k
    std::array<std::uint16_t, CharCount> startLength{};  // bit n-1: some word of length n starts with c
    std::array<std::uint16_t, CharCount> endLength{};    // bit n-1: some word of length n ends with c
  };
  int maxWordLength_ = 0;
  HashStringSet hashSet_;
  std::unique_ptr<Tables> tables_;
};

template <class Found>
void FastFilter::Scan(std::u16string_view text, Found found) const {
  const Tables& t = *tables_;
  const int size = static_cast<int>(text.size());
  for (int i = 0; i < size;) {
    const char16_t first = text[i];
    const int limit = std::min(i + maxWordLength_, size);
    int next = i + 1;
    for (int n = 1; i + n - 1 < limit; ++n) {
      const char16_t c = text[i + n - 1];
      const std::uint16_t bit = static_cast<std::uint16_t>(1u << (n - 1));
      if ((t.fastCheck[c] & bit) == 0) {
        // No word has c here: the walk's own characters are not retried.
        if (n - 1 >= 2) next = i + n - 1;
        break;
      }
      if ((t.endLength[c] & bit) && (t.startLength[first] & bit) && hashSet_.Contains(text, i, n)) {
        if (!found(i, n)) return;
        next = i + n;
        break;
      }
    }
    i = next;
  }
}

}  // namespace util
