/*
 * Gives the camera side its sounds and listener placement by forwarding to the audio manager.
 * Sounds need a registered manager, looked up per call, while the listener goes through a static
 * function and needs no lookup.
 */
#include "audio/camera_layer.h"

#include "audio/audio_manager.h"
#include "core/facade.h"
#include "core/names.h"

namespace audio {

namespace {

AudioManager* Manager() {
  return core::AppFacade::Instance().FindManager<AudioManager>(core::ManagerName::AudioMgr);
}

class Layer final : public camera::IAudioLayer {
 public:
  void SetListenerPosCameraModule(const engine::Vector3& worldPos) override {
    // Has an effect only while CameraModuleMode is true; in player mode the listener stays put.
    AudioManager::SetAudioListenerPosCameraModule(worldPos);
  }
  engine::AudioSource* PlaySound(int soundId, const engine::Vector3& worldPos, float maxDistance) override {
    AudioManager* m = Manager();
    return m ? m->Play(SoundType::SE, soundId, worldPos, maxDistance) : nullptr;
  }
  void StopSound(engine::AudioSource* source) override {
    if (AudioManager* m = Manager()) m->Stop(source);
  }
  // 0 stands both for a free source and for no manager, so a kept id other than 0 matches only
  // while its play still holds the source.
  std::uint64_t PlayIdOf(const engine::AudioSource* source) override {
    AudioManager* m = Manager();
    return m ? m->PlayIdOf(source) : 0;
  }
};

}  // namespace

camera::IAudioLayer& CameraLayer() {
  static Layer layer;
  return layer;
}

}  // namespace audio
