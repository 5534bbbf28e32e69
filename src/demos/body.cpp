/*
 * Start enters the body in one list shared by all bodies, and each FixedUpdate reads that list to
 * add the pulls on its own rigid body. listed_ records membership: a body outside the list neither
 * pulls nor is pulled.
 */
#include "demos/body.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace demos {

namespace {
std::vector<Body*>& List() {
  static std::vector<Body*> bodies;
  return bodies;
}
}  // namespace

const std::vector<Body*>& Body::Bodies() { return List(); }

// The list holds raw pointers, so a body deleted without OnDestroy must still leave it. After
// OnDestroy, listed_ is false and this does nothing.
Body::~Body() {
  if (listed_) std::erase(List(), this);
}

void Body::OnDestroy() {
  if (listed_) std::erase(List(), this);
  listed_ = false;
}

void Body::Start() {
  rb_ = gameObject()->GetComponent<engine::Rigidbody>();
  if (List().size() >= kMaxBodies) {
    engine::Debug::LogWarning("Body: " + std::to_string(kMaxBodies) + " bodies pull already; '" + gameObject()->name() +
                              "' does not join them");
    // Returning here leaves listed_ false, and a place that comes free later is not taken up.
    return;
  }
  List().push_back(this);
  listed_ = true;
}

void Body::FixedUpdate() {
  if (!listed_) return;
  for (Body* other : List()) {
    if (other == this) continue;
    engine::Rigidbody* mine = rb_.get();
    engine::Rigidbody* theirs = other->rb_.get();
    if (!mine || !theirs)
      throw std::runtime_error("null reference: a Body without a Rigidbody ('" +
                               (mine ? other : this)->gameObject()->name() + "')");
    const engine::Vector3 between = other->transform()->position() - transform()->position();
    const float d = glm::length(between);
    if (d <= 0.00001f) continue;  // no direction to pull in
    // Masses 2 and 3 at distance 10 give 6 / 100 * 600 = 36.
    const float s = (mine->mass * theirs->mass) / (d * d) * GravityConstant;
    mine->AddForce(between / d * s, engine::ForceMode::Force);
  }
}

}  // namespace demos
