#pragma once
// Free lists of memory blocks by size, for things that are made and dropped
// all the time (timers, routines' coroutine frames). A dropped thing's block
// waits on the list of its size class, so that making the same kind of thing
// again, once it has run, takes a block from the list instead of the heap.
// An empty list is refilled with a run of blocks made in one allocation (about
// kRunBytes), so that more things of a class alive at once than ever before
// cost one allocation a run rather than one a block; the blocks of a run are
// never handed back to the heap. Blocks larger than the largest class come
// from the heap each time. Safe to use from any thread. A pool's users keep it for the process's life (a
// block given back by a static destructor still finds it).
#include <cstddef>
#include <mutex>

namespace engine {

class BlockPool {
 public:
  static constexpr std::size_t kGrain = 64;
  static constexpr std::size_t kClasses = 16;  // blocks up to 1 KiB
  static constexpr std::size_t kRunBytes = 4096;
  // The blocks a refill of the class of `bytes` makes at once.
  static constexpr std::size_t RunOf(std::size_t bytes) {
    const std::size_t size = (ClassOf(bytes) + 1) * kGrain;
    return size >= kRunBytes ? 1 : kRunBytes / size;
  }

  // A block of at least `bytes`, aligned for any scalar type.
  void* Take(std::size_t bytes);
  // Gives back a block that Take made for the same `bytes`.
  void Give(void* block, std::size_t bytes) noexcept;
  // Blocks waiting on the lists now (inspection, tests).
  std::size_t FreeBlocks() const;

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  // The class of a block of `bytes` (0: up to kGrain), or kClasses when it
  // is too large for the lists.
  static constexpr std::size_t ClassOf(std::size_t bytes) {
    const std::size_t c = bytes == 0 ? 0 : (bytes - 1) / kGrain;
    return c < kClasses ? c : kClasses;
  }

  mutable std::mutex lock_;
  FreeBlock* heads_[kClasses] = {};
  std::size_t count_ = 0;
};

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
