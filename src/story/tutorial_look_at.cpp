#include "story/tutorial_look_at.h"

#include <cmath>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace story {

void TutorialLookAt::LookAt(const std::string& objectName) {
  if (objectName.empty()) return;
  engine::GameObject* found = engine::GameObject::Find(objectName);
  if (!found) return;
  _isLooking = true;
  Target = engine::Ref<engine::Transform>(found->transform());
}

void TutorialLookAt::StopLookAt() {
  _isLooking = false;
  Target = {};
}

void TutorialLookAt::ResetTransform() {
  engine::Transform* t = transform();
  t->SetLocalPosition(engine::Vector3(0.0f));
  t->SetLocalRotation(engine::kIdentity);
  t->SetLocalScale(engine::Vector3(1.0f));
}

void TutorialLookAt::Update() {
  if (!_isLooking) return;
  engine::Transform* t = transform();
  // A target where no number is, like one that went, is not faced: a
  // direction that is no number would turn the whole placement into none.
  // Nor is one straight above or below, or on the object's own spot: it
  // shows no way to turn about the vertical, and the turn towards it would
  // swing the heading round to the world's +z.
  if (Target) {
    const engine::Vector3 at = Target->position();
    const engine::Vector3 dir = at - t->position();
    const bool finite = std::isfinite(dir.x) && std::isfinite(dir.y) && std::isfinite(dir.z);
    if (finite && std::hypot(dir.x, dir.z) > 1e-6f * std::hypot(dir.x, dir.y, dir.z)) t->LookAt(at, engine::vec::up);
  }
  // Only the turn about the vertical axis stays: the object never tilts.
  t->SetLocalEulerAngles({0.0f, t->localEulerAngles().y, 0.0f});
}

}  // namespace story
