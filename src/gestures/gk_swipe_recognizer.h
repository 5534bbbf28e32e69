#pragma once
// A quick, nearly straight stroke: its chord is at least minSwipeDistanceCm,
// its sampled path at most 10 % longer than the chord, and it completes
// within timeToSwipe seconds of game time; its direction is one of eight
// sectors. With no game time gone (a time scale of 0) the velocity reads 0.
#include "gestures/gk_recognizer.h"

namespace gestures {

enum class GkSwipeDirection : int {
  Left = 1,
  Right = 2,
  Up = 4,
  Down = 8,
  UpLeft = 16,
  DownLeft = 32,
  UpRight = 64,
  DownRight = 128,
  Horizontal = 3,
  Vertical = 12,
  Cardinal = 15,
  DiagonalUp = 80,
  DiagonalDown = 160,
  DiagonalLeft = 48,
  DiagonalRight = 192,
  Diagonal = 240,
  RightSide = 194,
  LeftSide = 49,
  TopSide = 84,
  BottomSide = 168,
  All = 255,
};
const char* ToString(GkSwipeDirection d);

class GkSwipeRecognizer : public GkAbstractGestureRecognizer {
 public:
  GkSwipeRecognizer() : GkSwipeRecognizer(2.0f) {}
  explicit GkSwipeRecognizer(float minDistanceCm);

  float timeToSwipe = 0.5f;  // 0 or less: no limit
  int minimumNumberOfTouches = 1;
  int maximumNumberOfTouches = 2;
  bool triggerWhenCriteriaMet = true;
  float minSwipeDistanceCm;
  std::vector<engine::Vector2> swipePoints;
  float swipeStartTime = 0.0f;
  GkEvent<GkSwipeRecognizer> gestureRecognizedEvent;

  float swipeVelocity() const { return swipeVelocity_; }  // cm per second
  GkSwipeDirection completedSwipeDirection() const { return completedSwipeDirection_; }
  engine::Vector2 startPoint() const { return swipePoints.empty() ? engine::Vector2(0.0f) : swipePoints.front(); }
  engine::Vector2 endPoint() const { return swipePoints.empty() ? engine::Vector2(0.0f) : swipePoints.back(); }

  const char* ClassName() const override { return "GkSwipeRecognizer"; }
  // "{0}, swipe direction: {1}, swipe velocity: {2}, start point: {3}, end point: {4}"
  std::string ToString() const override;
  void AddHandler(Event event, const void* owner, Handler handler) override;
  void RemoveHandler(Event event, const void* owner) override;

  // The sector of an angle a in [0, 360] as the evaluation measures it
  // (360 - the screen angle of the stroke): boundaries go to the row first listed.
  static GkSwipeDirection DirectionOfAngle(float a);

 protected:
  bool handleTouchesBegan(GkTouchList& frameTouches) override;
  void handleTouchesMoved(GkTouchList& touches) override;
  void handleTouchesEnded(GkTouchList& touches) override;
  void fireGestureEvent() override { gestureRecognizedEvent.Raise(*this); }

 private:
  bool evaluateSwipe();
  float swipeVelocity_ = 0.0f;
  GkSwipeDirection completedSwipeDirection_ = static_cast<GkSwipeDirection>(0);
};

}  // namespace gestures
