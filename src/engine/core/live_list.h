#pragma once
// A list of live components that a frame step walks, in the order they
// joined it: each keeps its place (a ListSlot of its own), so one that
// leaves leaves a hole instead of a search of the list. Holes left while a
// walk runs are skipped by it; entries added during a walk wait for the
// next. The holes are closed, in order, before the list is next walked or
// read outside a walk. Walking allocates nothing.
#include <vector>

#include "engine/core/slot_list.h"

namespace engine::detail {

template <class T>
class LiveList {
 public:
  // Adds `t` unless its slot says it is listed already.
  void Add(T* t, ListSlot& slot) { list_.Add(t, slot); }
  void Remove(const T* t, ListSlot& slot) noexcept { list_.Remove(t, slot); }
  template <class Fn>
  void ForEach(Fn&& fn) {
    const std::vector<T*>& items = list_.items();
    list_.Hold();
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < n; ++i)
      if (T* t = items[i]) fn(*t);
    list_.Release();
  }
  // The listed components (outside a walk, with no hole).
  const std::vector<T*>& items() { return list_.items(); }

 private:
  SlotList<T> list_;
};

}  // namespace engine::detail
