#pragma once
// What the camera layer asks of the audio layer (camera::IAudioLayer): the
// listener's place while the camera module carries it, and the sounds that
// camera configurations play by audio id at their position, through the
// manager registered as "AudioMgr".
#include "camera/upper_layers.h"

namespace audio {

// The one implementation, registered with camera::GetUpperLayers() at start-up.
camera::IAudioLayer& CameraLayer();

}  // namespace audio
