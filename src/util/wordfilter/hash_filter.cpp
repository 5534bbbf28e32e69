#include "util/wordfilter/hash_filter.h"

#include <algorithm>
#include <unordered_map>

namespace util::FilterTest {

void HashFilter::Matches::iterator::Advance() {
  if (n_ < 0) return;  // past the last length: stays at the end
  const int size = static_cast<int>(text_.size());
  done_ = false;
  for (;;) {
    if (n_ == 0 || ++p_ > size - n_) {
      p_ = 0;
      n_ = filter_->NextLength(n_);
      if (n_ == 0 || n_ > size) {
        n_ = -1;
        done_ = true;
        return;
      }
    }
    if (filter_->m_keys.Contains(text_, p_, n_)) {
      current_ = std::u16string(text_.substr(p_, n_));
      return;
    }
  }
}

int HashFilter::NextLength(int n) const {
  const auto it = std::upper_bound(m_lengths.begin(), m_lengths.end(), n);
  return it == m_lengths.end() ? 0 : *it;
}

void HashFilter::AddKey(std::u16string_view key) {
  if (key.empty()) return;
  if (!m_keys.Add(key)) return;
  const int n = static_cast<int>(key.size());
  if (n > m_maxLen) m_maxLen = n;
  const auto at = std::lower_bound(m_lengths.begin(), m_lengths.end(), n);
  if (at == m_lengths.end() || *at != n) m_lengths.insert(at, n);
}

bool HashFilter::HasBadWord(std::u16string_view text) const { return !FindOne(text).empty(); }

std::u16string HashFilter::FindOne(std::u16string_view text) const {
  Matches m = FindAll(text);
  auto it = m.begin();
  return it == m.end() ? std::u16string() : *it;
}

std::u16string HashFilter::Replace(std::u16string_view text, char16_t mask) const {
  std::u16string current(text);
  const int size = static_cast<int>(current.size());
  const int upTo = std::min(m_maxLen, size);
  // Per length, where each word stands in the text as the pass starts. A
  // word found is masked wherever it stands, from its first place on; a
  // word without the mask character is gone from the text before the place
  // it is found at, and no mask makes it anew, so its places are read from
  // this list rather than by searching the rest of the text again for every
  // word found (a long chat text of many words took minutes).
  std::unordered_map<std::u16string, std::vector<int>> places;
  for (int n = NextLength(0); n != 0 && n <= upTo; n = NextLength(n)) {
    places.clear();
    for (int p = 0; p + n <= size; ++p)
      if (m_keys.Contains(current, p, n)) places[current.substr(p, n)].push_back(p);
    const std::u16string masks(n, mask);
    for (int p = 0; p + n <= size;) {
      if (!m_keys.Contains(current, p, n)) {
        ++p;
        continue;
      }
      const std::u16string word = current.substr(p, n);
      if (word.find(mask) != std::u16string::npos) {
        for (std::size_t at = current.find(word); at != std::u16string::npos; at = current.find(word, at + n))
          current.replace(at, n, masks);
      } else {
        // The first place still whole at or after `from`, as find gives it.
        int from = p;
        for (const int at : places[word]) {
          if (at < from || current.compare(static_cast<std::size_t>(at), n, word) != 0) continue;
          current.replace(static_cast<std::size_t>(at), n, masks);
          from = at + n;
        }
      }
      p += n;
    }
  }
  return current;
}

}  // namespace util::FilterTest
