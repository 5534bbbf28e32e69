#pragma once
// A timer that moves one scene object toward a target position at each of
// its steps so that it arrives once the move time has been stepped through.
// Progress follows a power curve (acceleration 0 is linear); the object can
// face the target at every step; the target position is fixed at the first
// step or followed while the target object moves.
#include "core/timers/timer.h"
#include "engine/objects/gameobject.h"
#include "engine/math/math.h"

namespace core {

class LinearMoveTimer : public Timer {
 public:
  LinearMoveTimer(float triggerTime, float holdTime, float moveTime, engine::GameObject* mover,
                  engine::GameObject* target, const engine::Vector3& offset, float acceleration, bool lookAtTarget,
                  bool followTarget, bool localOffset);

  const engine::Vector3& TargetPosition() const { return targetPosition_; }
  float MoveElapsed() const { return moveElapsed_; }

 protected:
  void OnInit() override;
  void OnUpdate(float stepTime) override;
  virtual void UpdateTargetPosition();

  engine::Ref<engine::GameObject> mover_;
  engine::Vector3 targetPosition_{0.0f};
  float acceleration_ = 0.0f;
  bool lookAtTarget_ = false;
  bool followTarget_ = false;
  bool localOffset_ = true;

 private:
  float moveTime_ = 0.0f;
  float moveElapsed_ = 0.0f;
  engine::Ref<engine::GameObject> target_;
  engine::Vector3 offset_{0.0f};
};

}  // namespace core
