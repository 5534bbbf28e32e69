#include "demos/start_force.h"

#include <stdexcept>

#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"

namespace demos {

void StartForce::Start() {
  auto* rb = gameObject()->GetComponent<engine::Rigidbody>();
  if (!rb) throw std::runtime_error("null reference: StartForce needs a Rigidbody on '" + gameObject()->name() + "'");
  rb->AddForce(force, engine::ForceMode::Impulse);
}

}  // namespace demos
