#pragma once
// Rigid bodies, simulated by a Bullet dynamics world (btDiscreteDynamicsWorld)
// once per fixed step of the engine's clock (Time::fixedDeltaTime of scaled
// time), after the behaviours' FixedUpdate. A body's shape is the solid
// colliders of its object and of the children that have no body of their
// own; the solid colliders without a body are the static world it meets
// (triggers block nothing). Its centre of mass is its object's origin.
//
// Before each step a body whose transform was moved by code since the last
// step is placed there (its velocity kept); a kinematic body only follows its
// transform and pushes the dynamic ones it meets. After each step every
// dynamic body that moved writes its world position and rotation back, a
// body below another body's object before the one above, which carries it.
// Settings (mass, drag, gravity, constraints, kinematic) are read at every
// step. A body also makes its colliders report the triggers they touch
// (physics.h). Steady-state steps allocate nothing.
#include <memory>

#include "engine/objects/component.h"
#include "engine/math/math.h"

namespace engine {

// Freezes of a Rigidbody's axes (the engine's bit values).
enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126
};

// How AddForce and its kin apply their vector: Force (mass times
// acceleration, spread over the next step), Acceleration (the same without
// the mass), Impulse (a change of momentum at once) and VelocityChange (a
// change of velocity at once, whatever the mass).
enum class ForceMode : int { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

class Rigidbody final : public Behaviour {
 public:
  Rigidbody();
  ~Rigidbody() override;

  bool useGravity = true;
  bool isKinematic = false;
  // Positive; a smaller value counts as 1e-7.
  float mass = 1.0f;
  // Velocity lost per second: each step divides the velocity by (1 + drag * step).
  float drag = 0.0f;
  float angularDrag = 0.05f;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  // World-space velocity (units per second) and angular velocity (radians per second).
  Vector3 velocity() const;
  void set_velocity(const Vector3& v);
  Vector3 angularVelocity() const;
  void set_angularVelocity(const Vector3& w);
  // Where the forces act: the object's origin in world space.
  Vector3 worldCenterOfMass() const;

  // Forces and torques in world space. Force and Acceleration act through
  // the next step; Impulse and VelocityChange change the velocity at once.
  // A frozen axis takes none of it. Kinematic bodies ignore them.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

  // Whether Bullet put the body to rest (any force or velocity wakes it).
  bool IsSleeping() const;
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

  // The engine's part (rigidbody.cpp).
  struct Sim;
  struct SimDeleter {
    void operator()(Sim* s) const noexcept;
  };

 private:
  friend struct DynamicsAccess;
  std::unique_ptr<Sim, SimDeleter> sim_;
};

}  // namespace engine
