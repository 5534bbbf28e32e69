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

// A burst written ahead of the wire, drained and written again, finds a kept
// room for every frame of the second burst; the rooms kept stay within the
// byte budget, and a room taken out makes space for the next.
TEST(BufferQueue, ABurstWithinTheLimitsIsServedFromKeptRoomsTheSecondTime) {
  BufferQueue q;  // the connection's own limits
  Buffer inflight;
  auto burst = [&] {
    int fresh = 0;
    for (std::uint32_t i = 0; i < 32; ++i) {
      Buffer frame = q.TakeRoom();
      if (frame.capacity() == 0) ++fresh;
      frame.assign(300, static_cast<std::uint8_t>(i));
      q.Push(std::move(frame));
    }
    for (std::uint32_t i = 0; i < 32; ++i) {
      q.Pop(inflight);
      EXPECT_EQ(inflight, Buffer(300, static_cast<std::uint8_t>(i)));
    }
    q.Keep(std::move(inflight));
    inflight = Buffer{};
    return fresh;
  };
  EXPECT_EQ(burst(), 32);
  EXPECT_EQ(burst(), 0) << "the second burst takes the first one's rooms";

  BufferQueue small(/*kept=*/8, /*largest=*/1024, /*budget=*/2048);
  for (int i = 0; i < 3; ++i) small.Keep(Buffer(1000));
  EXPECT_EQ(small.KeptRooms(), 2u) << "a third room would pass the budget";
  EXPECT_EQ(small.KeptBytes(), 2000u);
  EXPECT_EQ(small.TakeRoom().capacity(), 1000u);
  EXPECT_EQ(small.KeptBytes(), 1000u);
  small.Keep(Buffer(1000));
  EXPECT_EQ(small.KeptRooms(), 2u);
}

}  // namespace
