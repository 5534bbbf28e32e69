#pragma once
// A store of records of one kind that a diagram build hands out and takes
// back all at once: the records stay where they are (references to them stay
// valid) until the store is cleared, and a cleared store reuses its room, so
// a build of as many records as an earlier one allocates nothing. Records
// are handed out one after another from blocks that double in size, so a
// store of n records takes about log2 n allocations and its records lie in
// the order they were made; a block's memory is first written when a record
// lands there.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace voronoi {

template <class T>
class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  // The records hold no resources of their own: their room is given back
  // without running their destructors.
  ~Pool() {
    for (const Block& b : blocks_) std::allocator<T>().deallocate(b.data, b.size);
  }

  template <class... A>
  T* New(A&&... args) {
    if (next_ == end_) NextBlock();
    T* t = ::new (static_cast<void*>(next_++)) T(std::forward<A>(args)...);
    ++used_;
    return t;
  }
  // Every record handed out is given up (its room is kept).
  void Clear() {
    used_ = 0;
    block_ = 0;
    next_ = end_ = nullptr;
    if (!blocks_.empty()) {
      next_ = blocks_[0].data;
      end_ = next_ + blocks_[0].size;
    }
  }
  std::size_t size() const { return used_; }

 private:
  struct Block {
    T* data;
    std::size_t size;
  };
  static constexpr std::size_t kFirstBlock = 512, kLargestBlock = std::size_t{1} << 20;

  void NextBlock() {
    if (next_) ++block_;  // the block in use is full
    if (block_ == blocks_.size()) {
      const std::size_t size = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size * 2, kLargestBlock);
      blocks_.push_back({std::allocator<T>().allocate(size), size});
    }
    next_ = blocks_[block_].data;
    end_ = next_ + blocks_[block_].size;
  }

  std::vector<Block> blocks_;
  std::size_t block_ = 0;  // the block records come from
  T* next_ = nullptr;
  T* end_ = nullptr;
  std::size_t used_ = 0;
};

}  // namespace voronoi
