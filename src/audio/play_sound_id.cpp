/*
 * Hooks a sound to a button or toggle on the same object: Start adds the listener, and each event
 * then plays the id that soundID holds at that time.
 */
#include "audio/play_sound_id.h"

#include "audio/audio_manager.h"
#include "core/facade.h"
#include "core/names.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/selectables.h"

namespace audio {

void PlaySoundID::Start() {
  // The listener holds a Ref rather than a bare this and tests it at each event, so a null one
  // plays nothing.
  engine::Ref<PlaySoundID> self(this);
  if (auto* button = gameObject()->GetComponent<engine::Button>()) {
    button->onClick.AddListener([self] {
      if (PlaySoundID* p = self.get()) p->PlayConfiguredSound();
    });
    // With both on one object, the button alone gets a listener.
    return;
  }
  if (auto* toggle = gameObject()->GetComponent<engine::Toggle>()) {
    toggle->onValueChanged.AddListener([self](bool) {
      if (PlaySoundID* p = self.get()) p->PlayConfiguredSound();
    });
  }
}

void PlaySoundID::PlayConfiguredSound() {
  if (auto* m = core::AppFacade::Instance().FindManager<AudioManager>(core::ManagerName::AudioMgr))
    m->Play(SoundType::SE, soundID);
}

void PlaySoundID::RegisterComponent() {
  engine::ComponentRegistry::Register<PlaySoundID>("PlaySoundID", [](auto& f, auto& c) { f("soundID", c.soundID); });
}

}  // namespace audio
