#pragma once
// The room of dropped buffers, kept for new buffers of the same type. Things
// that are made and dropped over and over (a text component per dialogue
// line, a typewriter's copies of its line) grow their buffers to about the
// same sizes each time: the owner of such a buffer gives its room here when
// it goes (Keep), and a new owner that is about to grow a buffer to a known
// size takes the smallest kept room that holds it (Reserve) instead of
// allocating. A buffer is any standard container with capacity, reserve,
// clear, swap and assignment from an iterator range (strings, vectors).
//
// At most kSlots rooms of at most kMaxBytes wait per buffer type; when every
// slot is taken a larger room replaces the smallest one. Nothing here
// allocates: a room kept is moved, not copied. Safe to use from any thread.
// Short strings of about one size (names, lookup keys) use engine::KeptString,
// whose rooms are alike and handed out without a search.
#include <array>
#include <cstddef>
#include <mutex>

namespace engine {

template <class Buffer>
class KeptRoom {
 public:
  static constexpr std::size_t kSlots = 32;
  static constexpr std::size_t kMaxBytes = 64 * 1024;

  // Empties the buffer and keeps its room, when it has room of its own
  // worth keeping (a short string's inline room is not).
  static void Keep(Buffer& b) noexcept {
    b.clear();
    if (!Worth(b)) return;
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.count < kSlots) {
      s.slots[s.count++].swap(b);
      return;
    }
    std::size_t smallest = 0;
    for (std::size_t i = 1; i < s.count; ++i)
      if (s.slots[i].capacity() < s.slots[smallest].capacity()) smallest = i;
    // The smaller room goes to b, which its owner drops.
    if (s.slots[smallest].capacity() < b.capacity()) s.slots[smallest].swap(b);
  }

  // Makes room for n elements in b, keeping its content: nothing when it
  // has the room, else the smallest kept room that holds n, else b.reserve(n).
  static void Reserve(Buffer& b, std::size_t n) {
    if (b.capacity() >= n) return;
    {
      Store& s = S();
      std::lock_guard<std::mutex> lock(s.lock);
      std::size_t best = s.count;
      for (std::size_t i = 0; i < s.count; ++i)
        if (s.slots[i].capacity() >= n && (best == s.count || s.slots[i].capacity() < s.slots[best].capacity()))
          best = i;
      if (best != s.count) {
        Buffer& room = s.slots[best];
        room.assign(b.begin(), b.end());
        b.swap(room);
        // The slot holds b's old room now: kept when it is worth it.
        room.clear();
        if (!Worth(room)) {
          room.swap(s.slots[--s.count]);
          Buffer().swap(s.slots[s.count]);
        }
        return;
      }
    }
    b.reserve(n);
  }

  // Rooms waiting now (inspection, tests).
  static std::size_t Kept() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.count;
  }
  // Drops every kept room (tests).
  static void Drop() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    for (std::size_t i = 0; i < s.count; ++i) Buffer().swap(s.slots[i]);
    s.count = 0;
  }

 private:
  struct Store {
    std::mutex lock;
    std::array<Buffer, kSlots> slots;
    std::size_t count = 0;
  };
  static Store& S() {
    // Never destroyed: a buffer given back by a static destructor still finds it.
    static Store* s = new Store;
    return *s;
  }
  static bool Worth(const Buffer& b) noexcept {
    return b.capacity() > Buffer().capacity() && b.capacity() * sizeof(typename Buffer::value_type) <= kMaxBytes;
  }
};

}  // namespace engine
