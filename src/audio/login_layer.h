#pragma once
// What the login screens ask of the audio layer (login::IAudioLayer): their
// music and sounds, played by the manager registered as "AudioMgr".
#include "login/upper_layers.h"

namespace audio {

// The one implementation, registered with login::GetUpperLayers() at start-up.
login::IAudioLayer& LoginLayer();

}  // namespace audio
