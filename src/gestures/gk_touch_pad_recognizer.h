#pragma once
// Two recognizers over a screen rectangle (their boundaryFrame):
//   GkTouchPadRecognizer turns the tracked fingers' mean position into a
//   value in [-1, 1] per axis around the rectangle's centre, shaped by a
//   response curve, reported when the finger goes down and on every move;
//   lifting a tracked finger completes it.
//   GkAnyTouchRecognizer reports when a touch enters the rectangle (begins
//   in it or moves into it) and when the touches it follows have left it or ended.
// Build the rectangle with GkRect::Pixels (or GkRect::FullScreen) when its
// sizes are screen pixels: the GkRect constructors take design units.
#include <functional>

#include "gestures/gk_recognizer.h"

namespace gestures {

class GkTouchPadRecognizer : public GkAbstractGestureRecognizer {
 public:
  // Maps [0, 1] onto the response; the default is the identity.
  using Curve = std::function<float(float)>;

  explicit GkTouchPadRecognizer(const GkRect& rect);
  // As if made anew over this rectangle (no handlers either), keeping the
  // lists' room; not while busy().
  void Restart(const GkRect& rect);

  Curve inputCurve;
  engine::Vector2 value{0.0f};
  GkEvent<GkTouchPadRecognizer> gestureRecognizedEvent;
  GkEvent<GkTouchPadRecognizer> gestureCompleteEvent;

  const char* ClassName() const override { return "GkTouchPadRecognizer"; }
  void AddHandler(Event event, const void* owner, Handler handler) override;
  void RemoveHandler(Event event, const void* owner) override;

 protected:
  bool handleTouchesBegan(GkTouchList& frameTouches) override;
  void handleTouchesMoved(GkTouchList& touches) override;
  void handleTouchesEnded(GkTouchList& touches) override;
  void fireGestureEvent() override { gestureRecognizedEvent.Raise(*this); }
};

class GkAnyTouchRecognizer : public GkAbstractGestureRecognizer {
 public:
  explicit GkAnyTouchRecognizer(const GkRect& rect);

  GkEvent<GkAnyTouchRecognizer> onEnteredEvent;
  GkEvent<GkAnyTouchRecognizer> onExitedEvent;

  const char* ClassName() const override { return "GkAnyTouchRecognizer"; }
  // Recognized is the entered event, Complete the exited one.
  void AddHandler(Event event, const void* owner, Handler handler) override;
  void RemoveHandler(Event event, const void* owner) override;

 protected:
  bool handleTouchesBegan(GkTouchList& frameTouches) override;
  void handleTouchesMoved(GkTouchList& touches) override;
  void handleTouchesEnded(GkTouchList& touches) override;
  void fireGestureEvent() override {}

 private:
  void notifyEntered();
  void notifyExited();
};

}  // namespace gestures
