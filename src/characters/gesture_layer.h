#pragma once
// The touch gestures that the characters layer listens to belong to the
// camera layer, which stands above it in the link order. The camera layer
// fills this seam when its gestures are installed; without it, the model
// rotation by touch registers nothing and never turns.
//
// Recognizers travel as the core's handles (core::IGestureRecognizer): an
// any-touch recognizer reports a touch entering its rectangle as Recognized
// and the touch leaving or ending as Complete; a pan recognizer reports each
// step of a recognized pan as Recognized.
#include <memory>

#include "core/input_manager.h"
#include "engine/math.h"

namespace characters {

// What a recognizer's report carries.
struct GestureReading {
  engine::Vector2 touchLocation{0.0f};     // mean position of its touches, pixels
  bool isOnUI = false;                     // its touches began over a UI element
  engine::Vector2 deltaTranslation{0.0f};  // a pan's movement since its previous report, pixels
};

class IGestureLayer {
 public:
  using RecognizerPtr = std::shared_ptr<core::IGestureRecognizer>;
  virtual ~IGestureLayer() = default;
  // An any-touch recognizer over a rectangle given in the gesture
  // rectangle's own units (scaled by the hub's runtime scale).
  virtual RecognizerPtr MakeAnyTouch(float x, float y, float width, float height) = 0;
  // A pan recognizer for one or two touches anywhere on the screen.
  virtual RecognizerPtr MakePan(float minDistanceCm) = 0;
  virtual void Add(const RecognizerPtr& recognizer) = 0;
  // Unregisters (and resets) the recognizer.
  virtual void Remove(const RecognizerPtr& recognizer) = 0;
  virtual GestureReading Read(const core::IGestureRecognizer& recognizer) = 0;
};

// The registered layer, or null (main thread).
IGestureLayer*& GestureLayer();

}  // namespace characters
