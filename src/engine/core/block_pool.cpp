#include "engine/core/block_pool.h"

#include <new>

namespace engine {

void* BlockPool::Take(std::size_t bytes) {
  const std::size_t c = ClassOf(bytes);
  if (c == kClasses) return ::operator new(bytes);
  std::lock_guard<std::mutex> g(lock_);
  if (FreeBlock* b = heads_[c]) {
    heads_[c] = b->next;
    --count_;
    return b;
  }
  const std::size_t size = SizeOf(c);
  const std::size_t n = RunOf(bytes);
  // On a cache line, as every block size is a number of lines: a block
  // then starts a line of its own and spans no more lines than it must.
  auto* run = static_cast<char*>(::operator new(size * n, std::align_val_t{kGrain}));
  // The first block is the caller's; the others wait on the list.
  for (std::size_t i = n; i-- > 1;) {
    auto* b = reinterpret_cast<FreeBlock*>(run + i * size);
    b->next = heads_[c];
    heads_[c] = b;
  }
  count_ += n - 1;
  return run;
}

void BlockPool::Give(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  const std::size_t c = ClassOf(bytes);
  if (c == kClasses) {
    ::operator delete(block);
    return;
  }
  std::lock_guard<std::mutex> g(lock_);
  auto* b = static_cast<FreeBlock*>(block);
  b->next = heads_[c];
  heads_[c] = b;
  ++count_;
}

std::size_t BlockPool::FreeBlocks() const {
  std::lock_guard<std::mutex> g(lock_);
  return count_;
}

}  // namespace engine
