#include "core/timers/timer_slab.h"

#include "engine/core/block_pool.h"

namespace core {

namespace {

engine::BlockPool& Pool() {
  // Never destroyed: a timer dropped by a static destructor still finds it.
  static engine::BlockPool* pool = new engine::BlockPool;
  return *pool;
}

}  // namespace

void* TimerSlab::Take(std::size_t bytes) { return Pool().Take(bytes); }
void TimerSlab::Give(void* block, std::size_t bytes) noexcept { Pool().Give(block, bytes); }
std::size_t TimerSlab::FreeBlocks() { return Pool().FreeBlocks(); }

}  // namespace core
