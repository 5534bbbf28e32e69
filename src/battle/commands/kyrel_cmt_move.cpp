/*
 * Carries the owner along one eased line: Init takes the end point, Play zeroes the clock, Update
 * places the owner by that clock, and Stop writes the end point itself, so arrival does not depend
 * on the last frame's time. KyrelCmtMove fixes its start in Init, KyrelCmtReturn in Play.
 * HasEndPos gates Update and Stop, and Init sets it last, so a failed Init moves nothing.
 */
#include "battle/commands/kyrel_cmt_move.h"

#include <cmath>
#include <string>

#include "battle/actors/kyrel_battle_formation.h"
#include "battle/commands/command_actors.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace battle {

// ---- the shared line -----------------------------------------------------------

engine::Transform& KyrelCmtOwnerMove::OwnerTransform() const { return OwnerTransformOf(*this); }

void KyrelCmtOwnerMove::Reset() {
  HasEndPos = false;
  elapsedTime_ = 0.0f;
  WatchOwnerRelease();
}

engine::Vector3 KyrelCmtOwnerMove::GetPosAtTime(float t) const {
  const float span = EndTime - StartTime;
  // Tested first, so a zero span never reaches the division. With span 2, t 1 and Acceleration 2,
  // f goes from 0.5 to 0.25, a quarter of the way; an exponent of 0 skips the power, which would
  // give 1 and jump to the end.
  if (t >= span) return EndPos;
  float f = t / span;
  if (Acceleration != 0.0f) f = std::pow(f, Acceleration);
  return engine::Lerp(StartPos, EndPos, f);
}

void KyrelCmtOwnerMove::Play() {
  Playing = true;
  // A looping timeline plays the command again without a new Init: it runs
  // its line again instead of finding its time spent.
  elapsedTime_ = 0.0f;
}

void KyrelCmtOwnerMove::Stop(bool) {
  Playing = false;
  if (!HasEndPos || OwnerReleased()) return;
  if (engine::Transform* owner = FindOwnerTransform(*this)) owner->SetPosition(EndPos);
}

void KyrelCmtOwnerMove::Update() {
  if (!Playing || Paused || !HasEndPos || OwnerReleased()) return;
  engine::Transform* owner = FindOwnerTransform(*this);
  if (!owner) return;
  // The place of the time before this frame: the first playing frame puts
  // the owner on the start point.
  const engine::Vector3 p = GetPosAtTime(elapsedTime_);
  elapsedTime_ += engine::Time::deltaTime();
  owner->SetPosition(p);
}

// ---- KyrelCmtMove --------------------------------------------------------------

void KyrelCmtMove::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtBase::Init(ctrl);
  Reset();
  StartPos = OwnerTransform().position();
  const int type = static_cast<int>(PosType);
  // An unknown type leaves with HasEndPos still false, since EndPos may hold an earlier use's
  // point.
  if (type < 0 || type > static_cast<int>(MovePosType::TARGET_FRONT)) {
    engine::Debug::LogError("[KyrelCmtMove]unknown PosType " + std::to_string(type) + " on " + name() +
                            ": the owner is not moved");
    return;
  }
  GetEndPos();
  HasEndPos = true;
}

engine::Vector3 KyrelCmtMove::GetEndPos() {
  switch (PosType) {
    case MovePosType::SELF: {
      const engine::Transform& owner = OwnerTransform();
      EndPos = owner.position() + owner.rotation() * OffsetPos;
      break;
    }
    case MovePosType::TARGET: {
      const engine::Vector3 target = TargetTransformOf(*this).position();
      // This frame faces from the target to the owner, so a positive z offset falls on the owner's
      // side: owner at z 0, target at z 10 and offset z 2 end at z 8.
      const engine::Quaternion q = engine::LookRotation(OwnerTransform().position() - target, engine::vec::up);
      EndPos = target + q * OffsetPos;
      break;
    }
    case MovePosType::FORMATION: {
      const int ownerForce = Require(OwnerCtrl, "owner").ForceID;
      const engine::Vector3 c = KyrelBattleFormation::GetFormationCenterPos(Require(TargetCtrl, "target").ForceID);
      // The sign follows the owner's side, the centre the target's. Offset (1, 0, 2) from centre
      // (0, 0, 5) ends at (1, 0, 7) for the player's side, (-1, 0, 3) otherwise.
      const float s = ownerForce == KyrelBattleFormation::PlayerForce() ? 1.0f : -1.0f;
      EndPos = {c.x + s * OffsetPos.x, c.y + OffsetPos.y, c.z + s * OffsetPos.z};
      break;
    }
    case MovePosType::TARGET_FRONT: {
      const engine::Transform& target = TargetTransformOf(*this);
      EndPos = target.position() + target.rotation() * OffsetPos;
      break;
    }
    default:
      return engine::vec::zero;
  }
  return EndPos;
}

// ---- KyrelCmtReturn ------------------------------------------------------------

void KyrelCmtReturn::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtBase::Init(ctrl);
  Reset();
  EndPos = OwnerTransform().position();
  HasEndPos = true;
}

void KyrelCmtReturn::Play() {
  KyrelCmtOwnerMove::Play();
  // Taken at the play, as the owner may have been moved since Init.
  StartPos = OwnerTransform().position();
}

}  // namespace battle
