#pragma once
// A tap: the required fingers go down and come up again within
// maxTapDuration seconds of game time, none moving more than
// maxTapMovementCm from where it went down (on each axis), as many times as
// numberOfTapsRequired asks. Only the end of a tracked finger counts, and a
// tracked finger the system cancels fails the tap.
#include "gestures/gk_recognizer.h"

namespace gestures {

class GkTapRecognizer : public GkAbstractGestureRecognizer {
 public:
  GkTapRecognizer() : GkTapRecognizer(0.5f, 1.0f) {}
  GkTapRecognizer(float maxDurationSeconds, float maxMovementCm)
      : maxTapDuration(maxDurationSeconds), maxTapMovementCm(maxMovementCm) {}

  int numberOfTapsRequired = 1;
  int numberOfTouchesRequired = 1;
  float maxTapDuration;
  float maxTapMovementCm;
  float tapStartTime = 0.0f;
  int tapsDone = 0;
  GkEvent<GkTapRecognizer> gestureRecognizedEvent;

  // As if made anew with these figures (no handlers either), keeping the
  // lists' room; not while busy().
  void Restart(float maxDurationSeconds, float maxMovementCm);

  const char* ClassName() const override { return "GkTapRecognizer"; }
  void AddHandler(Event event, const void* owner, Handler handler) override;
  void RemoveHandler(Event event, const void* owner) override;

 protected:
  bool handleTouchesBegan(GkTouchList& frameTouches) override;
  void handleTouchesMoved(GkTouchList& touches) override;
  void handleTouchesEnded(GkTouchList& touches) override;
  void fireGestureEvent() override { gestureRecognizedEvent.Raise(*this); }
};

}  // namespace gestures
