#pragma once
// Physics of the plane: 2D box colliders and line casts against them, for
// what lives in a flat space such as the UI camera's world (the screen-edge
// stops of the off-screen pointers). A 2D collider lies in the x-y plane of
// the world: its object's world position (with the collider's offset, scaled
// and turned with the object) gives its centre, the object's turn about z
// its angle and the object's lossy scale its size; z is ignored.
//
// Bullet's tree (a btDbvtBroadphase of thin boxes) finds the colliders a
// line may cross; each candidate is then met exactly in its own frame, so a
// hit point lies on the box's edge, not within a tolerance of it. The 2D
// world is separate from the 3D one: 3D queries never see 2D colliders and
// the other way round.
//
// As 2D casts do by default, a line that starts inside a collider hits it
// where it starts (fraction 0, the normal against the line).
#include <cstdint>
#include <memory>

#include "engine/objects/component.h"
#include "engine/math/math.h"

namespace engine {

class Collider2D;
class Transform;

struct RaycastHit2D {
  Vector2 point{0.0f};
  Vector2 normal{0.0f};
  float distance = 0.0f;  // from the start, in world units
  float fraction = 0.0f;  // 0 at the start, 1 at the end
  // Valid while the collider lives (a hit is read in the frame it was made).
  Collider2D* collider = nullptr;
  explicit operator bool() const { return collider != nullptr; }
  Transform* transform() const;
};

class Collider2D : public Behaviour {
 public:
  ~Collider2D() override;

  bool isTrigger = false;
  // Centre in the object's local plane.
  Vector2 offset() const { return offset_; }
  void set_offset(const Vector2& o);

  // Whether a world point (x, y) lies inside or on the collider.
  bool OverlapPoint(const Vector2& world) const;
  // True while it is in the 2D world (enabled on an active object).
  bool inWorld() const { return inWorld_; }

  void OnEnable() override;
  void OnDisable() override;

  struct Body;  // the engine's part (physics2d.cpp)

 protected:
  Collider2D();
  // Marks the collider for a new placement at the next query.
  void SettingsChanged();

 private:
  friend struct Physics2DAccess;
  Vector2 offset_{0.0f};
  bool inWorld_ = false;
  std::unique_ptr<Body> body_;
};

class BoxCollider2D final : public Collider2D {
 public:
  Vector2 size() const { return size_; }
  void set_size(const Vector2& s);

 private:
  Vector2 size_{1.0f};
};

class Physics2D {
 public:
  static constexpr int DefaultRaycastLayers = ~(1 << 2);  // all but "Ignore Raycast"
  static constexpr int AllLayers = -1;

  // Whether casts find trigger colliders (default true).
  static bool queriesHitTriggers;

  // The first collider on the mask's layers that the segment from start to
  // end meets; a hit that tests false when it meets none. Equal fractions
  // go to the collider enabled first. Points that are not numbers meet nothing.
  static RaycastHit2D Linecast(const Vector2& start, const Vector2& end, int layerMask = DefaultRaycastLayers);

  // Colliders in the 2D world.
  static int colliderCount();
  // Settings back to their defaults (the colliders go with their objects).
  static void Reset();
};

// Registers BoxCollider2D with the component registry (templates name it).
void RegisterPhysics2DComponents();

}  // namespace engine
