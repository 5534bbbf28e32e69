#pragma once
// Keeps its object spinning about the world vertical axis at 100 degrees a
// second of scaled game time. It owns the object's world rotation while it
// is enabled: the yaw grows from the angles taken at start (not wrapped)
// and the whole rotation is written every frame.
#include "engine/objects/component.h"
#include "engine/math/math.h"

namespace characters {

class Rotate : public engine::Behaviour {
 public:
  static constexpr float kDegreesPerSecond = 100.0f;

  void Start() override;
  void Update() override;

  const engine::Vector3& currentEuler() const { return currentEuler_; }

 private:
  engine::Vector3 currentEuler_{0.0f};
};

}  // namespace characters
