#pragma once
// A brute-force word filter over a hash set, kept to check the others
// against: every length from 1 up, every position for each length. It
// matches exactly (no folding), and FindOne gives the shortest word in the
// text (leftmost among equals), not the earliest.
#include <string>
#include <string_view>
#include <vector>

#include "util/wordfilter/hash_string_set.h"

namespace util::FilterTest {

class HashFilter {
 public:
  // The words found, shortest first, overlapping ones included, produced as
  // the iteration reaches them; each begin() starts afresh.
  class Matches {
   public:
    class iterator {
     public:
      using value_type = std::u16string;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      const std::u16string& operator*() const { return current_; }
      iterator& operator++() {
        Advance();
        return *this;
      }
      void operator++(int) { Advance(); }
      bool operator==(const iterator& o) const { return done_ == o.done_; }

     private:
      friend class Matches;
      iterator(const HashFilter* f, std::u16string_view text) : filter_(f), text_(text) { Advance(); }
      void Advance();
      const HashFilter* filter_ = nullptr;
      std::u16string_view text_;
      int n_ = 0, p_ = -1;  // no length tried yet
      bool done_ = true;
      std::u16string current_;
    };
    iterator begin() const { return iterator(filter_, text_); }
    iterator end() const { return iterator(); }

   private:
    friend class HashFilter;
    Matches(const HashFilter* f, std::u16string_view text) : filter_(f), text_(text) {}
    const HashFilter* filter_;
    std::u16string_view text_;
  };

  // An empty key is ignored.
  void AddKey(std::u16string_view key);
  bool HasBadWord(std::u16string_view text) const;
  std::u16string FindOne(std::u16string_view text) const;
  // The text must outlive the sequence.
  Matches FindAll(std::u16string_view text) const { return Matches(this, text); }
  std::u16string Replace(std::u16string_view text, char16_t mask) const;

 private:
  // The shortest length of a word that is longer than n; 0 when none.
  int NextLength(int n) const;

  int m_maxLen = 0;
  HashStringSet m_keys;
  // The lengths of the words, ascending, each once: no other length can
  // match, so a search tries these alone and a long text costs a pass a
  // length of a word, not one for every length up to its own.
  std::vector<int> m_lengths;
};

}  // namespace util::FilterTest
