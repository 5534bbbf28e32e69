/*
 * Implements the finger record, the screen rectangle and their text forms. Rectangles built from
 * design units are scaled once, on construction, and hold pixels from then on; code that already
 * has pixels goes through Pixels to avoid a second scaling.
 */
#include "gestures/gk_types.h"

#include <cstdio>

#include "engine/core/time.h"
#include "gestures/gesture_kit.h"

namespace gestures {

const char* ToString(GkGestureRecognizerState s) {
  switch (s) {
    case GkGestureRecognizerState::Possible: return "Possible";
    case GkGestureRecognizerState::Began: return "Began";
    case GkGestureRecognizerState::FailedOrEnded: return "FailedOrEnded";
    case GkGestureRecognizerState::RecognizedAndStillRecognizing: return "RecognizedAndStillRecognizing";
    case GkGestureRecognizerState::Recognized: return "Recognized";
  }
  return "?";
}

const char* ToString(engine::TouchPhase p) {
  switch (p) {
    case engine::TouchPhase::Began: return "Began";
    case engine::TouchPhase::Moved: return "Moved";
    case engine::TouchPhase::Stationary: return "Stationary";
    case engine::TouchPhase::Ended: return "Ended";
    case engine::TouchPhase::Canceled: return "Canceled";
  }
  return "?";
}

std::string ToString(const engine::Vector2& v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y));
  return buf;
}

void GkTouch::populateWithTouch(const engine::Touch& t) {
  position = t.position;
  deltaPosition = t.deltaPosition;
  deltaTime = t.deltaTime;
  tapCount = t.tapCount;
  // The record is reused for later touches of the same finger id, so the start must be replaced at
  // each new touch; in other phases it is kept, as the tap recognizer measures travel from it.
  if (t.phase == engine::TouchPhase::Began) startPosition = position;
  cancelled = t.phase == engine::TouchPhase::Canceled;
  // Recognizers thus need to check one end phase only, and those that care about the difference
  // read cancelled, which is recomputed on each call.
  phase = cancelled ? engine::TouchPhase::Ended : t.phase;
}

std::string GkTouch::ToString() const {
  return "[GkTouch] fingerId: " + std::to_string(fingerId) + ", phase: " + gestures::ToString(phase) +
         ", position: " + gestures::ToString(position);
}

// Horizontal and vertical scales apply separately: with a scale of (4, 3), the design rectangle
// (10, 20, 100, 50) becomes (40, 60, 400, 150).
GkRect::GkRect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {
  const engine::Vector2 s = GestureKit::instance().runtimeScaleModifier();
  x *= s.x;
  width *= s.x;
  y *= s.y;
  height *= s.y;
}

// The centre is in design units as well: 100 x 50 around (160, 90) gives the corner (110, 65)
// before scaling.
GkRect::GkRect(float w, float h, const engine::Vector2& c) : GkRect(c.x - w / 2.0f, c.y - h / 2.0f, w, h) {}

GkRect GkRect::Pixels(float x, float y, float width, float height) {
  // Starts from the default constructor because the four-argument one would scale the numbers.
  GkRect r;
  r.x = x;
  r.y = y;
  r.width = width;
  r.height = height;
  return r;
}

GkRect GkRect::FullScreen() {
  // Reads the screen size at the time of the call; the returned rectangle does not follow a later
  // resize.
  return Pixels(0.0f, 0.0f, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
}

GkRect GkRect::copyWithExpansion(float horizontal, float vertical) const {
  const engine::Vector2 s = GestureKit::instance().runtimeScaleModifier();
  const float h = horizontal * s.x, v = vertical * s.y;
  // Only the margins are scaled, as the rectangle is in pixels already. With a scale of 2 and a
  // margin of 10, x goes from 100 to 80 and a width of 200 to 240.
  return Pixels(x - h, y - v, width + 2.0f * h, height + 2.0f * v);
}

std::string GkRect::ToString() const {
  char buf[256];
  std::snprintf(buf, sizeof buf, "GkRect: x: %g, xMax: %g, y: %g, yMax: %g, width: %g, height: %g, center: ",
                static_cast<double>(x), static_cast<double>(xMax()), static_cast<double>(y),
                static_cast<double>(yMax()), static_cast<double>(width), static_cast<double>(height));
  return buf + gestures::ToString(center());
}

}  // namespace gestures
