#include "util/wordfilter/hash_filter.h"

#include <algorithm>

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
  const int upTo = std::min(m_maxLen, static_cast<int>(text.size()));
  for (int n = NextLength(0); n != 0 && n <= upTo; n = NextLength(n)) {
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
