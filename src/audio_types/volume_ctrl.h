#pragma once
// The audio configuration's volume control record: the music ducking a
// voice may be played with (VolumeRate, CtrlTime). The battle layer's voice
// calls carry it to the audio layer's voice-clip holder.
namespace audio {

struct VolumeCtrl {
  float VolumeRate = 0.0f;
  float CtrlTime = 0.0f;
};

}  // namespace audio
