#pragma once
// A model's voice-clip holder: the clips its template carries (Clips, empty
// slots allowed), filed once by InitAudio under the voice kind their
// lower-case names spell ("vo_" + the model's voice name + the kind's
// suffix), and played on request as skill sounds through the audio
// manager registered as "AudioMgr". The battle actor reaches it through
// the battle layer's audio seam.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio_types/voice_type.h"
#include "audio_types/volume_ctrl.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace audio {

class AudioManager;

class AudioCtrl : public engine::Component {
 public:
  static constexpr const char* AudioPrefix = "vo_";
  // Indexed by voice kind: "" for None, then "_idle_01" ... "_skill_10".
  static const std::array<std::string, kVoiceTypeCount>& VoiceSubfix();
  // The kind's member name ("Skill3"), or its number outside the kinds.
  static std::string VoiceName(VoiceType type);

  std::vector<std::shared_ptr<engine::AudioClip>> Clips;

  // Takes the audio manager and files the clips by kind; a second call
  // files again from the current clips.
  void InitAudio();
  // The kind's clip, or none (None: silently; else a warning unless quiet).
  std::shared_ptr<engine::AudioClip> GetClip(VoiceType type, bool quiet) const;
  // The kind's clip as a skill sound at the origin, once, with a warning
  // when it has none.
  engine::AudioSource* Play(VoiceType type);
  // The kind's clip as a skill sound at the position, looped until stopped
  // or once, the music ducked as the volume control says; its source, or
  // none without a clip or an audio manager. The sound stops when the
  // model's object is destroyed.
  engine::AudioSource* Play(VoiceType type, const engine::Vector3& position, bool loop,
                            const VolumeCtrl* volumeCtrl, bool quiet);

  // The filed clips by kind (inspection).
  const std::map<int, std::shared_ptr<engine::AudioClip>>& VoiceClips() const { return voiceClips; }

  // Its component kind "AudioCtrl": {"Clips": [{"name", "length"} or null, ...]}.
  static void RegisterComponent();

 private:
  std::map<int, std::shared_ptr<engine::AudioClip>> voiceClips;
  engine::Ref<AudioManager> audioManager;
};

}  // namespace audio
