#pragma once
// The gestures the characters layer listens to (its model rotation by
// touch), made of this layer's recognizers; InstallGestures registers it.
#include "characters/upper_layers.h"

namespace camera {

characters::IGestureLayer& CharactersGestureLayer();

}  // namespace camera
