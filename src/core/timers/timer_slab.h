#pragma once
// Memory for timers. Timers are made and dropped all the time (a wait per
// sound, per flight, per typed word), each one a shared block of the timer
// and its count. The slab keeps the blocks of dropped timers on free lists
// by size, so that once a frame's kind of work has run once, making its
// timers again takes blocks from the lists and allocates nothing.
// MakeTimer<T>(args...) is make_shared<T> on the slab.
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/core/pool_allocator.h"

namespace core {

class TimerSlab {
 public:
  // A block of at least `bytes`, aligned for any timer, from the timers'
  // pool (engine::BlockPool: free lists by size, up to 1 KiB).
  static void* Take(std::size_t bytes);
  // Gives a block of `bytes` back (to its list, or to the heap when large).
  static void Give(void* block, std::size_t bytes) noexcept;
  // Blocks waiting on the free lists now (inspection, tests).
  static std::size_t FreeBlocks();
};

template <class T, class... A>
std::shared_ptr<T> MakeTimer(A&&... args) {
  return std::allocate_shared<T>(engine::PoolAllocator<T, TimerSlab>{}, std::forward<A>(args)...);
}

}  // namespace core
