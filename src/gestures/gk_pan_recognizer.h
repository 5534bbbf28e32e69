#pragma once
// A drag of one or more fingers. Once the fingers' mean position has
// travelled minDistanceToPanCm it reports in every frame in which a tracked
// finger moves, and it reports completion when fewer than the minimum of
// fingers remain, or when a finger beyond the maximum comes down and the
// pan is dropped. A second finger joins while the maximum allows it.
#include "gestures/gk_recognizer.h"

namespace gestures {

class GkPanRecognizer : public GkAbstractGestureRecognizer {
 public:
  explicit GkPanRecognizer(float minDistanceCm) : minDistanceToPanCm_(minDistanceCm) {}

  engine::Vector2 deltaTranslation{0.0f};  // pixels, between the two latest moves
  float deltaTranslationCm = 0.0f;
  int minimumNumberOfTouches = 1;
  int maximumNumberOfTouches = 2;
  float totalDeltaMovementInCm = 0.0f;  // path length while Began
  GkEvent<GkPanRecognizer> gestureRecognizedEvent;
  GkEvent<GkPanRecognizer> gestureCompleteEvent;

  // As if made anew with this distance (no handlers either), keeping the
  // lists' room; not while busy().
  void Restart(float minDistanceCm);

  float minDistanceToPanCm() const { return minDistanceToPanCm_; }
  void set_minDistanceToPanCm(float cm) { minDistanceToPanCm_ = cm; }
  const engine::Vector2& startPoint() const { return startPoint_; }
  const engine::Vector2& endPoint() const { return endPoint_; }
  const engine::Vector2& lastLocation() const { return lastLocation_; }

  const char* ClassName() const override { return "GkPanRecognizer"; }
  // "[{0}] state: {1}, location: {2}, deltaTranslation: {3}"
  std::string ToString() const override;
  void AddHandler(Event event, const void* owner, Handler handler) override;
  void RemoveHandler(Event event, const void* owner) override;

 protected:
  bool handleTouchesBegan(GkTouchList& frameTouches) override;
  void handleTouchesMoved(GkTouchList& touches) override;
  void handleTouchesEnded(GkTouchList& touches) override;
  void fireGestureEvent() override { gestureRecognizedEvent.Raise(*this); }

 private:
  float minDistanceToPanCm_;
  engine::Vector2 lastLocation_{0.0f};
  engine::Vector2 startPoint_{0.0f};
  engine::Vector2 endPoint_{0.0f};
};

}  // namespace gestures
