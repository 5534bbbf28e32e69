#include "engine/core/block_pool.h"

#include <algorithm>
#include <new>

namespace engine {

namespace {

// The block that a later take of its class hands out is fetched for writing
// now: the block a take hands out has often left the cache (a scene made
// again after a large one went), and each lock taken on the way (this
// pool's, an object's id, a shared count) waits for the writes before it, so
// that a block fetched only when first written would stall the next lock.
constexpr std::size_t kAhead = 2;
constexpr std::size_t kMaxFetched = 1024;

void Prefetch(const void* block, std::size_t size) {
  const char* p = static_cast<const char*>(block);
  for (std::size_t at = 0; at < size && at < kMaxFetched; at += BlockPool::kGrain) __builtin_prefetch(p + at, 1);
}

// A stack of addresses moved into new room of `room` entries, its first
// `kept` entries copied.
void** Regrown(void** stack, std::size_t kept, std::size_t room) {
  void** grown = static_cast<void**>(::operator new(sizeof(void*) * room));
  std::copy(stack, stack + kept, grown);
  ::operator delete(stack);
  return grown;
}

}  // namespace

BlockPool::~BlockPool() {
  for (FreeList& list : lists_) ::operator delete(list.blocks);
  for (std::size_t i = 0; i < runCount_; ++i) ::operator delete(runs_[i], std::align_val_t{kGrain});
  ::operator delete(runs_);
}

void* BlockPool::Take(std::size_t bytes) {
  const std::size_t c = ClassOf(bytes);
  if (c == kClasses) return ::operator new(bytes);
  std::lock_guard<std::mutex> g(lock_);
  FreeList& list = lists_[c];
  if (list.size > 0) {
    --count_;
    void* block = list.blocks[--list.size];
    if (list.size >= kAhead) Prefetch(list.blocks[list.size - kAhead], SizeOf(c));
    return block;
  }
  const std::size_t size = SizeOf(c);
  const std::size_t n = RunOf(bytes);
  // Room on the stack for every block of the class made, this run's too
  // (all of them may come back); the stack is empty, nothing to copy.
  if (list.made + n > list.room) {
    list.room = std::max(list.made + n, 2 * list.room);
    list.blocks = Regrown(list.blocks, 0, list.room);
  }
  if (runCount_ == runRoom_) {
    runRoom_ = std::max<std::size_t>(16, 2 * runRoom_);
    runs_ = Regrown(runs_, runCount_, runRoom_);
  }
  // On a cache line, as every block size is a number of lines: a block
  // then starts a line of its own and spans no more lines than it must.
  auto* run = static_cast<char*>(::operator new(size * n, std::align_val_t{kGrain}));
  runs_[runCount_++] = run;
  list.made += n;
  // The first block is the caller's; the others wait on the stack, the
  // second of the run on top.
  for (std::size_t i = n; i-- > 1;) list.blocks[list.size++] = run + i * size;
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
  FreeList& list = lists_[c];
  list.blocks[list.size++] = block;
  ++count_;
}

std::size_t BlockPool::FreeBlocks() const {
  std::lock_guard<std::mutex> g(lock_);
  return count_;
}

}  // namespace engine
