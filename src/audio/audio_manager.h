#pragma once
// The audio manager ("AudioMgr"), the whole client's sound service. It plays
// an audio id of the table "ui/AudioConfig" as music, a sound effect or a
// skill sound, and handed-in clips (actor voices, the battle timeline's
// sounds) as skill sounds. Every play takes a pooled instance with its own
// source under the manager's "AudioSource" object, given back when its
// passes are done or it is stopped. One piece of music at a time: loaded
// from its bundle, risen over 1 s, faded by FadeBGMTo over the fade times
// of its row, and lowered (ducked) while a sound whose row asks for it
// plays. Its timers run on the unscaled frame time. It also owns the one
// audio listener and its placement (camera-module or player mode).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_config.h"
#include "core/base.h"
#include "core/timers/timer.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/objects/scene.h"

namespace engine {
class AudioClip;
class AudioListener;
class AudioSource;
class GameObject;
class Transform;
}  // namespace engine

namespace audio {

enum class SoundType { BGM = 0, SE = 1, Skill = 2 };

// One play as its caller keeps it: the source and the number of the play it
// was handed out for. A source goes back to the pool when its sound ends
// and may serve the next sound at once; a stop through the handle reaches
// only its own play.
struct PlayHandle {
  engine::Ref<engine::AudioSource> source;
  std::uint64_t playId = 0;
};

class AudioManager : public core::Manager {
 public:
  AudioManager();
  ~AudioManager() override;

  // Where the table's bytes come from (default: the resource manager's
  // "ui/AudioConfig"); tests hand in their own table.
  using TableSource = std::function<std::optional<std::string>()>;
  static void SetTableSource(TableSource source);

  // Loads the audio table (in place of the one an earlier Init loaded),
  // makes the source root and the listener, and subscribes to scene loads
  // (once per manager).
  void Init();
  // Stops every sound in use and forgets the table and the cached effect
  // clips; the manager is uninitialised until the next Init.
  void Clear();
  // Forgets the cached effect clips alone (sounds in use play on): the next
  // play of each loads its clip from the bundles then in use, as after a
  // return to the launcher, which unloads the bundles a patch may replace.
  void ReleaseClipCache() { seClipCache_.clear(); }

  // The source that plays the id, or null: before Init, for an id without
  // a row ("Can't play audio for id=<id>" and the script stack logged), or
  // a row without clips.
  engine::AudioSource* Play(SoundType type, int id);
  // The same, the source placed at the world position and heard up to
  // maxDistance (2D when it is not positive).
  engine::AudioSource* Play(SoundType type, int id, const engine::Vector3& position, float maxDistance);
  // A handed-in clip at the position (a two-dimensional sound), looped until
  // stopped or played once, with the music ducked as the control says
  // (none: not at all). Without a clip nothing sounds and the source is
  // given back to the pool at once, but it is still returned.
  engine::AudioSource* Play(SoundType type, std::shared_ptr<engine::AudioClip> clip, const engine::Vector3& position,
                            bool loop, const VolumeCtrl* volumeCtrl = nullptr);
  // Stops the source and gives its instance back; none, or a source the
  // manager does not hold, is only stopped.
  void Stop(engine::AudioSource* source);
  // Stops the source only while it still serves the play numbered playId
  // (a caller that kept a source never stops the sound it serves next).
  void Stop(engine::AudioSource* source, std::uint64_t playId);
  // Stops the handle's play if it still holds its source.
  void Stop(const PlayHandle& play);
  void StopBGM();
  // Stops the music that plays and every music still loading.
  void StopMusic();
  // The number of the play that holds the source now, 0 when it is free.
  std::uint64_t PlayIdOf(const engine::AudioSource* source) const;
  // The source with the play that holds it now.
  PlayHandle HandleOf(engine::AudioSource* source) const;
  // The handle's source while its play holds it, else null.
  engine::AudioSource* SourceOf(const PlayHandle& play) const;
  // Stops the play that holds the source once the owner is destroyed (a
  // looping voice of an actor that is gone).
  void TieToOwner(engine::AudioSource* source, const engine::Object* owner);

  // Brings the music to its unit volume x factor x the music volume over
  // its row's fade-in time (fadeIn) or fade-out time, at once when that is
  // not positive (a music volume set meanwhile moves the end with it). A fade that this cuts short stops where it stands and
  // runs its action then. The action runs when the fade ends, or at once
  // when no configured music plays. The factor is where the music stands
  // until the next fade: a ducking lowers it no further up than that and
  // gives it back to that level.
  void FadeBGMTo(float factor, bool fadeIn, std::function<void()> action = nullptr);
  void SetBgmVolume(float volume);
  void SetSEVolume(float volume);
  float BgmVolume() const { return bgmVolume_; }
  float SEVolume() const { return seVolume_; }
  // Read and written freely; reaches the skill sounds that start later.
  float SkillVolume = 0.0f;

