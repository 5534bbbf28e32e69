#pragma once
// The timeline command that shows a projectile or a beam between the owner
// and the target: at its play it takes an effect from its own pool, puts it
// on a node of the owner turned toward a node of the target, and either
// flies it over the span (to the target's node, the centre of the target's
// row or of the target side's formation) or stretches it along its forward
// axis to reach the target's node or the target side's formation centre.
// Its stop hides the effect, ends a flight still running (so a hidden
// effect does not go on moving) and gives the effect back to its pool, at
// once or after DelayReleaseTime.
//
// The effect template is named (Template) and loaded from the bundles when
// the timeline is preloaded; a stretchable effect is authored 10 units long
// along its forward axis at scale 1.
#include <cstdint>
#include <memory>
#include <string>

#include "battle/commands/command_effect_pool.h"
#include "battle/timeline/kyrel_cmt_base.h"
#include "characters/actor_ctrl_base.h"
#include "core/timers/timer.h"

namespace battle {

using characters::RootType;

class KyrelCmtTrack : public KyrelCmtBase {
 public:
  enum class TrackMode : std::int32_t {
    FLY_TO_TARGET = 0,
    FLY_TO_TARGET_ROW_CENTER = 1,
    FLY_TO_TARGET_FORMATION_CENTER = 2,
    POINT_TO_POINT = 3,
    POINT_TO_TARGET_FORMATION_CENTER = 4,
  };

  TrackMode Mode = TrackMode::FLY_TO_TARGET;
  // The effect template's name; it names the command's pool too.
  std::string Template;
  RootType SelfNode = RootType::ROOT;
  RootType TargetNode = RootType::ROOT;
  // Seconds between a normal stop and the effect's return to its pool.
  float DelayReleaseTime = 0.0f;
  // Exponent of the flight's progress; 0 is uniform.
  float Acceleration = 0.0f;

  std::string GetTemplateName() override { return Template; }
  void PreloadSync() override;
  void Stop(bool immediate) override;
  void OnPause(bool pause) override;
  void Play() override;
  void Update() override;
  void OnDestroy() override;

  engine::GameObject* Effect() const { return EffectObject.get(); }
  const core::TimerMgr& FlightTimers() const { return Timers; }

 private:
  // Plays or stops the particles, shows or hides the meshes (and clears the
  // trails when hiding) of the effect's active objects.
  void ShowEffect(bool show);

  core::TimerMgr Timers;
  engine::Ref<engine::GameObject> EffectObject;
  CommandEffectPool EffectPool;
  std::shared_ptr<core::Timer> flight_;
};

}  // namespace battle
