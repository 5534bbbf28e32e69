#pragma once
// The listener and the sources. A source plays its clip through the OpenAL
// mixer (gain, pitch, loop, 2D or 3D by its spatial blend and roll-off)
// and keeps its own state (playing, time), which advances with the frame's
// unscaled time after the Updates. At the end of each frame every source
// hands its settings to the mixer, heard from the active listener's
// position and rotation, and the loopback device renders the frame's time.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/slot_list.h"
#include "engine/objects/component.h"

namespace engine {

class AudioListener : public Behaviour {
 public:
  // The master volume (0..1) and pause of everything heard.
  static float volume();
  static void set_volume(float v);
  static bool pause();
  static void set_pause(bool p);

  // The listener that hears: the first active and enabled one, or null.
  static AudioListener* Current();

  void OnEnable() override;
  void OnDisable() override;
  ~AudioListener() override;

 private:
  detail::ListSlot liveSlot_;  // its place in the list of listeners
};

// Where the active listener stands (engine internal).
struct ListenerPose;

// How a 3D sound falls off between its minimum and maximum distance.
enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

// Audio plays in real time: it ignores the time scale, as sound does.
class AudioSource : public Behaviour {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;
  // 0: heard the same wherever it is (2D); 1: placed and rolled off (3D).
  float spatialBlend = 0.0f;
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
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
  // A play held where it stands by Pause, until UnPause.
  bool isPaused() const { return playing_ && paused_; }
  // How long the play still sounds, at its pitch, once it goes on (a delay
  // still to run included); 0 when nothing plays.
  float timeLeft() const;
  float time() const { return time_; }
  void set_time(float t);
  int oneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }
  // Names of the one-shot clips still sounding, oldest first.
  std::vector<std::string> oneShotNames() const;

  // The gain the mixer gives the source for a listener that far away:
  // volume x the roll-off, blended by the spatial blend (the listener's
  // volume and mute aside).
  float GainAt(float distance) const;

  void Advance(float unscaledDt);
  // The frame's time the sources' clocks run and the mix sounds: the part of
  // the frame in the foreground, on the loopback device no more than one
  // frame's mix renders.
  static float HeardDeltaTime();
  // Hands every source's settings to the mixer and renders the frame (the
  // engine's end-of-frame step; engine internal).
  static void MixFrame();

  AudioSource();
  void OnEnable() override;
  void OnDisable() override;
  ~AudioSource() override;

 private:
  detail::ListSlot liveSlot_;  // its place in the frame step's list
  struct Stream;
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float left;
    float volumeScale;
    unsigned voice;
    std::shared_ptr<const AudioClip> audible;  // what the voice sounds
  };
  // The pitch the voice plays at and the source's time runs at: |pitch|
  // within 0.01 .. 10, and 1 for no number.
  float VoicePitch() const;
  float Length() const;
  void Sync(const ListenerPose& listener, float dt);
  void SyncVoice(unsigned voice, float gain, const ListenerPose& listener);
  void StartVoice();
  void StopVoice();
  void RefillStream(float dt);

  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0.0f;
  float delay_ = 0.0f;
  std::vector<OneShot> oneShots_;
  // The mixer's side: the voice, the clip it sounds and what is pending.
  unsigned voice_ = 0;
  std::shared_ptr<AudioClip> voiceClip_;
  // The clip that sounds for the play's (itself, or the loaded clip of its
  // name), held for the play; the one the voice sounds is held until the
  // voice lets it go, so that no buffer goes while a voice has it.
  std::shared_ptr<const AudioClip> audible_;
  std::shared_ptr<const AudioClip> voiceHeld_;
  std::unique_ptr<Stream> stream_;
  bool startPending_ = false;
  bool voicePaused_ = false;
  float seekPending_ = -1.0f;
  // Where the voice starts once the mixer starts it: the clip's time the
  // play or the seek asked for. The source's clock has by then run on over
  // the frame that the start's render is.
  float startAt_ = 0.0f;
  // The clock ended a streamed play this frame: its voice sounds the
  // frame's render, where the end lies, and is stopped after it.
  bool streamEnding_ = false;
};

void RegisterAudioComponents();

}  // namespace engine
