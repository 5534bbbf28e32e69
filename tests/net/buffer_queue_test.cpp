// The frames' queue: first in, first out across the drops of its taken
// slots, and the rooms of buffers taken out serve the next ones.
#include "net/buffer_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using net::BufferQueue;
using Buffer = BufferQueue::Buffer;

Buffer Of(std::uint32_t n, std::size_t size = 8) {
  Buffer b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(n + i);
  return b;
}

// A queue fed faster than it is drained, then drained dry, keeps the order of
// every buffer through the drops of its taken slots.
TEST(BufferQueue, KeepsTheOrderWhileFedFasterThanItIsDrained) {
  BufferQueue q;
  Buffer out;
  std::uint32_t pushed = 0, popped = 0;
  for (int round = 0; round < 200; ++round) {
    for (int i = 0; i < 3; ++i) q.Push(Of(pushed++));
    q.Pop(out);
    ASSERT_EQ(out, Of(popped++));
  }
  EXPECT_EQ(q.size(), pushed - popped);
  while (!q.empty()) {
    q.Pop(out);
    ASSERT_EQ(out, Of(popped++));
  }
  EXPECT_EQ(popped, pushed);
}

// The room a popped-into buffer had waits for the next TakeRoom; rooms too
// large, empty ones and those past the limit are not kept.
TEST(BufferQueue, ARoomTakenOutServesTheNextBufferWithinItsLimits) {
  BufferQueue q(/*kept=*/2, /*largest=*/1024);
  Buffer out = Of(0, 100);
  const std::uint8_t* room = out.data();
  q.Push(Of(1));
  q.Pop(out);  // out holds the pushed buffer; its old room is kept
  EXPECT_EQ(out, Of(1));
  EXPECT_EQ(q.KeptRooms(), 1u);
  Buffer next = q.TakeRoom();
  EXPECT_TRUE(next.empty());
  EXPECT_EQ(next.data(), room);
  EXPECT_GE(next.capacity(), 100u);
  EXPECT_EQ(q.KeptRooms(), 0u);
  EXPECT_EQ(q.TakeRoom().capacity(), 0u) << "no room left: a new buffer";

  q.Keep(Buffer{});                  // no room
  q.Keep(Buffer(2048));              // too large
  EXPECT_EQ(q.KeptRooms(), 0u);
  for (int i = 0; i < 3; ++i) q.Keep(Buffer(64));
  EXPECT_EQ(q.KeptRooms(), 2u);      // at most two
  q.Push(Of(2));
  q.Clear();
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.KeptRooms(), 2u);
}

}  // namespace
