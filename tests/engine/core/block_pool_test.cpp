// Free lists by size: a dropped block serves the next of its class, and an
// empty list is refilled with a run of blocks at once.
#include "engine/core/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <set>
#include <vector>

namespace {

using engine::BlockPool;

TEST(BlockPool, AnEmptyClassIsRefilledWithARunAndTheRunServesTheNextTakes) {
  struct Row {
    std::size_t bytes;
    std::size_t run;  // blocks a refill makes
  };
  // 64-byte blocks come 128 to a run, 512-byte ones 16, 1 KiB ones 8; past
  // 1 KiB the classes double (a 1,025-byte block is one of 2 KiB, four to a
  // run), and from 8 KiB on a run is one block.
  for (const Row r : {Row{1, 128}, Row{64, 128}, Row{65, 64}, Row{512, 16}, Row{1024, 8}, Row{1025, 4}, Row{3000, 2},
                      Row{8192, 1}, Row{BlockPool::kLargestBlock, 1}}) {
    SCOPED_TRACE(r.bytes);
    ASSERT_EQ(BlockPool::RunOf(r.bytes), r.run);
    BlockPool pool;
    std::vector<void*> taken{pool.Take(r.bytes)};
    EXPECT_EQ(pool.FreeBlocks(), r.run - 1);
    while (taken.size() < r.run) taken.push_back(pool.Take(r.bytes));
    EXPECT_EQ(pool.FreeBlocks(), 0u);
    // Distinct, aligned and each as large as asked: filling one leaves the others as they are.
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(taken[i]) % alignof(std::max_align_t), 0u);
      std::memset(taken[i], static_cast<int>(i), r.bytes);
    }
    for (std::size_t i = 0; i < taken.size(); ++i)
      EXPECT_EQ(static_cast<unsigned char*>(taken[i])[r.bytes - 1], static_cast<unsigned char>(i));
    // One more takes a new run; the blocks given back serve first, the last given first.
    void* extra = pool.Take(r.bytes);
    EXPECT_EQ(pool.FreeBlocks(), r.run - 1);
    for (void* b : taken) pool.Give(b, r.bytes);
    EXPECT_EQ(pool.FreeBlocks(), 2 * r.run - 1);
    EXPECT_EQ(pool.Take(r.bytes), taken.back());
    pool.Give(extra, r.bytes);
  }
}

TEST(BlockPool, BlocksBeyondTheLargestClassComeFromTheHeapEachTime) {
  BlockPool pool;
  void* big = pool.Take(BlockPool::kLargestBlock + 1);
  EXPECT_EQ(pool.FreeBlocks(), 0u);
  pool.Give(big, BlockPool::kLargestBlock + 1);
  EXPECT_EQ(pool.FreeBlocks(), 0u);
}

TEST(BlockPool, APoolThatGoesGivesItsRunsBackToTheHeap) {
  // 64 runs of 8 KiB, each below glibc's mmap threshold: the heap's count of
  // bytes in use shows whether they went with the pool. (A sanitizer's
  // allocator keeps no such count: tools/sanitize.sh leaves this test to
  // LeakSanitizer, which checks the same at the other tests' exit.)
  const auto inUse = [] { return static_cast<long>(mallinfo2().uordblks); };
  const long before = inUse();
  {
    BlockPool pool;
    std::vector<void*> taken;
    for (std::size_t i = 0; i < 64 * BlockPool::RunOf(64); ++i) taken.push_back(pool.Take(64));
    EXPECT_GE(inUse() - before, 64 * 8192 - 4096);
    for (void* b : taken) pool.Give(b, 64);
  }
  EXPECT_LT(inUse() - before, 4096);
}

}  // namespace
