#pragma once
// One row of the audio table "ui/AudioConfig": what an audio id plays (its
// candidate clips, each with a volume and a play count), the fade times
// that apply while the id is the music, and the music's ducking while the
// id sounds. The audio manager reads the table into a map by id.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio_types/volume_ctrl.h"

namespace config {
class ConfigRow;
}

namespace audio {

class AudioConfig {
 public:
  struct ClipUnit {
    // For an effect the clip's asset in the "audiose" bundle; for music the
    // bundle that holds the clip.
    std::string ClipPath;
    float Volume = 1.0f;
    // Passes back to back; 0 or less loops until stopped.
    std::int32_t PlayTimes = 1;
  };
  using VolumeCtrl = audio::VolumeCtrl;

  AudioConfig() { BgmCtrl.VolumeRate = 0.5f; }

  std::int32_t Priority = 0;
  float FadeinTime = 0.0f;
  float FadeoutTime = 0.0f;
  VolumeCtrl BgmCtrl;

  // Fills the record from a table row: the scalar columns (a missing value
  // reads as 0, but a missing "ctrl_bgm" leaves the music alone) and the
  // "content" clips (an element without a "path", or without a
  // number for "times", is skipped). Always true.
  bool ParseConfig(const config::ConfigRow& row);
  // One of the clip units, each as likely (the engine's random stream), or
  // null when the row has none.
  const ClipUnit* GetPlayInfo() const;
  const std::vector<ClipUnit>& clipUnits() const { return clipUnits_; }

 private:
  std::vector<ClipUnit> clipUnits_;
};

}  // namespace audio
