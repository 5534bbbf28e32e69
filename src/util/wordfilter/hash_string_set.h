#pragma once
// An open hash set of UTF-16 strings with chained buckets and a free list of
// slots, whose look-up also takes a substring of a text (offset, length)
// and hashes and compares it in place, without building it. The word
// filters keep their words in one. HashHelpers gives the bucket counts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace util {

class HashHelpers {
 public:
  // The first table prime >= min; past the table the first odd prime found
  // upward (min itself when none below 2^31 - 1).
  static int GetPrime(int min);
  static bool IsPrime(int candidate);
  static const std::vector<int>& primes();
};

class HashStringSet {
 public:
  // True when added; false when already present.
  bool Add(std::u16string_view value);
  bool Contains(std::u16string_view value) const { return Contains(value, 0, static_cast<int>(value.size())); }
  // The substring (offset, length) of the text is in the set.
  bool Contains(std::u16string_view text, int offset, int length) const {
    return ContainsMapped(text, offset, length, [](char16_t c) { return c; });
  }
  // The same, every character of the text passed through map first (the
  // stored strings are compared as they are).
  template <class Map>
  bool ContainsMapped(std::u16string_view text, int offset, int length, Map map) const;
  bool Remove(std::u16string_view value);
  // Empties the set, keeping its arrays.
  void Clear();
  int Count() const { return count_; }

  // h = h * 31 + c over the characters (wrapping), top bit cleared.
  static int InternalGetHashCode(std::u16string_view text, int offset, int length);

 private:
  struct Slot {
    int hashCode = -1;  // -1 in a free slot
    std::u16string value;
    int next = -1;      // next slot of the chain (or of the free list); -1 ends it
  };
  void Initialize(int capacity);
  void IncreaseCapacity();
  static bool StringEquals(const std::u16string& stored, std::u16string_view text, int offset, int length);

  std::vector<int> buckets_;  // 1 + first slot of the bucket; 0: empty
  std::vector<Slot> slots_;
  int count_ = 0;
  int freeList_ = -1;
  int lastIndex_ = 0;  // slots at and above it were never used
};

template <class Map>
bool HashStringSet::ContainsMapped(std::u16string_view text, int offset, int length, Map map) const {
  if (buckets_.empty()) return false;
  std::uint32_t h = 0;
  for (int i = 0; i < length; ++i) h = h * 31u + map(text[offset + i]);
  const int hash = static_cast<int>(h & 0x7FFFFFFFu);
  for (int i = buckets_[hash % buckets_.size()] - 1; i >= 0; i = slots_[i].next) {
    const Slot& s = slots_[i];
    if (s.hashCode != hash || s.value.size() != static_cast<std::size_t>(length)) continue;
    bool same = true;
    for (int k = 0; k < length && same; ++k) same = s.value[k] == map(text[offset + k]);
    if (same) return true;
  }
  return false;
}

}  // namespace util
