#pragma once
// The voice kinds of a model's voice lines, shared by the audio layer's
// voice-clip holder and the battle layer's actor and timeline audio command
// that ask it for them; the value is also the index of the kind's
// clip-name suffix. Scripts see it as the enum "VoiceType".
#include <cstdint>

namespace audio {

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

}  // namespace audio
