/*
 * Keeps strings in an array of slots, with each bucket heading a chain of slot indices linked
 * through next. Add looks for a duplicate, then takes a slot from the free list or the next unused
 * one, and grows the arrays when neither is left. Remove unlinks a slot and puts it on the free
 * list through the same next field, so a slot is on one list at a time.
 */
#include "util/wordfilter/hash_string_set.h"

#include <climits>
#include <cmath>

namespace util {

const std::vector<int>& HashHelpers::primes() {
  // 72 primes from 3 to 7,199,369; the upper part grows by about 1.2.
  static const std::vector<int> p = {
      3,       7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
      131,     163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
      1327,    1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
      12143,   14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
      108631,  130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
      968897,  1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
  return p;
}

bool HashHelpers::IsPrime(int candidate) {
  if ((candidate & 1) == 0) return candidate == 2;
  const int limit = static_cast<int>(std::sqrt(static_cast<double>(candidate)));
  for (int d = 3; d <= limit; d += 2)
    if (candidate % d == 0) return false;
  return true;
}

int HashHelpers::GetPrime(int min) {
  for (int p : primes())
    if (p >= min) return p;
  // min | 1 starts the search on an odd number, which lets it step by 2.
  for (int i = min | 1; i < INT_MAX; i += 2)
    if (IsPrime(i)) return i;
  return min;
}

// "ab" gives 97 * 31 + 98 = 3105. The cleared top bit keeps the hash from being negative, so hash
// % size is a valid bucket and no hash equals the -1 of a free slot. ContainsMapped computes the
// same formula itself; the two must stay alike or look-ups miss.
int HashStringSet::InternalGetHashCode(std::u16string_view text, int offset, int length) {
  std::uint32_t h = 0;
  for (int i = 0; i < length; ++i) h = h * 31u + text[offset + i];
  return static_cast<int>(h & 0x7FFFFFFFu);
}

bool HashStringSet::StringEquals(const std::u16string& stored, std::u16string_view text, int offset, int length) {
  return stored.size() == static_cast<std::size_t>(length) && text.substr(offset, length) == stored;
}

void HashStringSet::Initialize(int capacity) {
  const int size = HashHelpers::GetPrime(capacity);
  buckets_.assign(size, 0);
  slots_.assign(size, Slot{});
}

// Add calls this with no free slot and all slots in use, so every hashCode is a real hash. Three
// full slots grow to GetPrime(6) = 7. Strings keep their slot index; the chains are rebuilt
// because the bucket depends on the size.
void HashStringSet::IncreaseCapacity() {
  const int size = HashHelpers::GetPrime(2 * count_);
  std::vector<Slot> slots(size);
  for (int i = 0; i < lastIndex_; ++i) slots[i] = std::move(slots_[i]);
  std::vector<int> buckets(size, 0);
  for (int i = 0; i < lastIndex_; ++i) {
    const int b = slots[i].hashCode % size;
    slots[i].next = buckets[b] - 1;
    buckets[b] = i + 1;
  }
  slots_ = std::move(slots);
  buckets_ = std::move(buckets);
}

bool HashStringSet::Add(std::u16string_view value) {
  if (buckets_.empty()) Initialize(0);
  const int length = static_cast<int>(value.size());
  const int hash = InternalGetHashCode(value, 0, length);
  int bucket = hash % static_cast<int>(buckets_.size());
  for (int i = buckets_[bucket] - 1; i >= 0; i = slots_[i].next)
    if (slots_[i].hashCode == hash && StringEquals(slots_[i].value, value, 0, length)) return false;
  int index;
  if (freeList_ >= 0) {
    index = freeList_;
    freeList_ = slots_[index].next;
  } else {
    if (lastIndex_ == static_cast<int>(slots_.size())) {
      IncreaseCapacity();
      // The bucket found above belongs to the old size.
      bucket = hash % static_cast<int>(buckets_.size());
    }
    index = lastIndex_++;
  }
  slots_[index].hashCode = hash;
  slots_[index].value = std::u16string(value);
  slots_[index].next = buckets_[bucket] - 1;
  buckets_[bucket] = index + 1;
  ++count_;
  return true;
}

bool HashStringSet::Remove(std::u16string_view value) {
  if (buckets_.empty()) return false;
  const int length = static_cast<int>(value.size());
  const int hash = InternalGetHashCode(value, 0, length);
  const int bucket = hash % static_cast<int>(buckets_.size());
  int last = -1;
  for (int i = buckets_[bucket] - 1; i >= 0; last = i, i = slots_[i].next) {
    Slot& s = slots_[i];
    if (s.hashCode != hash || !StringEquals(s.value, value, 0, length)) continue;
    // Removing the head of a one-slot chain stores -1 + 1 = 0, the empty bucket.
    if (last < 0) buckets_[bucket] = s.next + 1;
    else slots_[last].next = s.next;
    s.hashCode = -1;
    s.value.clear();
    s.next = freeList_;
    // With the last string gone, slots are handed out from 0 again, and the stale next links don't
    // matter because Add overwrites them.
    if (--count_ == 0) {
      lastIndex_ = 0;
      freeList_ = -1;
    } else {
      freeList_ = i;
    }
    return true;
  }
  return false;
}

void HashStringSet::Clear() {
  if (lastIndex_ <= 0) return;
  for (int i = 0; i < lastIndex_; ++i) slots_[i] = Slot{};
  std::fill(buckets_.begin(), buckets_.end(), 0);
  count_ = 0;
  freeList_ = -1;
  lastIndex_ = 0;
}

}  // namespace util
