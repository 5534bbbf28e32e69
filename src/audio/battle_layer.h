#pragma once
// What the battle layer asks of the audio layer (battle::IAudioLayer): the
// timelines' lowering of the music and their skill sounds, through the
// manager registered as "AudioMgr", and the actors' voices through the
// models' voice-clip holders (AudioCtrl).
#include "battle/upper_layers.h"

namespace audio {

// The one implementation, registered with battle::GetUpperLayers() at start-up.
battle::IAudioLayer& BattleLayer();

}  // namespace audio
