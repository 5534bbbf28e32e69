#pragma once
// Keeps its object spinning about the world vertical axis at 100 degrees a
// second of scaled game time. It owns the object's world rotation while it
// is enabled: the yaw grows from the angles taken at start (not wrapped)
// and the whole rotation is written every frame. The yaw is counted in
// double precision and written within one turn, so that a scene left open
// for days turns each frame by its own share: counted in a float it would
// be rounded to ever coarser steps and, after a few days, stand still.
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
  double yaw_ = 0.0;  // the grown yaw that currentEuler_.y reports
};

}  // namespace characters
