#pragma once
// Timeline commands that carry the owner actor in world space over the
// command's span, along a straight line eased by a power curve:
//  - KyrelCmtMove: from where the owner stood when the timeline was
//    initialised to a point relative to the owner, the target, the target's
//    formation centre or the target's own frame;
//  - KyrelCmtReturn: from wherever the owner is when the command starts back
//    to where it stood when the timeline was initialised.
// Both put the owner on the end point when they stop, also when the span was
// too short to play; neither moves anything when its end point could not be
// taken at initialisation (no owner, no target), so a broken command never
// drops an actor on the world origin or on a place left by an earlier use.
#include <cstdint>

#include "battle/timeline/kyrel_cmt_base.h"
#include "engine/math/math.h"

namespace engine {
class Transform;
}

namespace battle {

// What the two move commands share: the eased line, the per-frame step and
// the snap to the end point at the stop.
class KyrelCmtOwnerMove : public KyrelCmtBase {
 public:
  // Exponent of the easing curve; 0 is linear.
  float Acceleration = 0.0f;

  void Play() override;
  void Stop(bool immediate) override;
  void Update() override;

  const engine::Vector3& StartPosition() const { return StartPos; }
  const engine::Vector3& EndPosition() const { return EndPos; }
  float ElapsedTime() const { return elapsedTime_; }

 protected:
  // The owner's position at a playing time (seconds since the play).
  engine::Vector3 GetPosAtTime(float t) const;
  // The transform of the controller's owner actor; throws when there is none.
  engine::Transform& OwnerTransform() const;
  // Forgets the previous use: nothing is moved until Init has taken the end
  // point. It also listens for the owner's next release: an owner that goes
  // back to its pool (fallen) is moved no more by this run, since the pool
  // may hand its object out again as another actor.
  void Reset();

  engine::Vector3 StartPos{0.0f};
  engine::Vector3 EndPos{0.0f};
  // Set once Init has taken the end point of this timeline.
  bool HasEndPos = false;

 private:
  float elapsedTime_ = 0.0f;
};

class KyrelCmtMove : public KyrelCmtOwnerMove {
 public:
  enum class MovePosType : std::int32_t { SELF = 0, TARGET = 1, FORMATION = 2, TARGET_FRONT = 3 };

  MovePosType PosType = MovePosType::TARGET;
  // Offset from the anchor, in the anchor's frame.
  engine::Vector3 OffsetPos{0.0f};

  void Init(KyrelCmtTimeLineCtrl* ctrl) override;
  // Computes the end point for PosType into EndPos and returns it; zero (and
  // EndPos left alone) for a type it does not know.
  engine::Vector3 GetEndPos();
};

class KyrelCmtReturn : public KyrelCmtOwnerMove {
 public:
  void Init(KyrelCmtTimeLineCtrl* ctrl) override;
  void Play() override;
};

}  // namespace battle
