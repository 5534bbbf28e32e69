#pragma once
// A list of live components that a frame step walks: entries removed while
// the walk runs are blanked and compacted afterwards, and entries added
// during it wait for the next walk. Walking allocates nothing.
#include <algorithm>
#include <vector>

namespace engine::detail {

template <class T>
class LiveList {
 public:
  void Add(T* t) {
    if (std::find(items_.begin(), items_.end(), t) == items_.end()) items_.push_back(t);
  }
  void Remove(T* t) {
    auto it = std::find(items_.begin(), items_.end(), t);
    if (it == items_.end()) return;
    if (walking_ > 0) {
      *it = nullptr;
      holes_ = true;
    } else {
      items_.erase(it);
    }
  }
  template <class Fn>
  void ForEach(Fn&& fn) {
    ++walking_;
    const std::size_t n = items_.size();
    for (std::size_t i = 0; i < n; ++i)
      if (T* t = items_[i]) fn(*t);
    if (--walking_ == 0 && holes_) {
      std::erase(items_, nullptr);
      holes_ = false;
    }
  }
  const std::vector<T*>& items() const { return items_; }

 private:
  std::vector<T*> items_;
  int walking_ = 0;
  bool holes_ = false;
};

}  // namespace engine::detail
