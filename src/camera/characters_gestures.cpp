/*
 * Builds gesture kit recognizers, registers them and reads their reports, while callers hold them
 * only as core handles. Each call that takes a handle casts it back to the kit's own type at run
 * time, and no state is kept here.
 */
#include "camera/characters_gestures.h"

#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"

namespace camera {

CharactersGestures::RecognizerPtr CharactersGestures::MakeAnyTouch(float x, float y, float width, float height) {
  return std::make_shared<gestures::GkAnyTouchRecognizer>(gestures::GkRect(x, y, width, height));
}

CharactersGestures::RecognizerPtr CharactersGestures::MakePan(float minDistanceCm) {
  return std::make_shared<gestures::GkPanRecognizer>(minDistanceCm);
}

void CharactersGestures::Add(const RecognizerPtr& r) {
  // The cast shares ownership with the caller's handle; a handle of some other recognizer type
  // reaches the kit as null.
  gestures::GestureKit::addGestureRecognizer(std::dynamic_pointer_cast<gestures::GkAbstractGestureRecognizer>(r));
}

void CharactersGestures::Remove(const RecognizerPtr& r) {
  gestures::GestureKit::removeGestureRecognizer(std::dynamic_pointer_cast<gestures::GkAbstractGestureRecognizer>(r));
}

GestureReading CharactersGestures::Read(const core::IGestureRecognizer& r) {
  GestureReading out;
  if (const auto* g = dynamic_cast<const gestures::GkAbstractGestureRecognizer*>(&r)) {
    out.touchLocation = g->touchLocation();
    out.isOnUI = g->isOnUI;
  }
  // For a recognizer that is not a pan the movement stays (0, 0), so one reading type serves both
  // kinds.
  if (const auto* pan = dynamic_cast<const gestures::GkPanRecognizer*>(&r)) out.deltaTranslation = pan->deltaTranslation;
  return out;
}

}  // namespace camera
