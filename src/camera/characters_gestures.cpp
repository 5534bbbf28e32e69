#include "camera/characters_gestures.h"

#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"

namespace camera {

namespace {

class Layer final : public characters::IGestureLayer {
 public:
  RecognizerPtr MakeAnyTouch(float x, float y, float width, float height) override {
    return std::make_shared<gestures::GkAnyTouchRecognizer>(gestures::GkRect(x, y, width, height));
  }
  RecognizerPtr MakePan(float minDistanceCm) override { return std::make_shared<gestures::GkPanRecognizer>(minDistanceCm); }
  void Add(const RecognizerPtr& r) override {
    gestures::GestureKit::addGestureRecognizer(std::dynamic_pointer_cast<gestures::GkAbstractGestureRecognizer>(r));
  }
  void Remove(const RecognizerPtr& r) override {
    gestures::GestureKit::removeGestureRecognizer(std::dynamic_pointer_cast<gestures::GkAbstractGestureRecognizer>(r));
  }
  characters::GestureReading Read(const core::IGestureRecognizer& r) override {
    characters::GestureReading out;
    if (const auto* g = dynamic_cast<const gestures::GkAbstractGestureRecognizer*>(&r)) {
      out.touchLocation = g->touchLocation();
      out.isOnUI = g->isOnUI;
    }
    if (const auto* pan = dynamic_cast<const gestures::GkPanRecognizer*>(&r)) out.deltaTranslation = pan->deltaTranslation;
    return out;
  }
};

}  // namespace

characters::IGestureLayer& CharactersGestureLayer() {
  static Layer layer;
  return layer;
}

}  // namespace camera
