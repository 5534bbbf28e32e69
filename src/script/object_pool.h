#pragma once
// A stack pool of plain objects (not scene objects). The most recently given
// back element is handed out first; an empty pool makes a new one. The pool
// never destroys its free elements while it lives: it owns them and frees
// them with itself.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/debug.h"

namespace script {

template <class T>
class ObjectPool {
 public:
  using Action = std::function<void(T*)>;

  explicit ObjectPool(Action onGet = {}, Action onRelease = {})
      : onGet_(std::move(onGet)), onRelease_(std::move(onRelease)) {}
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // The element given back last, or a new one; then the get action.
  T* Get() {
    T* element;
    if (free_.empty()) {
      owned_.push_back(std::make_unique<T>());
      element = owned_.back().get();
    } else {
      element = free_.back();
      free_.pop_back();
    }
    if (onGet_) onGet_(element);
    return element;
  }

  // Gives an element back. A release of the element that already sits on
  // top of the free stack is reported and ignored, so the element can never
  // be handed out twice at once.
  void Release(T* element) {
    if (!element) return;
    if (!free_.empty() && free_.back() == element) {
      engine::Debug::LogError("Internal error. Trying to destroy object that is already released to pool.");
      return;
    }
    if (onRelease_) onRelease_(element);
    free_.push_back(element);
  }

  int countAll() const { return static_cast<int>(owned_.size()); }
  int countInactive() const { return static_cast<int>(free_.size()); }
  int countActive() const { return countAll() - countInactive(); }

 private:
  std::vector<std::unique_ptr<T>> owned_;  // every element the pool made
  std::vector<T*> free_;                   // top = back
  Action onGet_;
  Action onRelease_;
};

}  // namespace script
