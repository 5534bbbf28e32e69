#pragma once
// What the battle layer asks of the layers above it: the audio layer's
// background music, which a timeline lowers while it plays, and the skill
// sounds of the timeline's audio command. Registered at start-up by whoever
// provides it; while missing, the music is left alone and the command's
// clips are not played.
#include <cstdint>
#include <memory>

#include "engine/math.h"

namespace engine {
class AudioClip;
class AudioSource;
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
};

struct UpperLayers {
  IAudioLayer* audio = nullptr;
};

UpperLayers& GetUpperLayers();

}  // namespace battle
