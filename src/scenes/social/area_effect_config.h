#pragma once
// Effects that switch on while the own character stands in an area. The
// area's trigger object carries an AreaEffectConfigObj listing entries; each
// entry drives one effect animator through two bool parameters, a start and
// a stop parameter. The owning scene starts and stops the entries after
// their own delays; the holder clears an entry's stop parameter once its
// animator rests in "Default" again, so that the effect can start anew.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/canvas.h"

namespace engine {
class Animator;
}
namespace core {
class Timer;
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

  // The owning scene's scheduling, handed to its delay timers on entering
  // and leaving the area. An entry has at most one pending call: the one
  // made last runs, earlier ones do nothing when their time comes. So
  // leaving before the start delay has passed keeps the effect off, and
  // coming back before the stop delay keeps it on.
  static std::function<void()> StartLater(const std::shared_ptr<AreaEffectConfig>& entry);
  static std::function<void()> StopLater(const std::shared_ptr<AreaEffectConfig>& entry);
  // The timer that waits to make the entry's pending call. The timer of the
  // call it replaces is stopped: that call would do nothing when due, and a
  // delay far past any visit (one past a float's range reads as an infinity)
  // would keep its timer on the scene's list for good, one more at every
  // enter and leave.
  void HoldPendingTimer(const std::shared_ptr<core::Timer>& timer);

 private:
  static std::function<void()> Later(const std::shared_ptr<AreaEffectConfig>& entry, void (AreaEffectConfig::*call)());
  std::uint64_t m_PendingCall = 0;
  std::weak_ptr<core::Timer> m_PendingTimer;
};

class AreaEffectConfigObj : public engine::Behaviour {
 public:
  // Entries may be empty (skipped).
  std::vector<std::shared_ptr<AreaEffectConfig>> m_Configs;

  // Names the entries after the object: N_0, N_1, ... (and first takes the
  // animators that scene data named by path).
  void Awake() override;
  void Update() override;

  // Scene data: "m_Configs", a list of entries with their delays, parameter
  // names and "m_EffectAnimator", the path of the effect's object below the
  // holder's ("" for the holder's own). The paths are looked up when the
  // holder wakes, once the whole tree is built.
  static void RegisterComponent();

 private:
  std::vector<engine::UiRef<engine::Animator>> m_SavedAnimators;  // by entry index
};

}  // namespace scenes
