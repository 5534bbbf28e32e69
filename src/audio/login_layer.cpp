/*
 * Passes the login screens' plays to the audio manager found at that moment, and drops them
 * silently when there is none.
 */
#include "audio/login_layer.h"

#include "audio/audio_manager.h"
#include "core/facade.h"
#include "core/names.h"

namespace audio {

namespace {
class Layer final : public login::IAudioLayer {
 public:
  void Play(int soundType, int audioId) override {
    auto* mgr = core::AppFacade::Instance().FindManager<AudioManager>(core::ManagerName::AudioMgr);
    // The number must be a SoundType value: 0 plays the id as music, 1 as an effect.
    if (mgr) mgr->Play(static_cast<SoundType>(soundType), audioId);
  }
};
}  // namespace

login::IAudioLayer& LoginLayer() {
  static Layer layer;
  return layer;
}

}  // namespace audio
