#include "core/timers/linear_move_timer.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/transform.h"

namespace core {

namespace {
bool IsZero(const engine::Vector3& v) { return glm::dot(v, v) < 1e-10f; }
}  // namespace

LinearMoveTimer::LinearMoveTimer(float triggerTime, float holdTime, float moveTime, engine::GameObject* mover,
                                 engine::GameObject* target, const engine::Vector3& offset, float acceleration,
                                 bool lookAtTarget, bool followTarget, bool localOffset)
    : Timer(triggerTime, holdTime) {
  moveTime_ = moveTime;
  mover_ = engine::Ref<engine::GameObject>(mover);
  target_ = engine::Ref<engine::GameObject>(target);
  offset_ = offset;
  if (localOffset && target_ && !IsZero(offset_)) {
    // The local-to-world transform applies the target's scale again, so the
    // offset is kept in world units along the target's axes.
    const engine::Vector3 s = target_->transform()->lossyScale();
    offset_ = engine::Vector3(offset_.x / s.x, offset_.y / s.y, offset_.z / s.z);
  }
  acceleration_ = acceleration;
  lookAtTarget_ = lookAtTarget;
  followTarget_ = followTarget;
  localOffset_ = localOffset;
}

void LinearMoveTimer::UpdateTargetPosition() {
  if (target_) {
    engine::Transform* t = target_->transform();
    targetPosition_ = localOffset_ ? t->TransformPoint(offset_) : t->position() + offset_;
  } else {
    targetPosition_ = offset_;
  }
}

void LinearMoveTimer::OnInit() {
  if (!followTarget_) UpdateTargetPosition();
}

void LinearMoveTimer::OnUpdate(float dt) {
  if (followTarget_) UpdateTargetPosition();
  engine::Transform* m = mover_ ? mover_->transform() : nullptr;
  if (m) {
    if (lookAtTarget_) m->LookAt(targetPosition_, engine::vec::up);
    const float T = moveTime_;
    const float t = moveElapsed_;
    if (t >= T) {
      m->SetPosition(targetPosition_);
    } else if (t > 0.0001f && T - t + dt > 0.0001f) {
      float c = t;
      float p = t - dt;
      if (acceleration_ != 0.0f) {
        c = T * std::pow(t / T, acceleration_);
        const float r = (t - dt) / T;
        p = r > 0.0001f ? T * std::pow(r, acceleration_) : r;
      }
      // A curve of no sound exponent (an endless one, or one so steep that
      // its points are past a float) gives a step of no number, the endless
      // less the endless: such a step moves nothing, as one that would go
      // back does, rather than put the object at no place at all.
      const float q = (c - p) / (T - t + dt);
      const float f = q > 0.0f ? std::min(q, 1.0f) : 0.0f;
      const engine::Vector3 cur = m->position();
      m->SetPosition(cur + (targetPosition_ - cur) * f);
    }
  }
  moveElapsed_ += dt;
}

}  // namespace core
