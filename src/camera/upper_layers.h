#pragma once
// What the camera layer asks of the layers beside it, which stand above it in
// the link order: the audio layer places the listener and plays the sounds of
// the follow camera's configurations; the device-adaptation layer widens a
// newly bound camera's field of view to the screen. A layer that is not
// registered is skipped (nothing placed, no sound, the field of view kept).
#include <cstdint>
#include <memory>

#include "engine/math/math.h"

namespace engine {
class AudioSource;
class Camera;
}  // namespace engine

namespace camera {

class IAudioLayer {
 public:
  virtual ~IAudioLayer() = default;
  // The listener's world position while the camera module places it.
  virtual void SetListenerPosCameraModule(const engine::Vector3& worldPos) = 0;
  // A sound effect by id at a world position, heard up to maxDistance; null
  // for an id without a sound.
  virtual engine::AudioSource* PlaySound(int soundId, const engine::Vector3& worldPos, float maxDistance) = 0;
  virtual void StopSound(engine::AudioSource* source) = 0;
  // The number of the sound that holds the source now (0: none, or a
  // source that is not pooled); a pooled source serves later sounds.
  virtual std::uint64_t PlayIdOf(const engine::AudioSource* /*source*/) { return 0; }
};

// Told of every camera the camera module binds, before the module reads the
// camera's field of view.
class ICameraChangeListener {
 public:
  virtual ~ICameraChangeListener() = default;
  virtual void OnCameraChange(engine::Camera& camera) = 0;
};

class IEffectsLayer {
 public:
  virtual ~IEffectsLayer() = default;
  // The field-of-view adapter of one camera module (it keeps its own factor).
  virtual std::unique_ptr<ICameraChangeListener> CreateFovAdapter() = 0;
};

struct UpperLayers {
  IAudioLayer* audio = nullptr;
  IEffectsLayer* effects = nullptr;
};

// The process-wide registry (main thread), filled by the client's wiring.
UpperLayers& GetUpperLayers();

}  // namespace camera
