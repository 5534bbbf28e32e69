#include "battle/commands/kyrel_cmt_rotate.h"

#include "battle/commands/camera_phases.h"
#include "battle/commands/command_actors.h"
#include "camera/camera_math.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace battle {

// ---- KyrelCmtRotate ------------------------------------------------------------

void KyrelCmtRotate::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtBase::Init(ctrl);
  HasInitialRotation = false;
  elapsedTime_ = 0.0f;
  WatchOwnerRelease();
  InitialRotation = OwnerTransformOf(*this).rotation();
  HasInitialRotation = true;
}

void KyrelCmtRotate::Play() {
  Playing = true;
  // A looping timeline plays the command again without a new Init: the spin
  // starts again at its first speed.
  elapsedTime_ = 0.0f;
}

void KyrelCmtRotate::Stop(bool) {
  Playing = false;
  if (!HasInitialRotation || OwnerReleased()) return;
  if (engine::Transform* owner = FindOwnerTransform(*this)) owner->SetRotation(InitialRotation);
}

void KyrelCmtRotate::Update() {
  if (!Playing || Paused || OwnerReleased()) return;
  engine::Transform* owner = FindOwnerTransform(*this);
  if (!owner) return;
  const float dt = engine::Time::deltaTime();
  elapsedTime_ += dt;
  const float angle = dt * (RotateSpeed + elapsedTime_ * Acceleration);
  owner->Rotate(engine::Vector3(0.0f, angle, 0.0f), engine::Space::Self);
}

// ---- KyrelCmtTurnTo ------------------------------------------------------------

void KyrelCmtTurnTo::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtBase::Init(ctrl);
  HasInitialRotation = false;
  elapsedTime_ = 0.0f;
  WatchOwnerRelease();
}

void KyrelCmtTurnTo::Play() {
  Playing = true;
  // Its owner gone back to its pool during this run: nothing to turn.
  if (OwnerReleased()) return;
  // Played again by a looping timeline: the turn runs again from its start.
  elapsedTime_ = 0.0f;
  CalcTurnRotation();
}

void KyrelCmtTurnTo::CalcTurnRotation() {
  engine::Transform& owner = OwnerTransformOf(*this);
  const engine::Vector3 d = TargetTransformOf(*this).position() - owner.position();
  const engine::Quaternion q = engine::FromToRotation(owner.forward(), d);
  InitialRotation = owner.rotation();
  TurnedRotation = InitialRotation * q;
  HasInitialRotation = true;
}

void KyrelCmtTurnTo::ApplyTurnAtTime(float t) {
  const float a = (EndTime - StartTime) - ThirdTime;
  engine::Quaternion r;
  if (t >= a) {
    // With no third phase the turn back is done at once.
    const float f = ThirdTime > 0.0f ? (t - a) / ThirdTime : 1.0f;
    r = camera::Nlerp(TurnedRotation, InitialRotation, f);
  } else if (t >= FirstTime) {
    r = TurnedRotation;
  } else {
    r = camera::Nlerp(InitialRotation, TurnedRotation, t / FirstTime);
  }
  if (engine::Transform* owner = FindOwnerTransform(*this)) owner->SetRotation(r);
}

void KyrelCmtTurnTo::Stop(bool) {
  Playing = false;
  if (!HasInitialRotation) return;
  HasInitialRotation = false;
  if (OwnerReleased()) return;
  if (engine::Transform* owner = FindOwnerTransform(*this)) owner->SetRotation(InitialRotation);
}

void KyrelCmtTurnTo::Update() {
  if (!Playing || Paused || !HasInitialRotation || OwnerReleased()) return;
  ApplyTurnAtTime(elapsedTime_);
  elapsedTime_ += engine::Time::deltaTime();
}

}  // namespace battle
