#pragma once
// Free lists of memory blocks by size, for things that are made and dropped all
// the time (timers, routines' coroutine frames). A dropped thing's block waits
// on the list of its size class, so that making the same kind of thing again,
// once it has run, takes a block from the list instead of the heap. An empty
// list is refilled with a run of blocks made in one allocation (about
// kRunBytes), so that more things of a class alive at once than ever before
// cost one allocation a run rather than one a block; the blocks of a run are
// handed back to the heap only when the pool goes. Up to 1 KiB the classes are
// 64 bytes apart; above it they double up to kLargestBlock (256 KiB), so that a
// mesh or a text buffer that grows by doubling finds the block its last size
// left. Blocks larger than that come from the heap each time. Safe to use from
// any thread. A pool's users keep it for the process's life (a block given back
// by a static destructor still finds it).
// A class's free blocks are kept as a stack of their addresses, not linked
// through the blocks: taking one reads nothing of it, so that a scene made
// again after a large one went, whose blocks left the cache, does not wait
// on each block in turn. The stack has room for every block of its class
// ever made (it grows with a refill), so that giving back never allocates.
#include <cstddef>
#include <mutex>

namespace engine {

class BlockPool {
 public:
  static constexpr std::size_t kGrain = 64;
  static constexpr std::size_t kFineClasses = 16;  // 64-byte steps up to 1 KiB
  static constexpr std::size_t kLargestBlock = std::size_t{256} << 10;
  static constexpr std::size_t kClasses = kFineClasses + 8;  // then 2 KiB, 4 KiB, ... 256 KiB
  static constexpr std::size_t kRunBytes = 8192;
  // The blocks a refill of the class of `bytes` makes at once.
  static constexpr std::size_t RunOf(std::size_t bytes) {
    const std::size_t size = SizeOf(ClassOf(bytes));
    return size >= kRunBytes ? 1 : kRunBytes / size;
  }

  BlockPool() = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  // Gives the runs back to the heap: a pool is dropped only once every block
  // it handed out is back (or never used again).
  ~BlockPool();

  // A block of at least `bytes`, aligned for any scalar type.
  void* Take(std::size_t bytes);
  // Gives back a block that Take made for the same `bytes`.
  void Give(void* block, std::size_t bytes) noexcept;
  // Blocks waiting on the lists now (inspection, tests).
  std::size_t FreeBlocks() const;

 private:
  // The free blocks of a class, the last given on top, with room for the
  // `made` blocks of the class made so far.
  struct FreeList {
    void** blocks = nullptr;
    std::size_t size = 0;
    std::size_t room = 0;
    std::size_t made = 0;
  };
  // The class of a block of `bytes` (0: up to kGrain), or kClasses when it
  // is too large for the lists.
  static constexpr std::size_t ClassOf(std::size_t bytes) {
    if (bytes <= kFineClasses * kGrain) return bytes == 0 ? 0 : (bytes - 1) / kGrain;
    if (bytes > kLargestBlock) return kClasses;
    std::size_t c = kFineClasses, size = 2 * kFineClasses * kGrain;
    while (size < bytes) {
      size *= 2;
      ++c;
    }
    return c;
  }
  // The size of the blocks of class c.
  static constexpr std::size_t SizeOf(std::size_t c) {
    return c < kFineClasses ? (c + 1) * kGrain : (kFineClasses * kGrain) << (c - kFineClasses + 1);
  }

  mutable std::mutex lock_;
  FreeList lists_[kClasses] = {};
  std::size_t count_ = 0;
  // Every run made, for the destructor.
  void** runs_ = nullptr;
  std::size_t runCount_ = 0;
  std::size_t runRoom_ = 0;
};
static_assert(BlockPool::RunOf(BlockPool::kLargestBlock) == 1 && BlockPool::RunOf(2048) == 4);

// The pool of one kind of user, made on first use and kept for the process's
// life (a block given back by a static destructor still finds it), with the
// static Take and Give that engine::PoolAllocator uses:
//   struct CurveBlocks : BlockPoolOf<CurveBlocks> {};
template <class Tag>
struct BlockPoolOf {
  static void* Take(std::size_t bytes) { return Pool().Take(bytes); }
  static void Give(void* block, std::size_t bytes) noexcept { Pool().Give(block, bytes); }
  // Blocks waiting on the lists now (inspection, tests).
  static std::size_t FreeBlocks() { return Pool().FreeBlocks(); }

 private:
  static BlockPool& Pool() {
    static BlockPool* pool = new BlockPool;
    return *pool;
  }
};

}  // namespace engine
