#pragma once
// The gestures the characters layer listens to (its model rotation by
// touch), made of the gesture kit's recognizers; InstallCameras registers it.
#include "characters/upper_layers.h"

namespace camera {

characters::IGestureLayer& CharactersGestureLayer();

}  // namespace camera
