/*
 * Stores folded words in bit tables and a hash set, and builds the queries on Scan, whose callback
 * decides whether to go on. Words must be added through AddKey, which keeps tables, set and
 * longest length in step.
 */
#include "util/wordfilter/fast_filter.h"

#include <stdexcept>

namespace util {

FastFilter::FastFilter() : tables_(std::make_unique<Tables>()) {}

void FastFilter::AddKey(std::u16string_view word) {
  if (word.size() > static_cast<std::size_t>(kMaxWordLength))
    throw std::length_error("参数最大" + std::to_string(kMaxWordLength) + "个字符");
  if (word.empty()) throw std::out_of_range("a word has at least one character");
  const std::u16string folded = WordHelper::ToSenseIllegalWords(word);
  const int n = static_cast<int>(folded.size());
  maxWordLength_ = std::max(maxWordLength_, n);
  // For the word "ab", a gets bit 0 and b bit 1 here; both length tables below get bit 1, for
  // length 2.
  for (int k = 0; k < n; ++k) tables_->fastCheck[folded[k]] |= static_cast<std::uint16_t>(1u << k);
  tables_->startLength[folded.front()] |= static_cast<std::uint16_t>(1u << (n - 1));
  tables_->endLength[folded.back()] |= static_cast<std::uint16_t>(1u << (n - 1));
  hashSet_.Add(folded);
}

bool FastFilter::HasBadWord(std::u16string_view text) const {
  bool hit = false;
  // The assignment records the hit, and its negation returns false to stop at the first match.
  Scan(text, [&](int, int) { return !(hit = true); });
  return hit;
}

std::u16string FastFilter::FindOne(std::u16string_view text) const {
  std::u16string word;
  Scan(text, [&](int at, int n) {
    word = text.substr(at, n);
    return false;
  });
  return word;
}

std::vector<std::u16string> FastFilter::FindAll(std::u16string_view text) const {
  std::vector<std::u16string> words;
  Scan(text, [&](int at, int n) {
    words.emplace_back(text.substr(at, n));
    return true;
  });
  return words;
}

bool FastFilter::ReplaceInPlace(std::u16string& text, char16_t mask) const {
  bool any = false;
  Scan(text, [&](int at, int n) {
    // Masking keeps the length, so the view Scan holds stays valid, and Scan resumes after the
    // match without reading the masks.
    for (int k = 0; k < n; ++k) text[at + k] = mask;
    return any = true;
  });
  return any;
}

std::u16string FastFilter::Replace(std::u16string_view text, char16_t mask) const {
  std::u16string out(text);
  ReplaceInPlace(out, mask);
  return out;
}

}  // namespace util