  // The music's source, or null.
  engine::AudioSource* CurrentBgm() const;
  bool IsFadingBGM() const { return static_cast<bool>(bgmFadeTween_); }
  bool initialized() const { return initialized_; }
  // Instances in use and free (inspection).
  std::size_t InstancesInUse() const { return playingInstances_.size(); }
  std::size_t InstancesFree() const { return instancePool_.size() - poolHead_; }
  // Plays started since Init, ended ones included (inspection).
  std::uint64_t PlaysStarted() const { return playsStarted_; }
  // The free list's entries, taken ones included (inspection).
  std::size_t FreeListLength() const { return instancePool_.size(); }
  const engine::AudioListener* Listener() const;

  // Advances the timers by the unscaled frame time, ends a pass whose sound
  // ended well before its clip's length (a file cut short), stops the plays
  // whose owner is gone, then switches off the listeners of newly loaded scenes.
  void Update() override;
  void OnDestroy() override;

  // true: the camera module places the listener; false: the player's movement.
  static bool CameraModuleMode;
  // Moves the listener there in player mode; nothing in camera-module mode
  // or while there is no listener (before the first Init).
  static void SetAudioListenerPos(const engine::Vector3& pos);
  // Moves the listener there in camera-module mode; nothing in player mode
  // or while there is no listener.
  static void SetAudioListenerPosCameraModule(const engine::Vector3& pos);
  // Where the listener stands, or none before the first Init.
  static std::optional<engine::Vector3> AudioListenerPos();

 private:
  struct PlayInstance;
  void LoadAudioConfigs();
  PlayInstance* AcquireInstance();
  PlayInstance* AcquireInstanceForId(int id);
  PlayInstance* AcquireInstanceForType(SoundType type);
  static void SetSpatial(engine::AudioSource* source, float maxDistance);
  void StartInstance(PlayInstance& instance, const VolumeCtrl* volumeCtrl);
  std::shared_ptr<engine::AudioClip> GetSEClip(const std::string& path);
  void PlayRepeated(engine::AudioSource* source, int count);
  void OnRepeatTimer(PlayInstance& instance);
  // The position of the source's instance in playingInstances_ (its size when none).
  std::size_t PlayingIndex(const engine::AudioSource* source) const;
  void ReleaseInstance(engine::AudioSource* source);
  // Gives back the instance at that position of playingInstances_.
  void ReleaseAt(std::size_t at);
  void SwitchBgm(PlayInstance& instance);
  // Stops every music play still loading but the one kept.
  void DropLoadingMusic(const PlayInstance& keep);
  // FadeBGMTo without taking the level as the one a ducking gives back.
  void FadeTo(float factor, bool fadeIn, std::function<void()> action);
  void DuckBgm(const VolumeCtrl* volumeCtrl);
  void OnDuckEnd();
  // Ends the running fade where it stands and hands back its action.
  std::function<void()> CutFade();
  PlayInstance* InstanceOf(const engine::AudioSource* source) const;
  engine::Transform* SourceRoot();
  void CreateListener();
  void OnSceneLoaded(engine::Scene scene);
  void DisableSceneListeners();

  core::TimerMgr timerMgr_;
  std::map<int, std::shared_ptr<const AudioConfig>> audioConfigs_;
  engine::Ref<engine::GameObject> sourceRoot_;
  engine::Ref<engine::AudioSource> currentBgm_;
  // The instances in use, in the order they were taken: a flat list (a
  // handful of sounds at a time) that keeps its room, so a play adds no node.
  std::vector<std::unique_ptr<PlayInstance>> playingInstances_;
  std::vector<std::unique_ptr<PlayInstance>> instancePool_;  // first in, first out
  std::size_t poolHead_ = 0;
  std::size_t instancesMade_ = 0;
  std::uint64_t playsStarted_ = 0;
  std::map<std::string, std::shared_ptr<engine::AudioClip>, std::less<>> seClipCache_;
  bool initialized_ = false;
  std::shared_ptr<core::Timer> bgmFadeTween_;
  std::function<void()> bgmFadeAction_;
  float bgmFadeFactor_ = 1.0f;  // of the last fade's end: where the music stands once it is done
  // The level the callers' fades asked for last: a ducking lowers the music
  // no higher than it and gives the music back to it.
  float bgmHeldFactor_ = 1.0f;
  std::shared_ptr<core::Timer> bgmRiseTween_;
  core::TimerMgr::TimerPtr duckRestoreTimer_;
  float bgmVolume_ = 0.0f;
  float seVolume_ = 0.0f;
  std::uint64_t nextPlayId_ = 0;
  int sceneLoadedHook_ = 0;
  std::vector<engine::Scene> loadedScenes_;
  std::vector<engine::AudioSource*> scratch_;
};

}  // namespace audio
