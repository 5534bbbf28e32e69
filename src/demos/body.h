#pragma once
// Mutual gravity: every started Body pulls, in each fixed step, towards
// every other with a force of mA mB / d^2 x 600 along the line between them,
// added to its own rigid body as a continuous force (so each pair is pulled
// twice a step, once from each side, and a body's speed changes by
// 600 mB / d^2 per second whatever the step's length). Bodies less than
// 0.00001 apart do not pull each other. A destroyed body leaves the list;
// at most kMaxBodies take part.
#include <vector>

#include "engine/objects/component.h"
#include "engine/physics/physics.h"

namespace demos {

class Body : public engine::Behaviour {
 public:
  static constexpr float GravityConstant = 600.0f;
  static constexpr std::size_t kMaxBodies = 512;

  ~Body() override;
  engine::Rigidbody* rb() const { return rb_.get(); }
  // Every body that started and still exists, in the order they started.
  static const std::vector<Body*>& Bodies();

  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Rigidbody> rb_;
  bool listed_ = false;
};

}  // namespace demos
