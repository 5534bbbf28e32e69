/*
 * Adapts the battle side's audio calls to two targets: music and skill sounds go to the manager,
 * voice calls to the AudioCtrl on the actor's object. The layer keeps no state, as the manager is
 * looked up anew on each call. While none is found, plays give null, ids give 0 and the rest do
 * nothing.
 */
#include "audio/battle_layer.h"

#include "audio/audio_ctrl.h"
#include "audio/audio_manager.h"
#include "core/facade.h"
#include "core/names.h"
#include "engine/objects/gameobject.h"

namespace audio {

namespace {

AudioManager* Manager() {
  return core::AppFacade::Instance().FindManager<AudioManager>(core::ManagerName::AudioMgr);
}

class Layer final : public battle::IAudioLayer {
 public:
  // No action is handed on, so the battle side gets no signal when the fade ends.
  void FadeBGMTo(float factor, bool fade) override {
    if (AudioManager* m = Manager()) m->FadeBGMTo(factor, fade);
  }
  engine::AudioSource* PlaySkill(std::shared_ptr<engine::AudioClip> clip, const engine::Vector3& position,
                                 bool loop) override {
    // No volume control is passed, so a skill sound started here leaves the music's level alone.
    AudioManager* m = Manager();
    return m ? m->Play(SoundType::Skill, std::move(clip), position, loop) : nullptr;
  }
  void Stop(engine::AudioSource* source) override {
    if (AudioManager* m = Manager()) m->Stop(source);
  }
  std::uint64_t PlayIdOf(const engine::AudioSource* source) override {
    AudioManager* m = Manager();
    return m ? m->PlayIdOf(source) : 0;
  }
  engine::Component* FindVoiceCtrl(engine::GameObject* go) override {
    return go ? go->GetComponent<AudioCtrl>() : nullptr;
  }
  void InitVoices(engine::Component* holder) override {
    if (auto* c = dynamic_cast<AudioCtrl*>(holder)) c->InitAudio();
  }
  engine::AudioSource* PlayVoice(engine::Component* holder, VoiceType type, const engine::Vector3& position,
                                 bool loop, const VolumeCtrl* volumeCtrl, bool quiet) override {
    // The cast gives null for a null holder as well as for a component of another kind, so both
    // end as no voice.
    auto* c = dynamic_cast<AudioCtrl*>(holder);
    return c ? c->Play(type, position, loop, volumeCtrl, quiet) : nullptr;
  }
};

}  // namespace

battle::IAudioLayer& BattleLayer() {
  static Layer layer;
  return layer;
}

}  // namespace audio
