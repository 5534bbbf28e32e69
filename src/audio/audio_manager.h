#pragma once
// The audio manager ("AudioMgr"): plays the sound configured under an id as
// background music, a sound effect or a skill sound (each kind of id play
// has its own source on the manager's object; music loops, the other kinds
// play one-shot), and handed-in clips (actor voices, the battle timeline's
// sounds) each on a pooled source of its own. It fades the current music
// to a share of its level over the fade times of the music's configuration,
// on its own clock: its timers advance with the unscaled frame time, so the
// game's slow motion and pause do not stretch them.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/base.h"
#include "core/timers/timer.h"
#include "engine/math/math.h"

namespace engine {
class AudioClip;
class AudioSource;
class GameObject;
}  // namespace engine

namespace audio {

enum class SoundType { BGM = 0, SE = 1, Skill = 2 };

class AudioManager : public core::Manager {
 public:
  struct SoundConfig {
    std::string clipName;
    float length = 1.0f;
    float volume = 1.0f;
    // While this id is the music: the time of every fade asked for with
    // the fade-in flag, and of every one asked for without it (seconds).
    float fadeinTime = 0.0f;
    float fadeoutTime = 0.0f;
  };

  // The audio configuration: sound id -> clip (shared by every manager).
  static void SetSoundConfig(int id, SoundConfig config);
  static void ClearSoundConfig();

  // The source that plays the sound, or null for an id without
  // configuration ("Can't play audio for id=<id>", the script stack logged).
  engine::AudioSource* Play(SoundType type, int id);

  // A handed-in clip on a pooled source of its own at the position (a
  // two-dimensional sound): looped until Stop, or else stopped and taken
  // back 0.15 s after the clip's length. Null without a clip.
  engine::AudioSource* Play(SoundType type, std::shared_ptr<engine::AudioClip> clip, const engine::Vector3& position,
                            bool loop);
  // Stops a pooled source and takes it back, releasing its clip; none, or
  // a source already taken back, is ignored (another kind's source is
  // only stopped).
  void Stop(engine::AudioSource* source);
  // The number of the play that holds the pooled source now, 0 when it is
  // free: a caller that keeps a source checks it is still its own play,
  // since a source taken back serves the next sound.
  std::uint64_t PlayIdOf(const engine::AudioSource* source) const;

  // Brings the current music to its clip volume x factor x the music
  // volume, over the music's fade-in time (fadeIn) or fade-out time, at
  // once when that time is not positive; a fade still running is stopped
  // where it stands and its action dropped. The action runs when the fade
  // ends, or at once when no configured music plays.
  void FadeBGMTo(float factor, bool fadeIn, std::function<void()> action = nullptr);
  // The music volume setting (1.0 until set); setting it applies to the
  // current music at once, and neither stops nor retargets a running fade.
  float BgmVolume() const { return bgmVolume_; }
  void SetBgmVolume(float volume);
  bool IsFadingBGM() const { return static_cast<bool>(bgmFade_); }

  engine::AudioSource* SourceOf(SoundType type);

  // Advances the manager's timers by the unscaled frame time.
  void Update() override;

  // While set, the listener rides with the camera module and the own
  // player's position reports leave it alone.
  static inline bool CameraModuleMode = false;
  // Moves the scene's audio listener there (nothing while CameraModuleMode
  // is set); the position is kept for a listener that appears later.
  static void SetAudioListenerPos(const engine::Vector3& pos);
  static engine::Vector3 AudioListenerPos();

 private:
  struct PooledPlay {
    std::uint64_t id = 0;
    core::TimerMgr::TimerPtr endTimer;
  };
  // The configuration of the music that plays now, or null.
  const SoundConfig* CurrentBgm() const;
  engine::AudioSource* TakeSource();

  std::map<SoundType, engine::Ref<engine::AudioSource>> sources_;
  std::optional<int> bgmId_;
  float bgmVolume_ = 1.0f;
  core::TimerMgr timerMgr_;
  core::TimerMgr::TimerPtr bgmFade_;
  engine::Ref<engine::GameObject> sourceRoot_;
  std::map<const engine::AudioSource*, PooledPlay> playing_;
  std::deque<engine::Ref<engine::AudioSource>> freeSources_;
  std::uint64_t nextPlayId_ = 0;
};

}  // namespace audio
