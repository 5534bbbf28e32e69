#pragma once
// What the collision world (physics.cpp) and the dynamics world
// (rigidbody.cpp) share: the colliders in the world, which body a collider
// belongs to, a collider's shape for Bullet, the trigger reports' list of
// bodies, and the notes of a collider's changes. Not for clients.
#include <cstddef>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include "engine/physics/physics.h"

class btCollisionShape;

namespace engine::detail {

// Every collider in the world (enabled on an active object).
const std::vector<Collider*>& WorldColliders();
// The body a collider belongs to: the nearest enabled Rigidbody on its object or above.
Rigidbody* BodyOf(const Collider& c);
// The colliders of the body on t's object: its own and those of the
// children that have no Rigidbody of their own.
void CollectBodyColliders(const Transform* t, std::vector<Collider*>& out);

// A collider's shape as it is now, for its object's world scale (its kind
// and dimensions): two equal keys stand for equal shapes, so a kept shape
// of an equal key serves as well as a new one.
struct ColliderShapeKey {
  int kind = -1;  // box, sphere, capsule; -1 for none
  Vector3 dims{0.0f};
  bool operator==(const ColliderShapeKey&) const = default;
};
ColliderShapeKey ShapeKeyOf(const Collider& c);
// A new Bullet shape of that key, centred on the collider's centre (axes as
// the collider's object's).
std::unique_ptr<btCollisionShape> MakeColliderShape(const ColliderShapeKey& key);

// The trigger reports test the colliders of this body each frame while it
// is enabled; a body joins once in its life (a destroyed one leaves the list
// at the next trigger pass).
void JoinTriggerReports(Rigidbody& body);

// A collision configuration whose pools of contact manifolds and pair
// algorithms hold `pairs` each. Bullet's default of 4096 each takes about
// 4 MiB a world up front; past the pools Bullet takes room from the heap.
inline btDefaultCollisionConstructionInfo CollisionPools(int pairs) {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = pairs;
  info.m_defaultMaxCollisionAlgorithmPoolSize = pairs;
  return info;
}

// Where a collider of the world stands in the dynamics world, kept with the
// collider (so that no note of it is looked up by its address): linked while
// the dynamics world follows it (from its first body on, until it leaves);
// in the shape of the body that took it at its last build (`owner`), or
// mirrored in the static world (`mirror`, the dynamics world's), or (a
// trigger, or waiting for the next step) neither. `pendingLast` is its
// newest entry on the dynamics world's list of colliders to place, so that
// one that leaves takes its entries off that list. `ownerAt` is its place
// on the owner's list of the colliders it took, so that one that leaves its
// body leaves a hole there (the body builds again) in place of a search.
struct StaticMirror;
struct ColliderLink {
  static constexpr std::size_t kNotPending = ~std::size_t{0};
  Rigidbody* owner = nullptr;
  StaticMirror* mirror = nullptr;  // owned while linked
  std::size_t pendingLast = kNotPending;
  std::size_t ownerAt = 0;
  bool linked = false;
};
ColliderLink& LinkOf(Collider& c);

// The dynamics world's notes of a collider: it joined the world, it changed
// its shape or its trigger flag, or it is leaving the world (and is not
// touched after). Only the body that holds the collider builds its shape
// again, or only the collider's own mirror in the static world changes.
void ColliderJoined(Collider& c);
void ColliderChanged(Collider& c);
void ColliderLeft(Collider& c);

}  // namespace engine::detail
