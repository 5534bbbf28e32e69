/*
 * Counts taps made by a fixed number of fingers. The began handler gathers the fingers and starts
 * the clock, the moved handler fails the gesture on too much travel, and the ended handler counts
 * until the required number is reached. Between the taps of one sequence the state stays Began.
 */
#include "gestures/gk_tap_recognizer.h"

#include <cmath>

#include "engine/core/time.h"
#include "gestures/gesture_kit.h"

namespace gestures {

using State = GkGestureRecognizerState;

void GkTapRecognizer::AddHandler(Event event, const void* owner, Handler handler) {
  if (event == Event::Recognized) AddCoreHandler(&gestureRecognizedEvent, owner, std::move(handler));
}

void GkTapRecognizer::RemoveHandler(Event event, const void* owner) {
  if (event == Event::Recognized) RemoveCoreHandler(&gestureRecognizedEvent, owner);
}

void GkTapRecognizer::Restart(float maxDurationSeconds, float maxMovementCm) {
  // restartBase knows only the base's members, so each field this class adds must be put back here
  // too.
  restartBase();
  numberOfTapsRequired = 1;
  numberOfTouchesRequired = 1;
  maxTapDuration = maxDurationSeconds;
  maxTapMovementCm = maxMovementCm;
  tapStartTime = 0.0f;
  tapsDone = 0;
  gestureRecognizedEvent.Clear();
}

bool GkTapRecognizer::handleTouchesBegan(GkTouchList& frame) {
  const float now = engine::Time::time();
  // An unfinished multi-tap sequence that ran out of time is abandoned.
  if (now > tapStartTime + maxTapDuration && tapsDone != 0 && tapsDone != numberOfTapsRequired)
    set_state(State::FailedOrEnded);
  // The second touch of a double tap returns here and leaves tapStartTime alone, so all taps share
  // one time limit: with 0.5 s and a start at 10.0, the last lift must come by 10.5.
  if (state() != State::Possible) return false;
  for (const auto& t : frame) {
    if (static_cast<int>(trackedTouches.size()) == numberOfTouchesRequired) break;
    if (t->phase == engine::TouchPhase::Began) trackedTouches.push_back(t);
  }
  if (static_cast<int>(trackedTouches.size()) != numberOfTouchesRequired) return false;
  tapStartTime = now;
  tapsDone = 0;
  set_state(State::Began);
  return true;
}

void GkTapRecognizer::handleTouchesMoved(GkTouchList& touches) {
  if (state() != State::Began) return;
  const float perCm = GestureKit::instance().ScreenPixelsPerCm();
  for (const auto& t : touches) {
    // Each axis is judged alone: with a limit of 1 cm, 0.9 cm sideways plus 0.9 cm upwards still
    // passes.
    if (std::abs(t->position.x - t->startPosition.x) / perCm > maxTapMovementCm ||
        std::abs(t->position.y - t->startPosition.y) / perCm > maxTapMovementCm) {
      set_state(State::FailedOrEnded);
      return;
    }
  }
}

void GkTapRecognizer::handleTouchesEnded(GkTouchList& touches) {
  // A tracked finger the system took away was never lifted: no tap, as a
  // button under it gets no click.
  for (const auto& t : touches)
    if (t->phase == engine::TouchPhase::Ended && t->cancelled) {
      set_state(State::FailedOrEnded);
      return;
    }
  if (state() == State::Began && engine::Time::time() <= tapStartTime + maxTapDuration) {
    if (++tapsDone == numberOfTapsRequired) set_state(State::Recognized);
    return;
  }
  set_state(State::FailedOrEnded);
}

}  // namespace gestures
