#pragma once
// Gives the rigid body of its object one push when it starts: `force` as an
// impulse (the body's velocity changes at once by force / mass).
#include "engine/math/math.h"
#include "engine/objects/component.h"

namespace demos {

class StartForce : public engine::Behaviour {
 public:
  engine::Vector3 force{0.0f};
  void Start() override;
};

}  // namespace demos
