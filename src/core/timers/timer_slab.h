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

#include "engine/core/block_pool.h"
#include "engine/core/pool_allocator.h"

namespace core {

// The timers' pool (engine::BlockPool: free lists by size, up to 256 KiB):
// Take, Give and FreeBlocks.
class TimerSlab : public engine::BlockPoolOf<TimerSlab> {};

template <class T, class... A>
std::shared_ptr<T> MakeTimer(A&&... args) {
  return std::allocate_shared<T>(engine::PoolAllocator<T, TimerSlab>{}, std::forward<A>(args)...);
}

}  // namespace core
