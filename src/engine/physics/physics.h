#pragma once
// Physics of the world on Bullet's collision world (btCollisionWorld over a
// btDbvtBroadphase): box, sphere and capsule colliders on game objects, 32
// named layers with masks, ray casts (the nearest hit; every hit, nearest
// first), line tests and overlaps, and trigger reports.
//
// Trigger reports: once a frame, before the Updates, every collider of an
// object with a Rigidbody (or below it) is tested against the world; a
// touching pair in which at least one collider is a trigger is reported to
// the behaviours of both objects (and of the Rigidbody's object when the
// collider sits below it): OnTriggerEnter in the first frame it touches,
// OnTriggerStay in the frames after, OnTriggerExit in the first frame it
// does not (the side of the older collider first; a collider taken out
// of the world counts as not touching; a
// destroyed one is dropped without a report). Rigid bodies are simulated at
// the fixed step (rigidbody.h); the reports see where the steps left them.
//
// A collider takes part while it is enabled on an active object. It follows
// its transform: every query first brings the colliders whose transform (or
// an ancestor's) changed since the last query to where they stand now, so a
// query sees the world as the code before it left it. Layers and tags are
// read from the collider's object when the query runs.
//
// As the engine's casts do, a ray that starts inside a collider does not hit
// that collider; distances are along the ray's (normalised) direction.
//
// Steady-state queries allocate nothing: the overloads that fill a caller's
// vector keep its capacity, the nearest-hit and line tests use none.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/camera.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/physics/rigidbody.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {

// Layers 0..31 by number; their names are settings. Defaults: 0 "Default",
// 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI", and the client's
// 8 "Character", 9 "EffectSkill", 10 "Bubble3DUI", 11 "ShadowCaster",
// 12 "SceneObstacle", 13 "UI2", 14 "UIRT", 15 "ShadowReceive".
class LayerMask {
 public:
  static constexpr int kLayerCount = 32;

  int value = 0;
  constexpr LayerMask() = default;
  constexpr LayerMask(int mask) : value(mask) {}  // NOLINT: a mask is an int
  constexpr operator int() const { return value; }

  // The layer of that name, or -1 when no layer has it.
  static int NameToLayer(std::string_view name);
  // The name of a layer; "" for an unnamed layer or a number outside 0..31.
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
  static int GetMask(const std::vector<std::string>& names);
  // Names a layer ("" unnames it); numbers outside 0..31 are refused with an error line.
  static void SetLayerName(int layer, std::string name);
  // Back to the default names (tests).
  static void ResetLayerNames();
};

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

class Collider;

struct RaycastHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  float distance = 0.0f;
  // Valid while the collider lives (a hit is read in the frame it was made).
  Collider* collider = nullptr;
  Transform* transform() const;
  GameObject* gameObject() const;
};

class Collider : public Behaviour {
 public:
  ~Collider() override;

  // A trigger is found by queries that collide with triggers (see
  // Physics::queriesHitTriggers); it blocks nothing.
  bool isTrigger() const { return isTrigger_; }
  void set_isTrigger(bool on);
  // Centre in the object's local space.
  Vector3 center() const { return center_; }
  void set_center(const Vector3& c);

  // The collider's world box (zero size while it takes no part).
  Bounds bounds() const;
  // Casts against this collider alone (whatever its layer).
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;
  // Whether a world point lies inside (or on) the collider.
  bool ContainsPoint(const Vector3& world) const;
  // True while it is in the physics world (enabled on an active object).
  bool inWorld() const { return inWorld_; }

  void OnEnable() override;
  void OnDisable() override;

  // The engine's part (physics.cpp).
  struct Body;
  struct BodyDeleter {
    void operator()(Body* b) const noexcept;
  };

 protected:
  // Its kind: 0 box, 1 sphere, 2 capsule (read at every shape build).
  explicit Collider(int kind);
  // Marks the shape for rebuilding at the next query.
  void ShapeChanged();

 private:
  friend struct PhysicsAccess;
  int kind_;
  bool isTrigger_ = false;
  Vector3 center_{0.0f};
  bool inWorld_ = false;
  std::unique_ptr<Body, BodyDeleter> body_;
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(0) {}
  Vector3 size() const { return size_; }
  void set_size(const Vector3& s);

 private:
  Vector3 size_{1.0f};
};

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(1) {}
  float radius() const { return radius_; }
  void set_radius(float r);

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(2) {}
  float radius() const { return radius_; }
  void set_radius(float r);
  // Whole length along the axis, the two caps included.
  float height() const { return height_; }
  void set_height(float h);
  // Axis: 0 x, 1 y, 2 z (local).
  int direction() const { return direction_; }
  void set_direction(int axis);

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// On a camera's object: a pointer that finds no UI element under it hits the
// scene through this camera, and the nearest collider's object (on the
// event mask and the camera's culling mask) receives its pointer events, as
// UI elements do. UI always comes first.
class PhysicsRaycaster : public Behaviour {
 public:
  int eventMask = -1;

  // The camera on the same object (null without one).
  Camera* eventCamera() const;
  // The object whose collider is nearest under the screen point, or null.
  GameObject* Raycast(const Vector2& screen) const;

  // Enabled raycasters, and the same by their cameras' depth, highest first.
  static const std::vector<PhysicsRaycaster*>& all();
  static const std::vector<PhysicsRaycaster*>& ByDrawingOrder();

  void OnEnable() override;
  void OnDisable() override;
  ~PhysicsRaycaster() override;
};

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = -1;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // Whether queries that say UseGlobal find triggers (default true).
  static bool queriesHitTriggers();
  static void set_queriesHitTriggers(bool on);

  // The nearest hit along the ray within maxDistance on the mask's layers.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Every hit along the ray, nearest first (one per collider).
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The same into `out` (emptied first; its capacity is kept); returns the count.
  static int RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Whether something lies on the segment from start to end; the hit is the
  // one nearest to start.
  static bool Linecast(const Vector3& start, const Vector3& end, int layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                       int layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Colliders that touch or overlap the sphere / the box (half extents,
  // turned by orientation), each once, in no particular order.
  static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int layerMask = AllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out,
                           int layerMask = AllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation = kIdentity, int layerMask = AllLayers,
                                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation,
                        std::vector<Collider*>& out, int layerMask = AllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool CheckSphere(const Vector3& center, float radius, int layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool CheckBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation = kIdentity,
                       int layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Brings the colliders to their transforms now (every query does it first).
  static void SyncTransforms();
  // The acceleration of every body that uses gravity (default (0, -9.81, 0)).
  static Vector3 gravity();
  static void set_gravity(const Vector3& g);
  // Colliders in the world.
  static int colliderCount();
  // Settings back to their defaults (the world empties as its colliders go).
  static void Reset();
};

// Registers the collider types with the component registry (templates name them).
void RegisterPhysicsComponents();

}  // namespace engine
