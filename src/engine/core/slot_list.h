#pragma once
// A list of live objects in the order they joined it, in which each object
// keeps its own place (a `ListSlot` of its own). One that leaves leaves a
// hole, and the holes are closed in one pass, in order, before the list is
// next read: a frame in which many leave (a list of rows cleared, a scene's
// renderers at a switch) pays once, not a search of the list each.
#include <cstddef>
#include <vector>

namespace engine::detail {

// An object's place in one SlotList, held by the object.
struct ListSlot {
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t at = kNone;
  bool listed() const { return at != kNone; }
};

template <class T>
class SlotList {
 public:
  // Adds `t` at the end unless its slot says it is listed already.
  void Add(T* t, ListSlot& slot) {
    if (slot.listed()) return;
    items_.push_back(t);
    try {
      slots_.push_back(&slot);
    } catch (...) {
      items_.pop_back();
      throw;
    }
    slot.at = items_.size() - 1;
  }
  // Leaves a hole where `t` stood; nothing when it is not listed.
  void Remove(const T* t, ListSlot& slot) noexcept {
    if (!slot.listed()) return;
    const std::size_t at = slot.at;
    slot.at = ListSlot::kNone;
    if (at >= items_.size() || items_[at] != t) return;
    items_[at] = nullptr;
    slots_[at] = nullptr;
    if (holes_ == 0 || at < firstHole_) firstHole_ = at;
    ++holes_;
  }
  // The listed objects in the order they joined, with no hole (while the
  // list is held, the holes stay, each null, where they were).
  const std::vector<T*>& items() {
    if (holes_ != 0 && held_ == 0) Close();
    return items_;
  }
  // While held (a walk of the list runs), no hole is closed: the places the
  // walk has still to visit stay where they are.
  void Hold() noexcept { ++held_; }
  void Release() noexcept { --held_; }

 private:
  void Close() noexcept {
    std::size_t kept = firstHole_;
    for (std::size_t i = firstHole_; i < items_.size(); ++i) {
      if (!items_[i]) continue;
      items_[kept] = items_[i];
      slots_[kept] = slots_[i];
      slots_[kept]->at = kept;
      ++kept;
    }
    items_.resize(kept);
    slots_.resize(kept);
    holes_ = 0;
  }

  std::vector<T*> items_;
  std::vector<ListSlot*> slots_;  // each listed object's own slot, beside it
  std::size_t holes_ = 0, firstHole_ = 0;
  int held_ = 0;
};

}  // namespace engine::detail
