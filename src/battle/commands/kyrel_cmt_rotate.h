#pragma once
// Timeline commands that change the owner actor's facing over the command's
// span and give it back its former facing when they stop:
//  - KyrelCmtRotate spins the owner about its own up axis at a speed that
//    grows linearly with time, and restores the rotation the owner had when
//    the timeline was initialised;
//  - KyrelCmtTurnTo turns the owner towards the target (FirstTime), holds,
//    and turns it back over the last ThirdTime seconds of the span, and
//    restores the rotation the owner had when the command started playing.
// A stop restores only a rotation that was really taken: a turn that never
// played, or a spin whose initialisation failed, leaves the owner as it is.
// Blends take the shorter way round.
#include "battle/timeline/kyrel_cmt_base.h"
#include "engine/math/math.h"

namespace battle {

class KyrelCmtRotate : public KyrelCmtBase {
 public:
  // Turning speed at the start, degrees per second.
  float RotateSpeed = 180.0f;
  // Growth of the turning speed, degrees per second per second.
  float Acceleration = 90.0f;

  void Init(KyrelCmtTimeLineCtrl* ctrl) override;
  void Play() override;
  void Stop(bool immediate) override;
  void Update() override;

  float ElapsedTime() const { return elapsedTime_; }

 private:
  engine::Quaternion InitialRotation{0.0f, 0.0f, 0.0f, 0.0f};
  bool HasInitialRotation = false;
  float elapsedTime_ = 0.0f;
};

class KyrelCmtTurnTo : public KyrelCmtBase {
 public:
  // Length in seconds of the turn towards the target.
  float FirstTime = 0.0f;
  // Length in seconds of the turn back, which ends with the span.
  float ThirdTime = 0.0f;

  void Init(KyrelCmtTimeLineCtrl* ctrl) override;
  void Play() override;
  void Stop(bool immediate) override;
  void Update() override;

  float ElapsedTime() const { return elapsedTime_; }
  const engine::Quaternion& Turned() const { return TurnedRotation; }

 private:
  // Takes the owner's rotation and the one that faces the target.
  void CalcTurnRotation();
  void ApplyTurnAtTime(float t);

  engine::Quaternion TurnedRotation{0.0f, 0.0f, 0.0f, 0.0f};
  engine::Quaternion InitialRotation{0.0f, 0.0f, 0.0f, 0.0f};
  // Set by a play that took the rotations; cleared by the stop that gives
  // the rotation back and by Init.
  bool HasInitialRotation = false;
  float elapsedTime_ = 0.0f;
};

}  // namespace battle
