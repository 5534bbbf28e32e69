#pragma once
// What the battle layer asks of the layers above it: the audio layer's
// background music, which a timeline lowers while it plays, and the skill
// sounds of the timeline's audio command, and the actors' voices (the
// voice-clip holder a model's object carries). Registered at start-up by whoever
// provides it; while missing, the music is left alone and the command's
// clips are not played, and no model has voices.
#include <cstdint>
#include <memory>

#include "audio_types/voice_type.h"
#include "audio_types/volume_ctrl.h"
#include "engine/math/math.h"

namespace engine {
class AudioClip;
class AudioSource;
class Component;
class GameObject;
}  // namespace engine

namespace battle {

class IAudioLayer {
 public:
  virtual ~IAudioLayer() = default;
  // Brings the current music to `factor` of its volume (`fade`: over the
  // music's fade-in time rather than its fade-out time).
  virtual void FadeBGMTo(float factor, bool fade) = 0;
  // A skill sound of the clip at the position, looped until stopped or
  // played once; its source, or null (a layer without sounds plays none).
  virtual engine::AudioSource* PlaySkill(std::shared_ptr<engine::AudioClip> /*clip*/,
                                         const engine::Vector3& /*position*/, bool /*loop*/) {
    return nullptr;
  }
  // Stops the sound and takes its source back.
  virtual void Stop(engine::AudioSource* /*source*/) {}
  // The number of the sound that holds the source now (0: none); a source
  // taken back serves later sounds.
  virtual std::uint64_t PlayIdOf(const engine::AudioSource* /*source*/) { return 0; }

  // The voice-clip holder on the object itself (not its children), or null.
  virtual engine::Component* FindVoiceCtrl(engine::GameObject* /*go*/) { return nullptr; }
  // Files the holder's clips by voice kind; called once per holder.
  virtual void InitVoices(engine::Component* /*holder*/) {}
  // The holder's clip of the kind as a skill sound at the position, looped
  // until stopped or played once; its source, or null for a kind without
  // a clip (a warning unless quiet; None is never one).
  virtual engine::AudioSource* PlayVoice(engine::Component* /*holder*/, audio::VoiceType /*type*/,
                                         const engine::Vector3& /*position*/, bool /*loop*/,
                                         const audio::VolumeCtrl* /*volumeCtrl*/, bool /*quiet*/) {
    return nullptr;
  }
};

struct UpperLayers {
  IAudioLayer* audio = nullptr;
};

UpperLayers& GetUpperLayers();

}  // namespace battle
