#pragma once
// A scene controller's gesture recognizers in the gesture hub: registered
// once (a second attach must not deliver every gesture twice) and dropped
// again with their event subscriptions.
#include <algorithm>
#include <memory>

#include "gestures/gesture_kit.h"

namespace scenes {

template <class R>
void RegisterGesture(const std::shared_ptr<R>& r) {
  const gestures::GkAbstractGestureRecognizer* mine = r.get();
  const auto& list = gestures::GestureKit::instance().recognizers();
  if (std::none_of(list.begin(), list.end(), [mine](const auto& e) { return e.get() == mine; }))
    gestures::GestureKit::addGestureRecognizer(r);
}

// Out of the hub (when set) and forgotten.
template <class R>
void DropGesture(std::shared_ptr<R>& r) {
  if (r) gestures::GestureKit::removeGestureRecognizer(r);
  r.reset();
}

}  // namespace scenes
