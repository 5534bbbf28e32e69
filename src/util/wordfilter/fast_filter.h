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
#include "util/wordfilter/word_helper.h"

namespace util {

// Words and texts are compared in their folded form (WordHelper::
// ToSenseWord: case, full width, decorated digits and traditional
// characters fold), and the texts handed back are the text's own
// characters. At each start the longest word wins, matches do not overlap,
// and every start is tried, so a word that begins inside a longer partial
// match is found.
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
  auto fold = [](char16_t c) { return WordHelper::ToSenseWord(c); };
  for (int i = 0; i < size;) {
    const char16_t first = fold(text[i]);
    if (t.startLength[first] == 0) {
      ++i;
      continue;
    }
    const int limit = std::min(i + maxWordLength_, size);
    int best = 0;
    for (int n = 1; i + n - 1 < limit; ++n) {
      const char16_t c = n == 1 ? first : fold(text[i + n - 1]);
      const std::uint16_t bit = static_cast<std::uint16_t>(1u << (n - 1));
      if ((t.fastCheck[c] & bit) == 0) break;
      if ((t.endLength[c] & bit) && (t.startLength[first] & bit) && hashSet_.ContainsMapped(text, i, n, fold))
        best = n;
    }
    if (best == 0) {
      ++i;
      continue;
    }
    if (!found(i, best)) return;
    i += best;
  }
}

}  // namespace util
