#include "scenes/adventure/player_area_triggers.h"

#include <algorithm>
#include <cmath>

#include "characters/doll_control.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "scenes/adventure/player_move_controller.h"

namespace scenes {

using characters::DollControl;
using engine::Vector3;

namespace {
bool UnderEventRoot(const engine::Collider& c) {
  const engine::Transform* parent = c.transform()->parent();
  return parent && parent->gameObject()->name() == "EventRootNode";
}
}  // namespace

bool PlayerAreaTriggers::IsOwnModelPart(const engine::Collider& c) const {
  const engine::Transform* parent = c.transform()->parent();
  if (!parent) return false;
  const engine::GameObject* q = parent->gameObject();
  if (const DollControl* doll = owner_.m_PlayerDoll.get(); doll && doll->ModelObj() && q == doll->ModelObj())
    return true;
  if (const PlayerMoveController* pet = owner_.m_PetMoveCtrl.get()) {
    const DollControl* petDoll = pet->m_PlayerDoll.get();
    if (petDoll && petDoll->ModelObj() && q == petDoll->ModelObj()) return true;
  }
  return false;
}

void PlayerAreaTriggers::OnEnter(engine::Collider* other) {
  if (!other || IsOwnModelPart(*other)) return;
  if (owner_.IsOwePlayer() && owner_.EnterAreaFunc) owner_.EnterAreaFunc(other);
}

void PlayerAreaTriggers::OnExit(engine::Collider* other) {
  if (!owner_.IsOwePlayer() || !other || IsOwnModelPart(*other)) return;
  // Leaving any such volume clears the flags that all of them share: the
  // next stay notification reports again.
  if (UnderEventRoot(*other)) {
    owner_.m_bInFrontReported = false;
    owner_.m_bOutOfFrontReported = false;
  }
  if (owner_.ExitAreaFunc) owner_.ExitAreaFunc(other);
}

void PlayerAreaTriggers::OnStay(engine::Collider* other) {
  if (!owner_.IsOwePlayer() || !other || IsOwnModelPart(*other)) return;
  if (!UnderEventRoot(*other)) return;
  const Vector3 v = owner_.transform()->position() - other->transform()->position();
  const Vector3 f = other->transform()->forward();
  const float lv = glm::length(v), lf = glm::length(f);
  double angle = 0.0;
  if (lv > 1e-15f && lf > 1e-15f)
    angle = glm::degrees(std::acos(std::clamp(static_cast<double>(glm::dot(v, f)) / (static_cast<double>(lv) * lf),
                                              -1.0, 1.0)));
  // The cone's edge counts as in front, also when rounding puts a point on
  // it a hair outside.
  constexpr double kEdge = 1e-4;
  const PlayerMoveController::StayFunc& report = owner_.StayAreaFunc;
  bool& inFront = owner_.m_bInFrontReported;
  bool& outOfFront = owner_.m_bOutOfFrontReported;
  if (angle <= static_cast<double>(owner_.ForwardHalfAngle()) + kEdge) {
    outOfFront = false;
    if (!inFront && report) {
      inFront = true;
      report(other, true);
    }
  } else {
    inFront = false;
    if (!outOfFront && report) {
      outOfFront = true;
      report(other, false);
    }
  }
}

}  // namespace scenes
