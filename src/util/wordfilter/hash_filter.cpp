#include "util/wordfilter/hash_filter.h"

#include <algorithm>

namespace util::FilterTest {

void HashFilter::Matches::iterator::Advance() {
  const int size = static_cast<int>(text_.size());
  done_ = false;
  for (;;) {
    if (++p_ > size - n_) {
      p_ = 0;
      if (++n_ > size) {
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

void HashFilter::AddKey(std::u16string_view key) {
  if (key.empty()) return;
  if (m_keys.Add(key) && static_cast<int>(key.size()) > m_maxLen) m_maxLen = static_cast<int>(key.size());
}

bool HashFilter::HasBadWord(std::u16string_view text) const { return !FindOne(text).empty(); }

std::u16string HashFilter::FindOne(std::u16string_view text) const {
  Matches m = FindAll(text);
  auto it = m.begin();
  return it == m.end() ? std::u16string() : *it;
}

std::u16string HashFilter::Replace(std::u16string_view text, char16_t mask) const {
  std::u16string current(text);
  const int upTo = std::min(m_maxLen, static_cast<int>(text.size()));
  for (int n = 1; n <= upTo; ++n) {
    for (int p = 0; p + n <= static_cast<int>(current.size());) {
      if (!m_keys.Contains(current, p, n)) {
        ++p;
        continue;
      }
      const std::u16string word = current.substr(p, n);
      const std::u16string masks(n, mask);
      for (std::size_t at = current.find(word); at != std::u16string::npos; at = current.find(word, at + n))
        current.replace(at, n, masks);
      p += n;
    }
  }
  return current;
}

}  // namespace util::FilterTest
