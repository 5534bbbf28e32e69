#pragma once
// The trigger volumes a PlayerMoveController's own character meets, held by
// that controller: entering and leaving a volume go to its area callbacks,
// and for a volume under "EventRootNode" also whether the character stands
// in front of it (within ForwardHalfAngle of the volume's forward axis),
// each change reported once (the answer last reported is one for all such
// volumes). Colliders of the own or the companion's model are no volumes.

namespace engine {
class Collider;
}

namespace scenes {

class PlayerMoveController;

class PlayerAreaTriggers {
 public:
  explicit PlayerAreaTriggers(PlayerMoveController& owner) : owner_(owner) {}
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
};

}  // namespace scenes
