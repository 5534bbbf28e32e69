/*
 * On the player's entry, tells from the tag of this object's parent which of the two planes to
 * move, and sets that plane's local position from the parent's.
 */
#include "demos/bg_trigger.h"

#include <stdexcept>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"

namespace demos {

void BgTrigger::OnTriggerEnter(engine::Collider* other) {
  if (!other || !other->gameObject()->CompareTag("Player")) return;
  engine::Transform* plane = transform()->parent();
  if (!plane) throw std::runtime_error("null reference: BgTrigger's object has no plane above it");
  // A parent with any tag but "Plane_2" selects "Plane_2".
  const char* target = plane->gameObject()->CompareTag("Plane_2") ? "Plane_1" : "Plane_2";
  movedPlane_ = engine::GameObject::FindWithTag(target);
  if (!movedPlane_) throw std::runtime_error(std::string("null reference: no object is tagged ") + target);
  // Local positions are read and written here, so both planes need the same parent space for the
  // offset to hold.
  const engine::Vector3 p = plane->localPosition();
  movedPlane_->transform()->SetLocalPosition(engine::Vector3(p.x, p.y, p.z + 100.0f));
}

}  // namespace demos
