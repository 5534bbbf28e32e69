/*
 * Serves the characters layer's gesture requests with this layer's recognizers. The Make methods
 * only create a recognizer; it is registered with GestureKit by Add and taken out by Remove. Read
 * copies a recognizer's current values into a plain struct, so the characters layer needs none of
 * the concrete types.
 */
#include "camera/gestures/characters_gestures.h"

#include "camera/gestures/gesture_kit.h"
#include "camera/gestures/gk_pan_recognizer.h"
#include "camera/gestures/gk_touch_pad_recognizer.h"

namespace camera {

namespace {

class Layer final : public characters::IGestureLayer {
 public:
  RecognizerPtr MakeAnyTouch(float x, float y, float width, float height) override {
    return std::make_shared<GkAnyTouchRecognizer>(GkRect(x, y, width, height));
  }
  RecognizerPtr MakePan(float minDistanceCm) override { return std::make_shared<GkPanRecognizer>(minDistanceCm); }
  void Add(const RecognizerPtr& r) override {
    // The handle is cast back to the type GestureKit takes; one of another type becomes null.
    GestureKit::addGestureRecognizer(std::dynamic_pointer_cast<GkAbstractGestureRecognizer>(r));
  }
  void Remove(const RecognizerPtr& r) override {
    GestureKit::removeGestureRecognizer(std::dynamic_pointer_cast<GkAbstractGestureRecognizer>(r));
  }
  characters::GestureReading Read(const core::IGestureRecognizer& r) override {
    characters::GestureReading out;
    // The two casts are independent: a pan that is also a GkAbstractGestureRecognizer fills all
    // three fields, and an unknown recognizer leaves the defaults.
    if (const auto* g = dynamic_cast<const GkAbstractGestureRecognizer*>(&r)) {
      out.touchLocation = g->touchLocation();
      out.isOnUI = g->isOnUI;
    }
    if (const auto* pan = dynamic_cast<const GkPanRecognizer*>(&r)) out.deltaTranslation = pan->deltaTranslation;
    return out;
  }
};

}  // namespace

characters::IGestureLayer& CharactersGestureLayer() {
  static Layer layer;
  return layer;
}

}  // namespace camera
