#pragma once
// The voice kinds of a model's voice lines, shared by the battle actor, its
// timeline audio command and the audio layer's voice-clip holder; the
// value is also the index of the kind's clip-name suffix.
#include <cstdint>

namespace battle {

enum class VoiceType : std::int32_t {
  None = 0,
  Idle1 = 1,
  Idle2 = 2,
  Die = 3,
  EvoFront = 4,
  EvoAfter = 5,
  Skill1 = 6,
  Skill2 = 7,
  Skill3 = 8,
  Skill4 = 9,
  Skill5 = 10,
  Skill6 = 11,
  Skill7 = 12,
  Skill8 = 13,
  Skill9 = 14,
  Skill10 = 15,
};
inline constexpr int kVoiceTypeCount = 16;

// The music ducking a voice may be played with. Carried through to the
// audio layer, which does not duck the music yet.
struct VolumeCtrl {
  float VolumeRate = 0.0f;
  float CtrlTime = 0.0f;
};

}  // namespace battle
