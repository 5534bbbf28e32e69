#pragma once
// Effects that switch on while the own character stands in an area. The
// area's trigger object carries an AreaEffectConfigObj listing entries; each
// entry drives one effect animator through two bool parameters, a start and
// a stop parameter. The owning scene starts and stops the entries after
// their own delays; the holder clears an entry's stop parameter once its
// animator rests in "Default" again, so that the effect can start anew.
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class Animator;
}

namespace scenes {

class AreaEffectConfig {
 public:
  static constexpr const char* kRestState = "Default";

  std::string m_Name;
  engine::Ref<engine::Animator> m_EffectAnimator;
  float m_StartDelayTime = 0.0f;
  std::string m_StartParam = "Start";
  float m_StopDelayTime = 0.0f;
  std::string m_StopParam = "Stop";

  void StartEffect();
  void StopEffect();
  // The per-frame check of the holder.
  void ResetStopWhenResting();
};

class AreaEffectConfigObj : public engine::Behaviour {
 public:
  // Entries may be empty (skipped).
  std::vector<std::shared_ptr<AreaEffectConfig>> m_Configs;

  // Names the entries after the object: N_0, N_1, ...
  void Awake() override;
  void Update() override;
};

}  // namespace scenes
