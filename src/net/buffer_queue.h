#pragma once
// A first-in, first-out list of byte buffers (frames, packets) that keeps
// its own room, and the rooms of buffers already taken out, for the next
// buffers to be filled in: once a connection's traffic has run a while, a
// frame sent or received takes no memory from the heap, a burst of up to
// `kept` frames included. At most `kept` rooms of up to `largest` bytes
// each wait, and no more than `budget` bytes in all. Not locked: its owner
// locks it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace net {

class BufferQueue {
 public:
  using Buffer = std::vector<std::uint8_t>;

  explicit BufferQueue(std::size_t kept = 32, std::size_t largest = std::size_t{256} << 10,
                       std::size_t budget = std::size_t{512} << 10)
      : kept_(kept), largest_(largest), budget_(budget) {
    items_.reserve(16);
    rooms_.reserve(kept);
  }

  bool empty() const noexcept { return head_ == items_.size(); }
  std::size_t size() const noexcept { return items_.size() - head_; }

  void Push(Buffer&& b) { items_.push_back(std::move(b)); }

  // Moves the oldest buffer into `out` (the queue must not be empty); the
  // room `out` had is kept for the next buffer.
  void Pop(Buffer& out) {
    Buffer& front = items_[head_++];
    std::swap(out, front);
    Keep(std::move(front));
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    } else if (head_ >= 64 && 2 * head_ >= items_.size()) {
      // A queue that never runs dry drops its taken slots now and then.
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }

  // An empty buffer with a kept room when there is one.
  Buffer TakeRoom() {
    if (rooms_.empty()) return {};
    Buffer room = std::move(rooms_.back());
    rooms_.pop_back();
    kept_bytes_ -= room.capacity();
    return room;
  }

  // A buffer done with: its room waits for the next one (unless there is
  // none, it is too large to keep, or enough wait).
  void Keep(Buffer&& b) {
    const std::size_t room = b.capacity();
    if (room == 0 || room > largest_ || rooms_.size() >= kept_ || kept_bytes_ + room > budget_) return;
    b.clear();
    rooms_.push_back(std::move(b));
    kept_bytes_ += room;
  }

  // Drops the queued buffers (the kept rooms stay).
  void Clear() noexcept {
    items_.clear();
    head_ = 0;
  }

  std::size_t KeptRooms() const noexcept { return rooms_.size(); }
  std::size_t KeptBytes() const noexcept { return kept_bytes_; }

 private:
  std::vector<Buffer> items_;  // the queue: items_[head_] is the oldest
  std::size_t head_ = 0;
  std::vector<Buffer> rooms_;
  std::size_t kept_, largest_, budget_;
  std::size_t kept_bytes_ = 0;  // the rooms' capacities
};

}  // namespace net
