#pragma once
// Audio as data: clips, the listener and sources, which advance with time in
// the engine's frame (after the Updates, before the LateUpdates) but play
// nothing. Tests and client code read them.
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/asset.h"
#include "engine/objects/component.h"

namespace engine {

class AudioClip : public Asset {
 public:
  AudioClip(std::string name, float length, int frequency = 44100, int channels = 2)
      : Asset(std::move(name)), length(length), frequency(frequency), channels(channels) {}
  float length;
  int frequency;
  int channels;
  int samples() const { return static_cast<int>(length * static_cast<float>(frequency)); }
};

class AudioListener : public Behaviour {
 public:
  static float volume();
  static void set_volume(float v);
  static bool pause();
  static void set_pause(bool p);
};

// Audio plays in real time: it ignores the time scale, as sound does.
class AudioSource : public Behaviour {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;
  float spatialBlend = 0.0f;
  int priority = 128;
  bool ignoreListenerPause = false;

  void Play();
  void PlayDelayed(float delay);
  void Stop();
  void Pause();
  void UnPause();
  // A one-shot sound overlapping whatever plays; counted while it lasts.
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
  bool isPlaying() const { return playing_ && !paused_; }
  float time() const { return time_; }
  void set_time(float t);
  int oneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }
  // Names of the one-shot clips still sounding, oldest first.
  std::vector<std::string> oneShotNames() const;

  void Advance(float unscaledDt);
  void OnEnable() override;
  void OnDisable() override;
  ~AudioSource() override;

 private:
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float left;
  };
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0.0f;
  float delay_ = 0.0f;
  std::vector<OneShot> oneShots_;
};

void RegisterAudioComponents();

}  // namespace engine
