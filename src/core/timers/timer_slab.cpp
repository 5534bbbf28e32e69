#include "core/timers/timer_slab.h"

#include <mutex>
#include <new>

namespace core {

namespace {

struct FreeBlock {
  FreeBlock* next;
};

// Plain data with constant initialisation: nothing to construct before the
// first timer nor to destroy after the last one (blocks on the lists at exit
// stay reachable from here).
struct Lists {
  std::mutex lock;
  FreeBlock* heads[TimerSlab::kClasses] = {};
  std::size_t count = 0;
};

Lists& TheLists() {
  // Never destroyed: a timer dropped by a static destructor still finds it.
  static Lists* lists = new Lists;
  return *lists;
}

// The class of a block of `bytes` (0: up to kGrain), or kClasses when it is
// too large for the lists.
std::size_t ClassOf(std::size_t bytes) {
  const std::size_t c = bytes == 0 ? 0 : (bytes - 1) / TimerSlab::kGrain;
  return c < TimerSlab::kClasses ? c : TimerSlab::kClasses;
}

}  // namespace

void* TimerSlab::Take(std::size_t bytes) {
  const std::size_t c = ClassOf(bytes);
  if (c == kClasses) return ::operator new(bytes);
  Lists& l = TheLists();
  {
    std::lock_guard<std::mutex> g(l.lock);
    if (FreeBlock* b = l.heads[c]) {
      l.heads[c] = b->next;
      --l.count;
      return b;
    }
  }
  return ::operator new((c + 1) * kGrain);
}

void TimerSlab::Give(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  const std::size_t c = ClassOf(bytes);
  if (c == kClasses) {
    ::operator delete(block);
    return;
  }
  Lists& l = TheLists();
  std::lock_guard<std::mutex> g(l.lock);
  auto* b = static_cast<FreeBlock*>(block);
  b->next = l.heads[c];
  l.heads[c] = b;
  ++l.count;
}

std::size_t TimerSlab::FreeBlocks() {
  Lists& l = TheLists();
  std::lock_guard<std::mutex> g(l.lock);
  return l.count;
}

}  // namespace core
