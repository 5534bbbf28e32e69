/*
 * Holds two recognizers bound to a rectangle: one converts finger position into a two-axis value,
 * the other reports fingers entering and leaving. The pad recomputes its value from all tracked
 * fingers on each move and stores it before changing state, since the state change raises the
 * event. The any-touch recognizer leaves its state event empty and raises its own two events from
 * the size of the tracked list, so that list must be updated first.
 */
#include "gestures/gk_touch_pad_recognizer.h"

#include <algorithm>
#include <cmath>

namespace gestures {

using State = GkGestureRecognizerState;

namespace {
// One axis of the pad: the offset from the centre over the half size,
// clamped; a rectangle without extent on that axis gives 0.
float Axis(float offset, float halfSize) {
  // Written as a negation so that a NaN size also gives 0, and no division by zero can occur.
  if (!(halfSize > 0.0f)) return 0.0f;
  // On a pad 200 wide, an offset of 50 gives 0.5, and a finger dragged 150 from the centre stays
  // at 1.
  return std::clamp(offset / halfSize, -1.0f, 1.0f);
}

float Identity(float t) { return t; }

}  // namespace

GkTouchPadRecognizer::GkTouchPadRecognizer(const GkRect& rect) : inputCurve(Identity) { boundaryFrame = rect; }

void GkTouchPadRecognizer::Restart(const GkRect& rect) {
  restartBase();
  boundaryFrame = rect;
  inputCurve = Identity;
  value = engine::Vector2(0.0f);
  gestureRecognizedEvent.Clear();
  gestureCompleteEvent.Clear();
}

void GkTouchPadRecognizer::AddHandler(Event event, const void* owner, Handler handler) {
  AddCoreHandler(event == Event::Recognized ? &gestureRecognizedEvent : &gestureCompleteEvent, owner,
                 std::move(handler));
}

void GkTouchPadRecognizer::RemoveHandler(Event event, const void* owner) {
  RemoveCoreHandler(event == Event::Recognized ? &gestureRecognizedEvent : &gestureCompleteEvent, owner);
}

bool GkTouchPadRecognizer::handleTouchesBegan(GkTouchList& frame) {
  if (state() != State::Possible) return false;
  for (const auto& t : frame)
    if (t->phase == engine::TouchPhase::Began) trackedTouches.push_back(t);
  if (!trackedTouches.empty()) {
    set_state(State::Began);
    // Reports a value at touch-down, without waiting for the finger to move.
    handleTouchesMoved(frame);
  }
  return false;
}

void GkTouchPadRecognizer::handleTouchesMoved(GkTouchList&) {
  if (state() != State::Began && state() != State::RecognizedAndStillRecognizing) return;
  // boundaryFrame must hold a rectangle here; the constructor and Restart set it, and clearing it
  // afterwards breaks this access.
  const GkRect& f = *boundaryFrame;
  const engine::Vector2 c(f.x + f.width * 0.5f, f.y + f.height * 0.5f);
  const engine::Vector2 d = touchLocation() - c;
  engine::Vector2 v(Axis(d.x, f.width * 0.5f), Axis(d.y, f.height * 0.5f));
  for (int i = 0; i < 2; ++i) {
    const float sign = v[i] < 0.0f ? -1.0f : 1.0f;
    // The curve sees only the magnitude and the sign is put back afterwards, so both directions
    // respond alike: a squaring curve turns -0.5 into -0.25. An empty curve acts as the identity.
    v[i] = (inputCurve ? inputCurve(std::abs(v[i])) : std::abs(v[i])) * sign;
  }
  value = v;
  set_state(State::RecognizedAndStillRecognizing);
}

void GkTouchPadRecognizer::handleTouchesEnded(GkTouchList& touches) {
  for (const auto& t : touches)
    if (t->phase == engine::TouchPhase::Ended) untrack(t.get());
  // Raised before value is zeroed, so handlers can still read the last position of the pad. The
  // lifted finger is already untracked, so with a single finger touchLocation() reads (0, 0) by
  // now.
  if (state() == State::RecognizedAndStillRecognizing) gestureCompleteEvent.Raise(*this);
  value = engine::Vector2(0.0f);
  set_state(State::FailedOrEnded);
}

GkAnyTouchRecognizer::GkAnyTouchRecognizer(const GkRect& rect) {
  // Needed to notice a finger that began outside and slides in: it is not tracked yet, so its
  // moves would otherwise not arrive.
  forwardAllTouches = true;
  boundaryFrame = rect;
}

void GkAnyTouchRecognizer::AddHandler(Event event, const void* owner, Handler handler) {
  AddCoreHandler(event == Event::Recognized ? &onEnteredEvent : &onExitedEvent, owner, std::move(handler));
}

void GkAnyTouchRecognizer::RemoveHandler(Event event, const void* owner) {
  RemoveCoreHandler(event == Event::Recognized ? &onEnteredEvent : &onExitedEvent, owner);
}

void GkAnyTouchRecognizer::notifyEntered() {
  // Tests for exactly one, so a further finger joining one already followed raises nothing.
  if (trackedTouches.size() == 1) onEnteredEvent.Raise(*this);
}

void GkAnyTouchRecognizer::notifyExited() {
  if (trackedTouches.empty()) onExitedEvent.Raise(*this);
}

bool GkAnyTouchRecognizer::handleTouchesBegan(GkTouchList& frame) {
  if (state() != State::Possible) return false;
  for (const auto& t : frame) {
    if (t->phase != engine::TouchPhase::Began) continue;
    trackedTouches.push_back(t);
    set_state(State::RecognizedAndStillRecognizing);
    notifyEntered();
    return true;
  }
  return false;
}

void GkAnyTouchRecognizer::handleTouchesMoved(GkTouchList& touches) {
  for (const auto& t : touches) {
    const bool inside = isInsideBoundary(*t);
    const bool followed = isTracked(t.get());
    // Only a crossing of the border acts; a followed finger moving inside and a stranger moving
    // outside change nothing.
    if (inside && !followed) {
      trackedTouches.push_back(t);
      set_state(State::RecognizedAndStillRecognizing);
      notifyEntered();
    } else if (followed && !inside) {
      untrack(t.get());
      set_state(State::FailedOrEnded);
      notifyExited();
    }
  }
}

void GkAnyTouchRecognizer::handleTouchesEnded(GkTouchList& touches) {
  for (const auto& t : touches) {
    // Since every touch is forwarded, ends of fingers that were never followed arrive too and must
    // not count as an exit.
    if (t->phase != engine::TouchPhase::Ended || !isTracked(t.get())) continue;
    untrack(t.get());
    set_state(State::FailedOrEnded);
    notifyExited();
  }
}

}  // namespace gestures
