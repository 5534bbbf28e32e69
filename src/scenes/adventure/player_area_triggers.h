#pragma once
// The trigger volumes a PlayerMoveController's own character meets, held by
// that controller: entering and leaving a volume go to its area callbacks,
// and for a volume under "EventRootNode" also whether the character stands
// in front of it (within ForwardHalfAngle of the volume's forward axis),
// each change reported once. Colliders of the own or the companion's model
// are no volumes.
#include <vector>

#include "engine/objects/object.h"

namespace engine {
class Collider;
}

namespace scenes {

class PlayerMoveController;

class PlayerAreaTriggers {
 public:
  // Room for the records of two volumes touched at once, made with the
  // player: the first volume reached builds no list then.
  explicit PlayerAreaTriggers(PlayerMoveController& owner) : owner_(owner) { frontReports_.reserve(2); }
  PlayerAreaTriggers(const PlayerAreaTriggers&) = delete;
  PlayerAreaTriggers& operator=(const PlayerAreaTriggers&) = delete;

  // The owner's trigger notifications.
  void OnEnter(engine::Collider* other);
  void OnStay(engine::Collider* other);
  void OnExit(engine::Collider* other);

 private:
  // The trigger filter: whether the collider is part of the own or the
  // companion's model (its parent is that model's object).
  bool IsOwnModelPart(const engine::Collider& c) const;

  PlayerMoveController& owner_;
  // Which answer of the forward test was last reported, per "EventRootNode"
  // volume the trigger body touches: two volumes touched at once each
  // report their own changes. A record goes when its volume is left (or,
  // for a volume destroyed while touched, when the next record comes).
  struct FrontReport {
    engine::Ref<engine::Collider> volume;
    bool m_bInFrontReported = false;
    bool m_bOutOfFrontReported = false;
  };
  FrontReport& FrontReportOf(engine::Collider* volume);
  std::vector<FrontReport> frontReports_;
};

}  // namespace scenes
