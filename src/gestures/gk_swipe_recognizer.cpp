/*
 * Samples a stroke as a list of points and decides whether it was a swipe. The began handler
 * starts the list and the clock, the moved and ended handlers each append a point, and
 * evaluateSwipe tests time, distance and straightness before it stores velocity and direction.
 * Those results must be in place before the state becomes Recognized, because that change raises
 * the event whose handlers read them.
 */
#include "gestures/gk_swipe_recognizer.h"

#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>

#include "engine/core/time.h"
#include "gestures/gesture_kit.h"

namespace gestures {

using State = GkGestureRecognizerState;

const char* ToString(GkSwipeDirection d) {
  switch (d) {
    case GkSwipeDirection::Left: return "Left";
    case GkSwipeDirection::Right: return "Right";
    case GkSwipeDirection::Up: return "Up";
    case GkSwipeDirection::Down: return "Down";
    case GkSwipeDirection::UpLeft: return "UpLeft";
    case GkSwipeDirection::DownLeft: return "DownLeft";
    case GkSwipeDirection::UpRight: return "UpRight";
    case GkSwipeDirection::DownRight: return "DownRight";
    case GkSwipeDirection::Horizontal: return "Horizontal";
    case GkSwipeDirection::Vertical: return "Vertical";
    case GkSwipeDirection::Cardinal: return "Cardinal";
    case GkSwipeDirection::DiagonalUp: return "DiagonalUp";
    case GkSwipeDirection::DiagonalDown: return "DiagonalDown";
    case GkSwipeDirection::DiagonalLeft: return "DiagonalLeft";
    case GkSwipeDirection::DiagonalRight: return "DiagonalRight";
    case GkSwipeDirection::Diagonal: return "Diagonal";
    case GkSwipeDirection::RightSide: return "RightSide";
    case GkSwipeDirection::LeftSide: return "LeftSide";
    case GkSwipeDirection::TopSide: return "TopSide";
    case GkSwipeDirection::BottomSide: return "BottomSide";
    case GkSwipeDirection::All: return "All";
  }
  // Reached by values that match no enumerator, such as the 0 completedSwipeDirection_ holds until
  // a first swipe passes.
  return "0";
}

GkSwipeRecognizer::GkSwipeRecognizer(float minDistanceCm) : minSwipeDistanceCm(minDistanceCm) {
  // A stroke of half a second at 60 frames fits without growing the list.
  swipePoints.reserve(64);
}

void GkSwipeRecognizer::AddHandler(Event event, const void* owner, Handler handler) {
  // A swipe has no completion event, so a subscription to any other event is dropped without
  // notice.
  if (event == Event::Recognized) AddCoreHandler(&gestureRecognizedEvent, owner, std::move(handler));
}

void GkSwipeRecognizer::RemoveHandler(Event event, const void* owner) {
  if (event == Event::Recognized) RemoveCoreHandler(&gestureRecognizedEvent, owner);
}

std::string GkSwipeRecognizer::ToString() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(swipeVelocity_));
  return GkAbstractGestureRecognizer::ToString() + ", swipe direction: " + gestures::ToString(completedSwipeDirection_) +
         ", swipe velocity: " + buf + ", start point: " + gestures::ToString(startPoint()) +
         ", end point: " + gestures::ToString(endPoint());
}

bool GkSwipeRecognizer::handleTouchesBegan(GkTouchList& frame) {
  // A finger that goes down while a stroke is under way is not added to it.
  if (state() != State::Possible) return false;
  // Fingers already counted (too few of them to start) are not counted twice.
  for (const auto& t : frame)
    if (!isTracked(t.get())) trackedTouches.push_back(t);
  const int n = static_cast<int>(trackedTouches.size());
  // With too few fingers the state stays Possible and the list is kept, so a later finger can
  // complete the count: with a minimum of 2, the first touch gives n = 1 and returns, the second
  // gives 2 and starts the stroke.
  if (n < minimumNumberOfTouches || n > maximumNumberOfTouches) return false;
  // This class empties the points only here, so startPoint() and endPoint() still describe the
  // finished stroke while its event runs.
  swipePoints.clear();
  swipePoints.push_back(frame.front()->position);
  swipeStartTime = engine::Time::time();
  set_state(State::Began);
  return false;
}

void GkSwipeRecognizer::handleTouchesMoved(GkTouchList& touches) {
  if (state() != State::Began) return;
  swipePoints.push_back(touches.front()->position);
  // A failed test during a move does not end the gesture: the stroke may still be too short, and
  // the next sample tries again. With triggerWhenCriteriaMet off the decision waits for the lift.
  if (triggerWhenCriteriaMet && evaluateSwipe()) set_state(State::Recognized);
}

void GkSwipeRecognizer::handleTouchesEnded(GkTouchList& touches) {
  if (state() != State::Began) return;
  swipePoints.push_back(touches.front()->position);
  // The lift is the last chance, so here a failed test ends the gesture instead of leaving it in
  // Began.
  set_state(evaluateSwipe() ? State::Recognized : State::FailedOrEnded);
}

GkSwipeDirection GkSwipeRecognizer::DirectionOfAngle(float a) {
  if (a >= 292.5f && a <= 337.5f) return GkSwipeDirection::UpRight;
  if (a >= 247.5f && a <= 292.5f) return GkSwipeDirection::Up;
  if (a >= 202.5f && a <= 247.5f) return GkSwipeDirection::UpLeft;
  if (a >= 157.5f && a <= 202.5f) return GkSwipeDirection::Left;
  if (a >= 112.5f && a <= 157.5f) return GkSwipeDirection::DownLeft;
  if (a >= 67.5f && a <= 112.5f) return GkSwipeDirection::Down;
  if (a >= 22.5f && a <= 67.5f) return GkSwipeDirection::DownRight;
  // What is left is the sector that wraps around zero: angles below 22.5 and above 337.5.
  return GkSwipeDirection::Right;
}

bool GkSwipeRecognizer::evaluateSwipe() {
  const float now = engine::Time::time();
  const float elapsed = now - swipeStartTime;
  if (timeToSwipe > 0.0f && elapsed > timeToSwipe) return false;
  if (swipePoints.size() < 2) return false;
  const float d = glm::distance(startPoint(), endPoint());
  const float dCm = d / GestureKit::instance().ScreenPixelsPerCm();
  if (dCm < minSwipeDistanceCm) return false;
  float path = 0.0f;
  for (std::size_t i = 1; i < swipePoints.size(); ++i) path += glm::distance(swipePoints[i - 1], swipePoints[i]);
  // Straightness compares the sum of the sampled segments with the chord: for a chord of 100
  // pixels a path of 108 passes and one of 115 fails.
  if (path > d * 1.1f) return false;
  // With no game time gone (a paused game, or a stroke within one frame)
  // there is no speed to measure: 0 rather than an infinite one.
  swipeVelocity_ = elapsed > 0.0f ? dCm / elapsed : 0.0f;
  const engine::Vector2 n = glm::normalize(endPoint() - startPoint());
  float a = std::atan2(n.y, n.x) * 57.29578f;
  if (a < 0.0f) a += 360.0f;
  // Mirrors the counterclockwise angle, which is the form DirectionOfAngle expects. A stroke
  // straight up measures 90 and becomes 270, inside the Up sector; one to the right measures 0 and
  // becomes 360, which falls through to Right.
  a = 360.0f - a;
  completedSwipeDirection_ = DirectionOfAngle(a);
  return true;
}

}  // namespace gestures
