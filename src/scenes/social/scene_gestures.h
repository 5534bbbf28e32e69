#pragma once
// A scene controller's gesture recognizers in the gesture hub: registered
// once (a second attach must not deliver every gesture twice) and dropped
// again with their event subscriptions.
#include <algorithm>
#include <memory>

#include "camera/gestures/gesture_kit.h"

namespace scenes {

template <class R>
void RegisterGesture(const std::shared_ptr<R>& r) {
  const camera::GkAbstractGestureRecognizer* mine = r.get();
  const auto& list = camera::GestureKit::instance().recognizers();
  if (std::none_of(list.begin(), list.end(), [mine](const auto& e) { return e.get() == mine; }))
    camera::GestureKit::addGestureRecognizer(r);
}

// Out of the hub (when set) and forgotten.
template <class R>
void DropGesture(std::shared_ptr<R>& r) {
  if (r) camera::GestureKit::removeGestureRecognizer(r);
  r.reset();
}

}  // namespace scenes
