#pragma once
// The gestures the characters layer listens to (its model rotation by
// touch), made of this layer's recognizers; InstallGestures registers it.
#include "characters/gesture_layer.h"

namespace camera {

characters::IGestureLayer& CharactersGestureLayer();

}  // namespace camera
