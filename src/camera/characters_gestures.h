#pragma once
// The gestures the characters layer listens to (its model rotation by
// touch), made of the gesture kit's recognizers and handed out as the
// core's handles (core::IGestureRecognizer): an any-touch recognizer
// reports a touch entering its rectangle as Recognized and the touch
// leaving or ending as Complete; a pan recognizer reports each step of a
// recognized pan as Recognized.
#include <memory>

#include "core/input_manager.h"
#include "engine/math/math.h"

namespace camera {

// What a recognizer's report carries.
struct GestureReading {
  engine::Vector2 touchLocation{0.0f};     // mean position of its touches, pixels
  bool isOnUI = false;                     // its touches began over a UI element
  engine::Vector2 deltaTranslation{0.0f};  // a pan's movement since its previous report, pixels
};

class CharactersGestures {
 public:
  using RecognizerPtr = std::shared_ptr<core::IGestureRecognizer>;

  // An any-touch recognizer over a rectangle given in the gesture
  // rectangle's own units (scaled by the hub's runtime scale).
  static RecognizerPtr MakeAnyTouch(float x, float y, float width, float height);
  // A pan recognizer for one or two touches anywhere on the screen.
  static RecognizerPtr MakePan(float minDistanceCm);
  static void Add(const RecognizerPtr& recognizer);
  // Unregisters (and resets) the recognizer.
  static void Remove(const RecognizerPtr& recognizer);
  static GestureReading Read(const core::IGestureRecognizer& recognizer);
};

}  // namespace camera
