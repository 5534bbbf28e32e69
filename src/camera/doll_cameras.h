#pragma once
// The render-texture cameras as the characters layer's dolls ask for them
// (characters::IRenderTextureCameraLayer over RTCameraCtrl); InstallCameras
// registers it.
#include "characters/upper_layers.h"

namespace camera {

characters::IRenderTextureCameraLayer& DollCameraLayer();

}  // namespace camera
