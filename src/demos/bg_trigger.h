#pragma once
// Keeps two background planes leapfrogging ahead of the player: when the
// "Player" enters the trigger of one plane (this object, a child of the
// plane), the other plane ("Plane_1" or "Plane_2", by tag) is placed 100
// units further along local z than the entered one, aligned with it.
#include "engine/objects/component.h"

namespace demos {

class BgTrigger : public engine::Behaviour {
 public:
  // The plane moved on the last entry of the player.
  engine::GameObject* movedPlane() const { return movedPlane_.get(); }
  void OnTriggerEnter(engine::Collider* other) override;

 private:
  engine::Ref<engine::GameObject> movedPlane_;
};

}  // namespace demos
