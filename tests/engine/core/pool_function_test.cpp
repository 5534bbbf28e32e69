// The pooled callable: std::function's value semantics, with its targets in
// the callbacks' block pool.
#include "engine/core/pool_function.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace {

using engine::CallbackBlocks;
using engine::PoolFunction;

int Twice(int v) { return 2 * v; }

TEST(PoolFunction, CallsItsTargetWithTheArgumentsAndReturnsItsResult) {
  const std::string prefix(40, 'p');  // more than std::function's local room
  PoolFunction<std::string(const std::string&, int)> f = [prefix](const std::string& s, int n) {
    return prefix + s + std::to_string(n);
  };
  EXPECT_EQ(f("x", 3), prefix + "x3");
  PoolFunction<int(int)> g = &Twice;
  EXPECT_EQ(g(21), 42);
  // A wider result type is accepted, as std::function does.
  PoolFunction<long(int)> h = [](int v) { return v + 1; };
  EXPECT_EQ(h(1), 2L);
}

TEST(PoolFunction, EmptyOnesAreFalseAndThrowWhenCalled) {
  int (*none)(int) = nullptr;
  const std::function<void()> emptyStd;
  const PoolFunction<void()> emptyPooled;
  const PoolFunction<void()> fromEmptyStd = emptyStd;
  const PoolFunction<void()> fromEmptyPooled = emptyPooled;
  const PoolFunction<int(int)> fromNullPointer = none;
  const PoolFunction<void()> fromNull = nullptr;
  EXPECT_FALSE(emptyPooled);
  EXPECT_FALSE(fromEmptyStd);
  EXPECT_FALSE(fromEmptyPooled);
  EXPECT_FALSE(fromNullPointer);
  EXPECT_FALSE(fromNull);
  EXPECT_TRUE(fromNull == nullptr);
  EXPECT_THROW(fromNull(), std::bad_function_call);
  EXPECT_THROW(fromNullPointer(1), std::bad_function_call);
  // A std::function with a target is a target like any other.
  const PoolFunction<int()> fromStd = std::function<int()>([] { return 7; });
  ASSERT_TRUE(fromStd);
  EXPECT_EQ(fromStd(), 7);
}

TEST(PoolFunction, CopiesAreDeepAndMovesHandTheTargetOver) {
  PoolFunction<int()> counter = [n = 0]() mutable { return ++n; };
  EXPECT_EQ(counter(), 1);
  PoolFunction<int()> copy = counter;
  EXPECT_EQ(copy(), 2);
  EXPECT_EQ(copy(), 3);
  EXPECT_EQ(counter(), 2);  // its own state

  PoolFunction<int()> moved = std::move(counter);
  EXPECT_FALSE(counter);  // NOLINT: the moved-from one is empty
  EXPECT_EQ(moved(), 3);

  PoolFunction<int()> assigned;
  assigned = copy;
  EXPECT_EQ(assigned(), 4);
  EXPECT_EQ(copy(), 4);
  assigned = std::move(moved);
  EXPECT_EQ(assigned(), 4);
  assigned = [] { return 100; };
  EXPECT_EQ(assigned(), 100);
  assigned = nullptr;
  EXPECT_FALSE(assigned);
  PoolFunction<int()>& same = copy;
  copy = same;  // self-assignment keeps the target
  EXPECT_EQ(copy(), 5);
}

TEST(PoolFunction, CapturesAreDestroyedOnceAndTheirBlockServesTheNextTarget) {
  auto held = std::make_shared<int>(5);
  std::array<char, 300> big{};
  big[299] = 'z';
  {
    PoolFunction<int()> f = [held, big] { return *held + big[299]; };
    PoolFunction<int()> g = f;
    EXPECT_EQ(held.use_count(), 3);
    EXPECT_EQ(g(), 5 + 'z');
    PoolFunction<int()> h = std::move(g);
    EXPECT_EQ(held.use_count(), 3);
  }
  EXPECT_EQ(held.use_count(), 1);
  // Dropped targets wait on the pool's lists: the same kind of target again
  // takes a block from there.
  const std::size_t waiting = CallbackBlocks::FreeBlocks();
  ASSERT_GT(waiting, 0u);
  {
    PoolFunction<int()> again = [held, big] { return *held + big[0]; };
    EXPECT_EQ(CallbackBlocks::FreeBlocks(), waiting - 1);
  }
  EXPECT_EQ(CallbackBlocks::FreeBlocks(), waiting);
}

TEST(PoolFunction, ATargetThatThrowsWhenCopiedLeavesNothingBehind) {
  struct Refuses {
    Refuses() = default;
    Refuses(const Refuses&) { throw std::runtime_error("no copy"); }
    void operator()() const {}
  };
  const std::size_t waiting = CallbackBlocks::FreeBlocks();
  const Refuses r;
  EXPECT_THROW(PoolFunction<void()>{r}, std::runtime_error);
  // The block it took went back.
  EXPECT_GE(CallbackBlocks::FreeBlocks(), waiting);
}

}  // namespace
