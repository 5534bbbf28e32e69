#include "gestures/gk_pan_recognizer.h"

#include <cmath>

#include "engine/math/math.h"
#include "gestures/gesture_kit.h"

namespace gestures {

using State = GkGestureRecognizerState;

void GkPanRecognizer::AddHandler(Event event, const void* owner, Handler handler) {
  AddCoreHandler(event == Event::Recognized ? &gestureRecognizedEvent : &gestureCompleteEvent, owner,
                 std::move(handler));
}

void GkPanRecognizer::RemoveHandler(Event event, const void* owner) {
  RemoveCoreHandler(event == Event::Recognized ? &gestureRecognizedEvent : &gestureCompleteEvent, owner);
}

void GkPanRecognizer::Restart(float minDistanceCm) {
  restartBase();
  deltaTranslation = engine::Vector2(0.0f);
  deltaTranslationCm = 0.0f;
  minimumNumberOfTouches = 1;
  maximumNumberOfTouches = 2;
  totalDeltaMovementInCm = 0.0f;
  gestureRecognizedEvent.Clear();
  gestureCompleteEvent.Clear();
  minDistanceToPanCm_ = minDistanceCm;
  lastLocation_ = startPoint_ = endPoint_ = engine::Vector2(0.0f);
}

std::string GkPanRecognizer::ToString() const {
  return std::string("[") + ClassName() + "] state: " + gestures::ToString(state()) +
         ", location: " + gestures::ToString(touchLocation()) + ", deltaTranslation: " + gestures::ToString(deltaTranslation);
}

bool GkPanRecognizer::handleTouchesBegan(GkTouchList& frame) {
  // Only the fingers that would join count against the maximum (the
  // tracked ones are in the frame list too), so a second finger joins a
  // one-finger pan when the maximum is 2.
  int joining = 0;
  for (const auto& t : frame)
    if (t->phase == engine::TouchPhase::Began && !isTracked(t.get())) ++joining;
  if (static_cast<int>(trackedTouches.size()) + joining > maximumNumberOfTouches) {
    // Dropped: a pan that was reporting still reports its end.
    if (state() == State::RecognizedAndStillRecognizing) {
      endPoint_ = touchLocation();
      gestureCompleteEvent.Raise(*this);
    }
    set_state(State::FailedOrEnded);
    return false;
  }
  const int tracked = static_cast<int>(trackedTouches.size());
  const bool active = state() == State::Began || state() == State::RecognizedAndStillRecognizing;
  if (!(state() == State::Possible || (active && tracked < maximumNumberOfTouches))) return false;
  bool joined = false;
  for (const auto& t : frame) {
    if (static_cast<int>(trackedTouches.size()) >= maximumNumberOfTouches) break;
    if (t->phase != engine::TouchPhase::Began || isTracked(t.get())) continue;
    trackedTouches.push_back(t);
    joined = true;
  }
  // The start is where the first of the frame's records that the pan follows
  // stands: a finger it does not follow (one that lifted as this one landed,
  // or one that went down before the pan was listening) is not where it began.
  if (joined) {
    for (const auto& t : frame)
      if (isTracked(t.get())) {
        startPoint_ = t->position;
        break;
      }
  }
  const int now = static_cast<int>(trackedTouches.size());
  if (now >= minimumNumberOfTouches && now <= maximumNumberOfTouches) {
    lastLocation_ = touchLocation();
    if (state() != State::RecognizedAndStillRecognizing) {
      totalDeltaMovementInCm = 0.0f;
      set_state(State::Began);
    }
  }
  return false;
}

void GkPanRecognizer::handleTouchesMoved(GkTouchList&) {
  const int n = static_cast<int>(trackedTouches.size());
  if (n < minimumNumberOfTouches || n > maximumNumberOfTouches) return;
  const engine::Vector2 loc = touchLocation();
  // Measured in double: between fingers reported far outside the screen (a
  // device's slip) a step is longer than a float holds, and an infinite one
  // turns to no number in whatever the handlers move by it. It is handed on
  // within the float's range.
  const double dx = static_cast<double>(loc.x) - static_cast<double>(lastLocation_.x);
  const double dy = static_cast<double>(loc.y) - static_cast<double>(lastLocation_.y);
  deltaTranslation = engine::Vector2(engine::SaturatedFloat(dx), engine::SaturatedFloat(dy));
  deltaTranslationCm = engine::SaturatedFloat(std::hypot(dx, dy) / static_cast<double>(GestureKit::instance().ScreenPixelsPerCm()));
  lastLocation_ = loc;
  if (state() == State::Began) {
    totalDeltaMovementInCm += deltaTranslationCm;
    if (std::abs(totalDeltaMovementInCm) < minDistanceToPanCm_) return;
  }
  set_state(State::RecognizedAndStillRecognizing);
}

void GkPanRecognizer::handleTouchesEnded(GkTouchList& touches) {
  endPoint_ = touchLocation();
  for (const auto& t : touches)
    if (t->phase == engine::TouchPhase::Ended) untrack(t.get());
  if (static_cast<int>(trackedTouches.size()) < minimumNumberOfTouches) {
    if (state() == State::RecognizedAndStillRecognizing) gestureCompleteEvent.Raise(*this);
    set_state(State::FailedOrEnded);
    return;
  }
  lastLocation_ = touchLocation();
  // Enough fingers remain: a reporting pan reports once more; one still
  // short of its distance keeps waiting (a lifted finger is no movement).
  if (state() == State::RecognizedAndStillRecognizing) set_state(State::RecognizedAndStillRecognizing);
}

}  // namespace gestures
