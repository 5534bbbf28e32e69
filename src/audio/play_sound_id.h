#pragma once
// A sound-id player on a button or a toggle, placed in a screen's template:
// once it first becomes active it adds a listener to its object's button
// click (or else the toggle's change, either way) that plays its audio id
// as a sound effect through the manager registered as "AudioMgr", looked
// up at each event. The listener stays for the component's life.
#include <cstdint>

#include "engine/objects/component.h"

namespace audio {

class PlaySoundID : public engine::Behaviour {
 public:
  static constexpr std::int32_t kDefaultSound = 201;
  // The audio id, read at each event.
  std::int32_t soundID = kDefaultSound;

  void Start() override;

  // Its component kind "PlaySoundID": {"soundID": 201}.
  static void RegisterComponent();

 private:
  void PlayConfiguredSound();
};

}  // namespace audio
