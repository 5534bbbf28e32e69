#pragma once
// The audio manager ("AudioMgr"): plays the sound configured under an id as
// background music, a sound effect or a skill sound. Each kind has its own
// source on the manager's object; music loops, the other kinds play one-shot.
#include <map>
#include <memory>
#include <string>

#include "core/base.h"
#include "engine/math.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace audio {

enum class SoundType { BGM = 0, SE = 1, Skill = 2 };

class AudioManager : public core::Manager {
 public:
  struct SoundConfig {
    std::string clipName;
    float length = 1.0f;
    float volume = 1.0f;
  };

  // The audio configuration: sound id -> clip (shared by every manager).
  static void SetSoundConfig(int id, SoundConfig config);
  static void ClearSoundConfig();

  // The source that plays the sound, or null for an id without
  // configuration ("Can't play audio for id=<id>", the script stack logged).
  engine::AudioSource* Play(SoundType type, int id);

  engine::AudioSource* SourceOf(SoundType type);

  // While set, the listener rides with the camera module and the own
  // player's position reports leave it alone.
  static inline bool CameraModuleMode = false;
  // Moves the scene's audio listener there (nothing while CameraModuleMode
  // is set); the position is kept for a listener that appears later.
  static void SetAudioListenerPos(const engine::Vector3& pos);
  static engine::Vector3 AudioListenerPos();

 private:
  std::map<SoundType, engine::Ref<engine::AudioSource>> sources_;
};

}  // namespace audio
