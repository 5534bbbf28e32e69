/*
 * Filters the owner's trigger notifications and hands what remains to its callbacks. Enter and
 * exit pass on directly, while repeated stay calls are reduced to changes by comparing an angle
 * with the last answer recorded for that volume. Stay creates the record and exit drops it, so a
 * volume entered again reports afresh.
 */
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
  // Only the direct parent is compared, so a collider nested deeper in the model is not filtered
  // here.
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
  // The record goes before the callback runs, and goes even when no ExitAreaFunc is set.
  if (UnderEventRoot(*other))
    std::erase_if(frontReports_, [other](const FrontReport& r) { return r.volume.get() == other; });
  if (owner_.ExitAreaFunc) owner_.ExitAreaFunc(other);
}

void PlayerAreaTriggers::OnStay(engine::Collider* other) {
  if (!owner_.IsOwePlayer() || !other || IsOwnModelPart(*other)) return;
  if (!UnderEventRoot(*other)) return;
  // From volume to character, height included: v = (1, 0, 1) with f = (0, 0, 1) gives 45 degrees,
  // in front for a half angle of 60 but not for 30.
  const Vector3 v = owner_.transform()->position() - other->transform()->position();
  const Vector3 f = other->transform()->forward();
  const float lv = glm::length(v), lf = glm::length(f);
  double angle = 0.0;
  // Without a usable direction the angle stays 0, which counts as in front for a half angle of 0
  // or more.
  if (lv > 1e-15f && lf > 1e-15f)
    angle = glm::degrees(std::acos(std::clamp(static_cast<double>(glm::dot(v, f)) / (static_cast<double>(lv) * lf),
                                              -1.0, 1.0)));
  // The cone's edge counts as in front, also when rounding puts a point on
  // it a hair outside.
  constexpr double kEdge = 1e-4;
  const PlayerMoveController::StayFunc& report = owner_.StayAreaFunc;
  FrontReport& r = FrontReportOf(other);
  if (angle <= static_cast<double>(owner_.ForwardHalfAngle()) + kEdge) {
    r.m_bOutOfFrontReported = false;
    // Without a callback the flag stays clear, so the answer is still reported once one is set.
    if (!r.m_bInFrontReported && report) {
      r.m_bInFrontReported = true;
      report(other, true);
    }
  } else {
    r.m_bInFrontReported = false;
    if (!r.m_bOutOfFrontReported && report) {
      r.m_bOutOfFrontReported = true;
      report(other, false);
    }
  }
}

PlayerAreaTriggers::FrontReport& PlayerAreaTriggers::FrontReportOf(engine::Collider* volume) {
  for (FrontReport& r : frontReports_)
    if (r.volume.get() == volume) return r;
  // The returned reference holds only until the list next changes, as this erase and the push may
  // move records.
  std::erase_if(frontReports_, [](const FrontReport& r) { return !r.volume; });
  frontReports_.push_back(FrontReport{engine::Ref<engine::Collider>(volume)});
  return frontReports_.back();
}

}  // namespace scenes
