#pragma once
// A standard allocator over a pool of blocks: `Pool` is a type with
//   static void* Take(std::size_t bytes);
//   static void Give(void* block, std::size_t bytes) noexcept;
// (in practice a front for an engine::BlockPool kept for the process's life),
// so containers and allocate_shared take their room from that pool. Every
// allocator of one pool is interchangeable with every other.
#include <cstddef>

namespace engine {

template <class T, class Pool>
struct PoolAllocator {
  static_assert(alignof(T) <= alignof(std::max_align_t), "the pool's blocks are max_align_t aligned");
  using value_type = T;
  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U, Pool>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(Pool::Take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { Pool::Give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U, Pool>&) const noexcept {
    return true;
  }
};

}  // namespace engine
