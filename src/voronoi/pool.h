#pragma once
// A store of records of one kind that a diagram build hands out and takes
// back all at once: the records stay where they are (references to them stay
// valid) until the store is cleared, and a cleared store reuses its room, so
// a build of as many records as an earlier one allocates nothing.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace voronoi {

template <class T>
class Pool {
 public:
  template <class... A>
  T* New(A&&... args) {
    const std::size_t chunk = used_ / kChunk, slot = used_ % kChunk;
    if (chunk == chunks_.size()) chunks_.push_back(std::make_unique<T[]>(kChunk));
    T* t = &chunks_[chunk][slot];
    *t = T(std::forward<A>(args)...);
    ++used_;
    return t;
  }
  // Every record handed out is given up (its room is kept).
  void Clear() { used_ = 0; }
  std::size_t size() const { return used_; }

 private:
  static constexpr std::size_t kChunk = 512;
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t used_ = 0;
};

}  // namespace voronoi
