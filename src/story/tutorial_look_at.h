#pragma once
// Keeps its object turned towards a target about the vertical axis only,
// while a tutorial step runs (a guide figure or a pointer facing where the
// player is to go). Main thread only.
#include <string>

#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace story {

class TutorialLookAt final : public engine::Behaviour {
 public:
  // Faces the active object of that name from now on (nothing when there is none).
  void LookAt(const std::string& objectName);
  // Stops facing; the object keeps its heading.
  void StopLookAt();
  // Local placement back to neutral (position 0, no rotation, scale 1).
  void ResetTransform();

  bool IsLooking() const { return _isLooking; }

  engine::Ref<engine::Transform> Target;

  void Update() override;

 private:
  bool _isLooking = false;
};

}  // namespace story
