/*
 * Makes the tap and pan recognizers through the installed gesture system and routes their events
 * to the receivers. The receiver list outlives the recognizers: ResetInputManager makes a new pair
 * and subscribes the kept receivers to it, while AddReceiver and RemoveReceiver change the list
 * and the handlers together. A switch adds or removes its recognizer only when its value changes.
 */
#include "core/input_manager.h"

#include <algorithm>

namespace core {

GestureSystem& GetGestureSystem() {
  static GestureSystem g;
  return g;
}

float InputManager::TapMaxDuration = 0.5f;
float InputManager::TapMaxDeltaMovement = 5.0f;
float InputManager::PanMinDistance = 0.5f;

void InputManager::Awake() {
  // The recognizers must exist before the switches are set, because a switch without a recognizer
  // records its value and registers nothing.
  ResetInputManager();
  SetEnableTap(true);
  SetEnablePan(true);
}

void InputManager::OnDestroy() {
  auto& g = GetGestureSystem();
  if (g.remove) {
    if (tap_) g.remove(tap_);
    if (pan_) g.remove(pan_);
  }
  // The recognizers are shared and may live on elsewhere, and their handlers hold raw receiver
  // pointers, so the handlers are taken off here.
  for (auto* r : receivers_) Unsubscribe(r);
}

void InputManager::SetEnableTap(bool on) {
  if (tapEnabled_ == on) return;
  tapEnabled_ = on;
  auto& g = GetGestureSystem();
  if (!tap_) return;
  if (on) {
    if (g.add) g.add(tap_);
  } else if (g.remove) {
    g.remove(tap_);
  }
}

void InputManager::SetEnablePan(bool on) {
  if (panEnabled_ == on) return;
  panEnabled_ = on;
  auto& g = GetGestureSystem();
  if (!pan_) return;
  if (on) {
    if (g.add) g.add(pan_);
  } else if (g.remove) {
    g.remove(pan_);
  }
}

void InputManager::Subscribe(IInputReceiver* r) {
  using E = IGestureRecognizer::Event;
  if (tap_) tap_->AddHandler(E::Recognized, r, [r](IGestureRecognizer& g) { r->OnGestureTap(g); });
  if (pan_) {
    pan_->AddHandler(E::Recognized, r, [r](IGestureRecognizer& g) { r->OnGesturePan(g); });
    pan_->AddHandler(E::Complete, r, [r](IGestureRecognizer& g) { r->OnGesturePanComplete(g); });
  }
}

void InputManager::Unsubscribe(IInputReceiver* r) {
  using E = IGestureRecognizer::Event;
  if (tap_) tap_->RemoveHandler(E::Recognized, r);
  if (pan_) {
    pan_->RemoveHandler(E::Recognized, r);
    pan_->RemoveHandler(E::Complete, r);
  }
}

void InputManager::AddReceiver(IInputReceiver* receiver) {
  // Null is ignored, and so is a known receiver: subscribing it again would add further handlers
  // under the same owner key.
  if (!receiver || std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end()) return;
  receivers_.push_back(receiver);
  Subscribe(receiver);
}

void InputManager::RemoveReceiver(IInputReceiver* receiver) {
  auto it = std::find(receivers_.begin(), receivers_.end(), receiver);
  if (it == receivers_.end()) return;
  receivers_.erase(it);
  Unsubscribe(receiver);
}

void InputManager::ResetInputManager() {
  auto& g = GetGestureSystem();
  if (g.remove) {
    if (tap_) g.remove(tap_);
    if (pan_) g.remove(pan_);
  }
  tap_ = g.makeTap ? g.makeTap(TapMaxDuration, TapMaxDeltaMovement) : nullptr;
  pan_ = g.makePan ? g.makePan(PanMinDistance) : nullptr;
  for (auto* r : receivers_) Subscribe(r);
}

}  // namespace core
