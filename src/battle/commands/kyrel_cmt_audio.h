#pragma once
// The timeline command that plays one sound for its span: a clip authored
// on the template, or a voice line of the owner (one voice kind, or one of
// two at random), placed at the owner, at the target or at the origin. A
// looping sound stops at the command's end; a one-shot plays on to its own
// end unless the timeline is cut short (an immediate stop). The sound
// follows the battle's pause and may take the game's time scale of its
// start as its pitch. Clips go through the audio layer's skill sounds.
#include <cstdint>
#include <memory>

#include "audio_types/voice_type.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/timeline/kyrel_cmt_base.h"
#include "engine/objects/object.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace battle {

class IAudioLayer;

class KyrelCmtAudio : public KyrelCmtBase {
 public:
  enum class AudioPosType : int { SELF = 0, TARGET = 1 };
  enum class AudioTimeScaleState : int { TRUE = 0, FALSE = 1 };

  // Any other position value places the sound at the origin.
  AudioPosType PosType = AudioPosType::SELF;
  // The clip played when no voice is set; without either nothing plays.
  std::shared_ptr<engine::AudioClip> Audio;
  // When set, the owner's voice line of this kind plays instead of the clip.
  audio::VoiceType Voice = audio::VoiceType::None;
  audio::VoiceType RandomVoice = audio::VoiceType::None;
  bool IsLoop = false;
  AudioTimeScaleState TimeScaleState = AudioTimeScaleState::FALSE;

  void Init(KyrelCmtTimeLineCtrl* ctrl) override;
  void Play() override;
  void Stop(bool immediate) override;
  void OnPause(bool pause) override;
  void OnDestroy() override;

  // The source of the sound in play while it is still this command's
  // sound, else null.
  engine::AudioSource* CurrentSource() const;

 private:
  engine::Ref<engine::AudioSource> CurrentSource_;
  // The audio layer's number of that sound: a source taken back by the
  // audio layer (a one-shot that ended) serves other sounds, which the
  // command must not pause or cut.
  std::uint64_t playId_ = 0;
  IAudioLayer* CachedAudioManager = nullptr;
};

}  // namespace battle
