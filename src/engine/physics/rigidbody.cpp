#include "engine/physics/rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics_parts.h"

namespace engine {

namespace {

btVector3 Bt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 Gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Quaternion Gl(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

constexpr float kMinMass = 1e-7f;
const Vector3 kDefaultGravity{0.0f, -9.81f, 0.0f};

// The newest change of the transform or of any ancestor.
std::uint64_t ChainSerial(const Transform* t) {
  std::uint64_t s = 0;
  for (; t; t = t->parent()) s = std::max(s, t->changeSerial());
  return s;
}

btTransform Placement(const Transform* t) {
  btTransform xf;
  xf.setOrigin(Bt(t->position()));
  xf.setRotation(Bt(t->rotation()));
  return xf;
}

bool FinitePlacement(const btTransform& xf) {
  const btVector3& o = xf.getOrigin();
  const btMatrix3x3& m = xf.getBasis();
  return std::isfinite(o.x() + o.y() + o.z()) && std::isfinite(m[0].length2() + m[1].length2() + m[2].length2());
}

// Compared as Bullet keeps them (its rotation is a matrix): no rotation
// computed from one unless it is written.
bool SamePlacement(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

}  // namespace

// A solid collider without a body, as the dynamic bodies meet it: a static
// collision object, its shape kept while the collider's shape key stays the
// same.
struct detail::StaticMirror {
  Collider* collider = nullptr;
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  detail::ColliderShapeKey key;
  std::uint64_t syncedAt = 0;
  std::size_t index = 0;  // in Dynamics::statics while in the world
  bool inWorld = false;
  // On Dynamics::statics but out of Bullet's world: its placement is no
  // number, and Bullet's tree takes a box of no number in and loses the
  // pairs of the bodies beside it (a body falls through the ground).
  bool parked = false;
};

namespace {

using detail::ColliderLink;
using detail::LinkOf;
using detail::StaticMirror;

// A shape of the bodies' colliders, one for every key in use: bodies of
// like colliders share it, as a plain Bullet world shares one sphere among
// its balls (Bullet reads a shape, never changes it).
struct SharedShape {
  std::unique_ptr<btCollisionShape> shape;
  detail::ColliderShapeKey key;
  int users = 0;
};

struct ShapeKeyHash {
  std::size_t operator()(const detail::ColliderShapeKey& k) const noexcept {
    const std::hash<float> h;  // equal for 0 and -0, as == is
    std::size_t v = static_cast<std::size_t>(k.kind);
    for (int i = 0; i < 3; ++i) v = v * 1000003u ^ h(k.dims[i]);
    return v;
  }
};

// A body's collider shape while its shape is built: where it stands in the body.
struct PlacedPart {
  SharedShape* shape = nullptr;
  btTransform local;
  bool atOrigin = false;
};

struct Dynamics {
  // Bullet's own pools (4096 manifolds and pair algorithms), as a plain
  // Bullet world has them: with fewer, a world of a thousand bodies in
  // flight takes a manifold from the heap for every pair past the pool,
  // at every step, where the plain world takes none.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // Enabled, in the order they were enabled (the order of Bullet's world
  // and of each step's passes); a body that left is a hole until the next
  // step closes the holes, so that leaving costs the same in any world.
  // Each with its Bullet side, which the write-back reads alone.
  struct BodyEntry {
    Rigidbody* rb = nullptr;
    Rigidbody::Sim* sim = nullptr;
  };
  std::vector<BodyEntry> bodies;
  std::size_t bodyHoles = 0;
  // Bodies with children, written back after the others (see Step).
  std::vector<std::pair<int, Rigidbody::Sim*>> carriers;
  // Colliders to place at the next step (joined, changed, or let go by a
  // body), each entry with the index of the same collider's entry before it
  // (ColliderLink::kNotPending for none); one that leaves empties its own.
  // Every collider in the world is linked once a body has been (see
  // ColliderLink): a change of one touches its own body or mirror only.
  struct Pending {
    Collider* collider;
    std::size_t before;
  };
  std::vector<Pending> pending;
  std::vector<StaticMirror*> statics;  // in the world
  // Mirrors of colliders that left, shapes kept: a scene made again (a
  // level played twice) takes them back instead of making new ones.
  std::vector<std::unique_ptr<StaticMirror>> spare;
  static constexpr std::size_t kMaxSpare = 256;
  std::vector<Collider*> scratch;
  std::vector<PlacedPart> placedParts;  // a body's shapes while it builds
  std::unordered_map<detail::ColliderShapeKey, SharedShape, ShapeKeyHash> shapes;
  // Shapes no body uses, kept for the next that needs one (a level played
  // again), up to a bound.
  std::size_t idleShapes = 0;
  static constexpr std::size_t kMaxIdleShapes = 256;
  Vector3 gravity = kDefaultGravity;
  struct Damped {
    float drag = std::numeric_limits<float>::quiet_NaN();  // none: NaN equals nothing
    float dt = 0.0f;
    btScalar damping = 0.0f;
  };
  std::array<Damped, 4> damped;
  std::size_t nextDamped = 0;
  std::uint64_t writtenAt = ~std::uint64_t{0};  // the transforms' epoch after the last step's writes
  bool hooked = false;
  Dynamics() {
    world.setGravity(Bt(gravity));
    bodies.reserve(64);
    carriers.reserve(16);
    scratch.reserve(16);
    placedParts.reserve(16);
    spare.reserve(kMaxSpare);
  }
};

// Never destroyed: bodies may still leave it while the process exits.
Dynamics& D() {
  static Dynamics* d = new Dynamics;
  return *d;
}

// The shared shape of a key, made where none is kept.
SharedShape* AcquireShape(Dynamics& d, const detail::ColliderShapeKey& key) {
  SharedShape& sh = d.shapes[key];
  if (!sh.shape) {
    sh.shape = detail::MakeColliderShape(key);
    sh.key = key;
  } else if (sh.users == 0) {
    --d.idleShapes;
  }
  ++sh.users;
  return &sh;
}

// Called only once Bullet holds the shape no more for this user.
void ReleaseShape(Dynamics& d, SharedShape* sh) {
  if (--sh->users > 0) return;
  if (d.idleShapes < Dynamics::kMaxIdleShapes) {
    ++d.idleShapes;
    return;
  }
  d.shapes.erase(detail::ColliderShapeKey(sh->key));
}

// Once Bullet's world holds nothing, its broadphase and solver start again as
// new ones, so that a scene made after the last one went steps as it would in
// a fresh world: the proxies' numbers and the tree's stages are history that
// steers the order of the pairs, and with it a pile's settling and the
// contacts (and allocations) of each step.
void ForgetHistoryIfEmpty(Dynamics& d) {
  if (d.world.getNumCollisionObjects() != 0) return;
  d.broadphase.resetPool(&d.dispatcher);
  d.solver.reset();
}

// Puts a linked collider on the list to place at the next step.
void AddPending(Dynamics& d, Collider& c) {
  ColliderLink& link = LinkOf(c);
  d.pending.push_back({&c, link.pendingLast});
  link.pendingLast = d.pending.size() - 1;
}

void Link(Dynamics& d, Collider& c) {
  ColliderLink& link = LinkOf(c);
  if (!link.linked) {
    link = ColliderLink{};
    link.linked = true;
  }
  AddPending(d, c);
}

void Step();

// Colliders are followed from the first body on: the ones already in the
// world are placed at the next step.
void EnsureStepHook() {
  Dynamics& d = D();
  if (d.hooked) return;
  d.hooked = true;
  for (Collider* c : detail::WorldColliders()) Link(d, *c);
  Engine::Get().AddFrameHook(FramePhase::FixedUpdate, [] { Step(); });
}

// The bodies' compounds, made for those that need one (and kept while the
// body lives, changed in place), from runs of their own.
struct CompoundBlocks : BlockPoolOf<CompoundBlocks> {};
struct CompoundDeleter {
  void operator()(btCompoundShape* c) const noexcept {
    c->~btCompoundShape();
    CompoundBlocks::Give(c, sizeof(btCompoundShape));
  }
};
using CompoundPtr = std::unique_ptr<btCompoundShape, CompoundDeleter>;
static_assert(alignof(btCompoundShape) <= alignof(std::max_align_t), "the pool's blocks are max_align_t aligned");

}  // namespace

// The body's Bullet side: the rigid body, its colliders' shapes, the
// compound that holds them where the body has several or one away from its
// origin, the colliders it took, and the settings last handed to Bullet.
// A body of one solid collider at its origin hands Bullet that collider's
// shape itself, as a plain sphere or box body would be made, and has no
// compound; one without solid colliders has an empty one. The lists take
// their room from the objects' pool: a body made after another went (a
// level played again) takes the room the last one's lists left.
struct Rigidbody::Sim {
  template <class T>
  using List = std::vector<T, detail::ObjectAllocator<T>>;
  // What every step reads first, next to the start of the rigid body (which
  // Bullet's step has just read): few cache lines a body.
  btTransform placed;  // the placement last read or written
  Transform* transform = nullptr;  // the object's, kept from the first enable on
  std::uint64_t syncedAt = 0;      // transform serial last read or written
  std::size_t index = 0;           // on the dynamics world's list, while on it
  bool inWorld = false;            // enabled, on that list
  bool added = false;              // in Bullet's world
  bool shapeDirty = true;
  bool reporting = false;  // on the trigger reports' list
  bool kinematic = false;
  int constraints = -1;
  float mass = -1.0f;
  float drag = -1.0f, angularDrag = -1.0f, dampedFor = -1.0f;
  btRigidBody body;
  CompoundPtr compound;  // made when first needed
  List<SharedShape*> parts;  // the solid colliders' shapes, shared with like bodies
  // Taken at the last build, triggers included; one that left since is a
  // hole (null) until the next build, which its leaving asks for.
  List<Collider*> colliders;
  Sim() : body(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, nullptr, btVector3(0.1f, 0.1f, 0.1f))) {
    placed.setIdentity();
  }
  btCompoundShape& Compound() {
    if (!compound) compound.reset(new (CompoundBlocks::Take(sizeof(btCompoundShape))) btCompoundShape(false));
    return *compound;
  }
  ~Sim() {
    for (SharedShape* sh : parts) ReleaseShape(D(), sh);
  }
};

struct DynamicsAccess {
  static Rigidbody::Sim& sim(Rigidbody& rb) { return *rb.sim_; }
  static const Rigidbody::Sim& sim(const Rigidbody& rb) { return *rb.sim_; }
};

namespace {

float MassOf(const Rigidbody& rb) { return std::isfinite(rb.mass) ? std::max(rb.mass, kMinMass) : 1.0f; }

// 1 for a free axis, 0 for a frozen one.
btVector3 FreeAxes(const Rigidbody& rb, RigidbodyConstraints x, RigidbodyConstraints y, RigidbodyConstraints z) {
  const int c = static_cast<int>(rb.constraints);
  const auto free = [c](RigidbodyConstraints f) { return (c & static_cast<int>(f)) ? 0.0f : 1.0f; };
  return {free(x), free(y), free(z)};
}
btVector3 FreeMoves(const Rigidbody& rb) {
  return FreeAxes(rb, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                  RigidbodyConstraints::FreezePositionZ);
}
btVector3 FreeTurns(const Rigidbody& rb) {
  return FreeAxes(rb, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                  RigidbodyConstraints::FreezeRotationZ);
}

// The principal moments about the object's origin, from the shape the body
// has now: a single shape's own; in a compound the mass shared evenly by the
// colliders, each with its own shape's moments and its offset's (Bullet's
// compound would take the box around them all instead).
btVector3 InertiaOf(const Rigidbody::Sim& s, float mass) {
  // (A body never built has the empty compound's moments.)
  if (const btCollisionShape* single = s.body.getCollisionShape(); single && single != s.compound.get()) {
    btVector3 inertia(0, 0, 0);
    single->calculateLocalInertia(mass, inertia);
    return inertia;
  }
  const int n = s.compound ? s.compound->getNumChildShapes() : 0;
  if (n == 0) return btVector3(0.1f, 0.1f, 0.1f) * mass;  // a sphere of radius 0.5
  const float share = mass / static_cast<float>(n);
  btVector3 inertia(0, 0, 0);
  for (int i = 0; i < n; ++i) {
    btVector3 own(0, 0, 0);
    s.compound->getChildShape(i)->calculateLocalInertia(share, own);
    const btVector3& r = s.compound->getChildTransform(i).getOrigin();
    const btScalar r2 = r.length2();
    inertia += own + share * btVector3(r2 - r.x() * r.x(), r2 - r.y() * r.y(), r2 - r.z() * r.z());
  }
  return inertia;
}

Rigidbody::Sim& SimOf(Rigidbody& rb) { return DynamicsAccess::sim(rb); }

// Into and out of Bullet's world through its own calls (its removal
// searches its list of bodies that move, as a bare world's does).
void AddBody(Dynamics& d, Rigidbody::Sim& s) { d.world.addRigidBody(&s.body); }
void RemoveBody(Dynamics& d, Rigidbody::Sim& s) { d.world.removeRigidBody(&s.body); }

void DropMirror(Dynamics& d, ColliderLink& link) {
  if (!link.mirror) return;
  std::unique_ptr<StaticMirror> owned(link.mirror);
  link.mirror = nullptr;
  StaticMirror& m = *owned;
  if (m.inWorld) {
    if (!m.parked) d.world.removeCollisionObject(&m.object);
    m.inWorld = false;
    m.parked = false;
    StaticMirror* last = d.statics.back();
    d.statics[m.index] = last;
    last->index = m.index;
    d.statics.pop_back();
    ForgetHistoryIfEmpty(d);
  }
  m.collider = nullptr;
  if (d.spare.size() < Dynamics::kMaxSpare) d.spare.push_back(std::move(owned));
}

// A spare mirror for the collider, one whose shape has the collider's key
// when there is one; its collision object made anew in place, so that it
// starts as a new one would.
std::unique_ptr<StaticMirror> SpareMirror(Dynamics& d, const detail::ColliderShapeKey& key) {
  if (d.spare.empty()) return std::make_unique<StaticMirror>();
  std::size_t pick = d.spare.size() - 1;
  for (std::size_t i = d.spare.size(); i-- > 0;) {
    if (d.spare[i]->shape && d.spare[i]->key == key) {
      pick = i;
      break;
    }
  }
  std::unique_ptr<StaticMirror> m = std::move(d.spare[pick]);
  d.spare[pick] = std::move(d.spare.back());
  d.spare.pop_back();
  m->object.~btCollisionObject();
  new (&m->object) btCollisionObject();
  if (m->shape) m->object.setCollisionShape(m->shape.get());
  m->syncedAt = 0;
  m->index = 0;
  return m;
}

// Places the mirror where its collider stands; false when that is no number.
bool PlaceMirror(StaticMirror& m) {
  const Transform* t = m.collider->transform();
  btTransform xf;
  xf.setOrigin(Bt(t->TransformPoint(m.collider->center())));
  xf.setRotation(Bt(t->rotation()));
  m.object.setWorldTransform(xf);
  m.syncedAt = ChainSerial(t);
  return FinitePlacement(xf);
}

// Brings a mirror of the world to its new placement: out of Bullet's world
// while it stands where no number is, back in when it is a number again.
void MoveMirror(Dynamics& d, StaticMirror& m, bool finite) {
  if (finite && !m.parked) {
    d.world.updateSingleAabb(&m.object);
  } else if (finite) {
    d.world.addCollisionObject(&m.object, btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    m.parked = false;
  } else if (!m.parked) {
    d.world.removeCollisionObject(&m.object);
    m.parked = true;
  }
}

// The collider's mirror in the static world, made or brought to its shape.
// A new shape goes in with a new proxy, so Bullet keeps nothing of the old one.
void Mirror(Dynamics& d, Collider& c, ColliderLink& link) {
  const detail::ColliderShapeKey key = detail::ShapeKeyOf(c);
  if (!link.mirror) {
    link.mirror = SpareMirror(d, key).release();
    link.mirror->collider = &c;
    link.mirror->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  }
  StaticMirror& m = *link.mirror;
  if (!m.shape || key != m.key) {
    if (m.inWorld) {
      DropMirror(d, link);
      Mirror(d, c, link);
      return;
    }
    m.shape = detail::MakeColliderShape(key);
    m.key = key;
    m.object.setCollisionShape(m.shape.get());
  }
  const bool finite = PlaceMirror(m);
  if (m.inWorld) {
    MoveMirror(d, m, finite);
    return;
  }
  if (finite) {
    d.world.addCollisionObject(&m.object, btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }
  m.parked = !finite;
  m.inWorld = true;
  m.index = d.statics.size();
  d.statics.push_back(&m);
}

// The collider leaves the list of the body that took it, a hole where it
// stood; the body builds its shape again at the next step.
void LeaveOwner(Rigidbody::Sim& owner, Collider& c, const ColliderLink& link) {
  owner.shapeDirty = true;
  if (link.ownerAt < owner.colliders.size() && owner.colliders[link.ownerAt] == &c) owner.colliders[link.ownerAt] = nullptr;
}

// Whether a collider stands at its body's origin turned as the body is: no
// centre of its own, and every transform from its object up to the body's
// at its parent's origin, unturned.
bool AtBodyOrigin(const Collider& c, const Transform* body) {
  if (c.center() != Vector3(0.0f)) return false;
  for (const Transform* t = c.transform(); t && t != body; t = t->parent())
    if (t->localPosition() != Vector3(0.0f) || t->localRotation() != kIdentity) return false;
  return true;
}

// The body's shape from its solid colliders, placed in its object's frame,
// changed in place: the body stays in Bullet's world. Each collider's shape
// is the one shared by its key (so one whose key is unchanged stays the
// same shape). The compound is changed in place
// (Bullet's compound algorithms follow its revision); where the body's
// shape becomes another one, its pairs drop their algorithms, so that
// Bullet makes new ones for the new shape at the next step. The body takes
// its colliders (leaving the static world or the body that had them) and
// lets go of those it no longer holds.
void BuildShape(Rigidbody& rb, Rigidbody::Sim& s) {
  Dynamics& d = D();
  if (btCompoundShape* compound = s.compound.get())
    while (compound->getNumChildShapes() > 0) compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
  for (Collider* c : s.colliders)
    if (c)
      if (ColliderLink& link = LinkOf(*c); link.linked && link.owner == &rb) link.owner = nullptr;
  d.scratch.clear();
  d.placedParts.clear();
  const Transform* t = rb.transform();
  detail::CollectBodyColliders(t, d.scratch);
  const Quaternion inv = glm::inverse(t->rotation());
  const Vector3 origin = t->position();
  for (Collider* c : d.scratch) {
    if (!c->inWorld()) continue;
    ColliderLink& link = LinkOf(*c);
    if (!link.linked) continue;
    if (link.owner && link.owner != &rb) {
      Rigidbody::Sim& other = SimOf(*link.owner);
      LeaveOwner(other, *c, link);
    }
    link.owner = &rb;
    DropMirror(d, link);
    if (c->isTrigger()) continue;
    PlacedPart p;
    p.shape = AcquireShape(d, detail::ShapeKeyOf(*c));
    p.atOrigin = AtBodyOrigin(*c, t);
    p.local.setIdentity();
    if (!p.atOrigin) {
      const Transform* ct = c->transform();
      p.local.setOrigin(Bt(inv * (ct->TransformPoint(c->center()) - origin)));
      p.local.setRotation(Bt(inv * ct->rotation()));
    }
    d.placedParts.push_back(p);
  }
  btCollisionShape* shape = nullptr;
  if (d.placedParts.size() == 1 && d.placedParts[0].atOrigin) {
    shape = d.placedParts[0].shape->shape.get();
  } else {
    btCompoundShape& compound = s.Compound();
    for (const PlacedPart& p : d.placedParts) compound.addChildShape(p.local, p.shape->shape.get());
    shape = &compound;
  }
  if (shape != s.body.getCollisionShape()) {
    s.body.setCollisionShape(shape);
    if (btBroadphaseProxy* proxy = s.body.getBroadphaseHandle())
      d.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &d.dispatcher);
  }
  // The shapes of the last build are let go only now, after Bullet let go
  // of them (those still in use were taken again above).
  for (SharedShape* sh : s.parts) ReleaseShape(d, sh);
  s.parts.clear();
  for (const PlacedPart& p : d.placedParts) s.parts.push_back(p.shape);
  d.placedParts.clear();
  for (Collider* c : s.colliders)
    if (c)
      if (const ColliderLink& link = LinkOf(*c); link.linked && !link.owner) AddPending(d, *c);
  s.colliders.clear();
  for (Collider* c : d.scratch) {
    if (ColliderLink& link = LinkOf(*c); link.linked && link.owner == &rb) {
      link.ownerAt = s.colliders.size();
      s.colliders.push_back(c);
    }
  }
  s.mass = -1.0f;  // the inertia follows the new shape
  s.shapeDirty = false;
  if (s.added) {
    s.body.activate(true);
    d.world.updateSingleAabb(&s.body);
  }
}

// Colliders waiting for their place: a body's (which builds again), the
// static world's, or none (a trigger).
void PlacePending(Dynamics& d) {
  for (std::size_t i = 0; i < d.pending.size(); ++i) {
    Collider* c = d.pending[i].collider;
    if (!c) continue;  // it left
    ColliderLink& link = LinkOf(*c);
    link.pendingLast = ColliderLink::kNotPending;
    if (link.owner) continue;
    if (Rigidbody* rb = detail::BodyOf(*c)) {
      SimOf(*rb).shapeDirty = true;
      DropMirror(d, link);
    } else if (c->isTrigger()) {
      DropMirror(d, link);
    } else {
      Mirror(d, *c, link);
    }
  }
  d.pending.clear();
}

void SyncStatics(Dynamics& d) {
  for (StaticMirror* m : d.statics) {
    const Transform* t = m->collider->transform();
    if (ChainSerial(t) <= m->syncedAt) continue;
    MoveMirror(d, *m, PlaceMirror(*m));
  }
}

// Bullet scales a velocity by (1 - damping)^dt each step; the engine's
// drag divides it by (1 + drag * dt). The last drags met are kept with
// their damping: the bodies of a scene mostly share a few drags, and a
// scene's first step would otherwise take two powers a body.
btScalar Damping(Dynamics& d, float drag, float dt) {
  for (const Dynamics::Damped& k : d.damped)
    if (k.drag == drag && k.dt == dt) return k.damping;
  // A drag that is not a number is none: Bullet would damp the body's
  // speed to a non-number and take the body out of its world for good.
  const float k = std::isnan(drag) ? 0.0f : std::max(drag, 0.0f);
  const auto damping = static_cast<btScalar>(1.0 - std::pow(1.0 + static_cast<double>(k) * dt, -1.0 / dt));
  d.damped[d.nextDamped] = {drag, dt, damping};
  d.nextDamped = (d.nextDamped + 1) % d.damped.size();
  return damping;
}

// Hands the body's settings to Bullet and places it where code moved it
// (where any transform changed since the bodies last wrote theirs).
void PreStep(Rigidbody& rb, Rigidbody::Sim& s, float dt, bool moved) {
  Dynamics& d = D();
  btRigidBody& b = s.body;
  const bool kinematic = rb.isKinematic;
  const float mass = MassOf(rb);
  if (!s.added || kinematic != s.kinematic) {
    // A body goes into Bullet's world at its first step, where its object
    // stands then (objects are often made at the origin and moved after:
    // bodies put in all at one place would pair each with every other).
    // Its transform was read when it was enabled, and is read again only
    // if it moved since.
    if (s.added) {
      RemoveBody(d, s);
    } else if (const Transform* t = s.transform; ChainSerial(t) != s.syncedAt) {
      s.placed = Placement(t);
      s.syncedAt = ChainSerial(t);
      b.setCenterOfMassTransform(s.placed);
    }
    if (kinematic) {
      b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      b.setActivationState(DISABLE_DEACTIVATION);
      b.setLinearVelocity(btVector3(0, 0, 0));
      b.setAngularVelocity(btVector3(0, 0, 0));
    } else {
      // A kinematic body's mass of 0 marked it static too: Bullet's world
      // would take it in as a static body, never to move again.
      b.setCollisionFlags(b.getCollisionFlags() &
                          ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
      b.forceActivationState(ACTIVE_TAG);
    }
    s.kinematic = kinematic;
    s.mass = -1.0f;
    AddBody(d, s);
    s.added = true;
  }
  if (mass != s.mass) {
    if (kinematic) b.setMassProps(0.0f, btVector3(0, 0, 0));
    else b.setMassProps(mass, InertiaOf(s, mass));
    b.updateInertiaTensor();
    s.mass = mass;
  }
  // Gravity is a force of mass times g, so it follows the mass set above.
  b.setGravity(rb.useGravity && !kinematic ? Bt(d.gravity) : btVector3(0, 0, 0));
  if (rb.drag != s.drag || rb.angularDrag != s.angularDrag || dt != s.dampedFor) {
    b.setDamping(Damping(d, rb.drag, dt), Damping(d, rb.angularDrag, dt));
    s.drag = rb.drag;
    s.angularDrag = rb.angularDrag;
    s.dampedFor = dt;
  }
  const int c = static_cast<int>(rb.constraints);
  if (c != s.constraints) {
    b.setLinearFactor(FreeMoves(rb));
    b.setAngularFactor(FreeTurns(rb));
    s.constraints = c;
  }
  if (c != 0) {
    // A frozen axis keeps no speed, whoever gave it one.
    b.setLinearVelocity(b.getLinearVelocity() * b.getLinearFactor());
    b.setAngularVelocity(b.getAngularVelocity() * b.getAngularFactor());
  }
  // Bullet takes a body whose box overflows its bounds (a speed or a size
  // past what they hold) out of its world for good, a later speed or shape
  // that fits or not: one that stands where numbers are is handed back at
  // every step, and Bullet takes it out again in the steps it still
  // overflows.
  if (!kinematic && b.getActivationState() == DISABLE_SIMULATION && FinitePlacement(b.getWorldTransform()))
    b.forceActivationState(ACTIVE_TAG);
  if (!moved) return;
  const Transform* t = s.transform;
  const std::uint64_t serial = ChainSerial(t);
  if (serial > s.syncedAt) {
    s.syncedAt = serial;
    s.placed = Placement(t);
    if (kinematic) {
      b.setWorldTransform(s.placed);  // Bullet takes its velocity from the move
    } else {
      b.setCenterOfMassTransform(s.placed);
      // Bullet takes a body whose box is no number (or past its bounds) out
      // of its world for good; put back where numbers are, it moves again.
      if (b.getActivationState() == DISABLE_SIMULATION && FinitePlacement(s.placed)) b.forceActivationState(ACTIVE_TAG);
      b.activate(true);
    }
  }
}

// Whether the step moved a dynamic body from where its transform has it.
bool MovedByStep(const Rigidbody::Sim& s) {
  return !s.kinematic && s.body.isActive() && !SamePlacement(s.body.getWorldTransform(), s.placed);
}

// A step that took a body where no number is, or left it moving by no
// number (a spin or a twist that is a number but past what Bullet's solver
// follows turns its contacts, and then its place, to no number), leaves it
// where it stood before the step, at rest: its transform, which the scripts,
// the cameras and the renderer read, never holds no number from a step.
// (One that code put where no number is stays as the code left it.)
bool LostByStep(const Rigidbody::Sim& s) {
  const btRigidBody& b = s.body;
  return (!FinitePlacement(b.getWorldTransform()) || !Finite(Gl(b.getLinearVelocity())) ||
          !Finite(Gl(b.getAngularVelocity()))) &&
         FinitePlacement(s.placed);
}

void HoldBack(Dynamics& d, Rigidbody::Sim& s) {
  btRigidBody& b = s.body;
  const auto* rb = static_cast<const Rigidbody*>(b.getUserPointer());
  Debug::LogError("Rigidbody of '" + rb->gameObject()->name() +
                  "': the step took it where no number is; it stays where it stood, at rest");
  b.setCenterOfMassTransform(s.placed);
  b.setLinearVelocity(btVector3(0, 0, 0));
  b.setAngularVelocity(btVector3(0, 0, 0));
  b.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  b.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  b.clearForces();
  b.forceActivationState(ACTIVE_TAG);
  d.world.updateSingleAabb(&b);
}

// Writes where the step took a dynamic body back to its transform.
void PostStep(Rigidbody::Sim& s) {
  if (LostByStep(s)) {
    HoldBack(D(), s);
    return;
  }
  const btTransform& xf = s.body.getWorldTransform();
  s.placed = xf;
  Transform* t = s.transform;
  t->SetPositionAndRotation(Gl(xf.getOrigin()), Gl(xf.getRotation()));
  s.syncedAt = ChainSerial(t);
}

// Closes the holes of the bodies' list, its order kept.
void CompactBodies(Dynamics& d) {
  std::size_t n = 0;
  for (const Dynamics::BodyEntry& e : d.bodies) {
    if (!e.rb) continue;
    e.sim->index = n;
    d.bodies[n++] = e;
  }
  d.bodies.resize(n);
  d.bodyHoles = 0;
}

int Depth(const Transform* t) {
  int n = 0;
  for (t = t->parent(); t; t = t->parent()) ++n;
  return n;
}

// The passes over the bodies fetch ahead what the body some places on will
// read, which no pass before has left in the cache: its settings and the
// Sim's line of the settings handed over; after Bullet's step, the Sim's
// two first lines (the placement last written, the transform). Fetching
// the transforms ahead as well made no difference.
constexpr std::size_t kFetchAhead = 16;

void FetchSettings(const Dynamics::BodyEntry& e) {
  if (!e.rb) return;
  __builtin_prefetch(&e.rb->useGravity);
  __builtin_prefetch(&e.rb->constraints);
  __builtin_prefetch(&e.sim->transform, 1);
}

void FetchPlaced(const Dynamics::BodyEntry& e) {
  if (!e.sim) return;
  __builtin_prefetch(&e.sim->placed, 1);
  __builtin_prefetch(&e.sim->transform, 1);
}

void Step() {
  Dynamics& d = D();
  if (d.bodyHoles > 0) CompactBodies(d);
  if (!d.pending.empty()) PlacePending(d);
  if (d.bodies.empty()) return;
  const float dt = Time::fixedDeltaTime();
  // Nothing moved since the last step's bodies wrote their transforms, and
  // those writes moved no other transform (static colliders have no body
  // above them, and no body had children): neither a static collider nor a
  // body is placed anew.
  const bool moved = detail::transformEpoch != d.writtenAt;
  if (moved) SyncStatics(d);
  const std::size_t n = d.bodies.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kFetchAhead < n) FetchSettings(d.bodies[i + kFetchAhead]);
    if (!d.bodies[i].rb) continue;
    Rigidbody& rb = *d.bodies[i].rb;
    Rigidbody::Sim& s = *d.bodies[i].sim;
    if (s.shapeDirty) BuildShape(rb, s);
    PreStep(rb, s, dt, moved);
  }
  d.world.stepSimulation(dt, 0);
  // A body writes its place back before any body above it writes its own,
  // which carries the one below with it (as its object's children go): the
  // bodies whose objects have children write last, the deepest first, so
  // that a body's place is the same whatever order the bodies came in.
  // A write that moves children (a body below among them) leaves the
  // transforms' epoch unkept, so that the next step places them anew.
  d.carriers.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 2 * kFetchAhead < n) FetchPlaced(d.bodies[i + 2 * kFetchAhead]);
    const Dynamics::BodyEntry& e = d.bodies[i];
    if (!e.sim) continue;
    Rigidbody::Sim& s = *e.sim;
    if (!MovedByStep(s)) continue;
    if (s.transform->childCount() > 0) {
      d.carriers.emplace_back(Depth(s.transform), &s);
      continue;
    }
    PostStep(s);
  }
  if (!d.carriers.empty()) {
    std::stable_sort(d.carriers.begin(), d.carriers.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, s] : d.carriers) PostStep(*s);
  }
  d.writtenAt = d.carriers.empty() ? detail::transformEpoch : ~std::uint64_t{0};
}

}  // namespace

namespace detail {

void ColliderJoined(Collider& c) {
  Dynamics& d = D();
  if (!d.hooked) return;
  Link(d, c);
}

void ColliderChanged(Collider& c) {
  Dynamics& d = D();
  ColliderLink& link = LinkOf(c);
  if (!link.linked) return;
  if (link.owner) {
    SimOf(*link.owner).shapeDirty = true;
  } else {
    AddPending(d, c);
  }
}

void ColliderLeft(Collider& c) {
  Dynamics& d = D();
  ColliderLink& link = LinkOf(c);
  if (!link.linked) return;
  if (link.owner) {
    LeaveOwner(SimOf(*link.owner), c, link);
  }
  DropMirror(d, link);
  for (std::size_t i = link.pendingLast; i != ColliderLink::kNotPending; i = d.pending[i].before)
    d.pending[i].collider = nullptr;
  link = ColliderLink{};
}

}  // namespace detail

// ---- the body ---------------------------------------------------------------------

namespace {
// The bodies' Bullet sides in slabs of consecutive slots, each new one in
// the lowest free slot: bodies made one after another lie one after
// another, ascending, in the order of Bullet's world and of the step's
// passes, as a bare world's bodies made in a loop do, whatever order the
// last scene's bodies went in. (From runs of a few blocks handed out last
// given first, a scene made again lay in runs of eight scattered among the
// objects' own runs, as often descending as ascending.) A slab is never
// moved or given back, so no live body moves; a slot given back is taken
// again by the next body made, before any higher one.
class SimSlots {
 public:
  static constexpr std::size_t kSlab = 1024;  // slots; a slab's pages are touched as slots are used
  static constexpr std::size_t kStride = sizeof(Rigidbody::Sim);
  // The slot a later take hands out is fetched for writing now: a scene
  // made again after another went finds its slots out of the cache, and a
  // body's construction writes every line of its slot.
  static constexpr std::size_t kAhead = 2;

  void* Take() {
    std::lock_guard<std::mutex> g(lock_);
    for (std::size_t w = lowest_; w < free_.size(); ++w) {
      if (free_[w] == 0) continue;
      lowest_ = w;
      const auto bit = static_cast<std::size_t>(std::countr_zero(free_[w]));
      free_[w] &= free_[w] - 1;
      const std::size_t slot = w * 64 + bit;
      char* at = slabs_[slot / kSlab] + (slot % kSlab) * kStride;
      if (slot % kSlab + kAhead < kSlab) {
        const char* next = at + kAhead * kStride;
        for (std::size_t line = 0; line < kStride; line += 64) __builtin_prefetch(next + line, 1);
      }
      return at;
    }
    // Every slot taken: a new slab, its first slot the caller's.
    slabs_.reserve(slabs_.size() + 1);
    free_.reserve(free_.size() + kSlab / 64);
    auto* slab = static_cast<char*>(::operator new(kSlab * kStride, std::align_val_t{64}));
    lowest_ = free_.size();
    slabs_.push_back(slab);
    free_.resize(free_.size() + kSlab / 64, ~std::uint64_t{0});
    free_[lowest_] &= ~std::uint64_t{1};
    return slab;
  }

  void Give(void* p) noexcept {
    std::lock_guard<std::mutex> g(lock_);
    const auto* at = static_cast<const char*>(p);
    for (std::size_t i = 0; i < slabs_.size(); ++i) {
      if (at < slabs_[i] || at >= slabs_[i] + kSlab * kStride) continue;
      const std::size_t slot = i * kSlab + static_cast<std::size_t>(at - slabs_[i]) / kStride;
      free_[slot / 64] |= std::uint64_t{1} << (slot % 64);
      lowest_ = std::min(lowest_, slot / 64);
      return;
    }
  }

 private:
  std::mutex lock_;
  std::vector<char*> slabs_;
  std::vector<std::uint64_t> free_;  // a bit a slot, set while the slot is free
  std::size_t lowest_ = 0;           // no free slot in the words below
};
static_assert(SimSlots::kSlab % 64 == 0 && alignof(Rigidbody::Sim) <= 64, "slots are whole words of the bitmap, and aligned");

// Kept for the process's life: a body destroyed by a static destructor still finds them.
SimSlots& Slots() {
  static SimSlots* slots = new SimSlots;
  return *slots;
}
}  // namespace

void Rigidbody::SimDeleter::operator()(Sim* s) const noexcept {
  s->~Sim();
  Slots().Give(s);
}

Rigidbody::Rigidbody() : sim_(new (Slots().Take()) Sim) { sim_->body.setUserPointer(this); }

Rigidbody::~Rigidbody() { Rigidbody::OnDisable(); }

void Rigidbody::OnEnable() {
  if (!sim_->reporting) {
    sim_->reporting = true;
    detail::JoinTriggerReports(*this);
  }
  if (sim_->inWorld) return;
  Dynamics& d = D();
  EnsureStepHook();
  Sim& s = *sim_;
  s.transform = transform();
  BuildShape(*this, s);
  s.inWorld = true;
  s.kinematic = false;
  s.mass = -1.0f;
  s.body.forceActivationState(ACTIVE_TAG);
  s.body.setCollisionFlags(s.body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
  // Until its first step the body stands where its transform does.
  s.placed = Placement(s.transform);
  s.body.setCenterOfMassTransform(s.placed);
  s.syncedAt = ChainSerial(s.transform);
  s.index = d.bodies.size();
  d.bodies.push_back({this, &s});
}

void Rigidbody::OnDisable() {
  if (!sim_->inWorld) return;
  Dynamics& d = D();
  Sim& s = *sim_;
  if (s.added) {
    RemoveBody(d, s);
    ForgetHistoryIfEmpty(d);
  }
  s.added = false;
  s.body.clearForces();
  s.inWorld = false;
  d.bodies[s.index] = {};
  ++d.bodyHoles;
  // Its colliders go back to the static world (or to a body above it).
  for (Collider* c : s.colliders) {
    if (!c) continue;
    if (ColliderLink& link = LinkOf(*c); link.linked && link.owner == this) {
      link.owner = nullptr;
      AddPending(d, *c);
    }
  }
  s.colliders.clear();
  s.shapeDirty = true;
}

Vector3 Rigidbody::velocity() const { return Gl(sim_->body.getLinearVelocity()); }

namespace {
// Bullet takes a body whose motion is not a number out of its world for
// good, whatever is set on it after: such a value never reaches it.
bool Refused(const Rigidbody& rb, const char* what, const Vector3& v) {
  if (Finite(v)) return false;
  Debug::LogError(std::string("Rigidbody.") + what + " of '" + rb.gameObject()->name() + "': the value is not a number");
  return true;
}
}  // namespace

void Rigidbody::set_velocity(const Vector3& v) {
  if (Refused(*this, "velocity", v)) return;
  sim_->body.setLinearVelocity(Bt(v));
  sim_->body.activate(true);
}

Vector3 Rigidbody::angularVelocity() const { return Gl(sim_->body.getAngularVelocity()); }

void Rigidbody::set_angularVelocity(const Vector3& w) {
  if (Refused(*this, "angularVelocity", w)) return;
  sim_->body.setAngularVelocity(Bt(w));
  sim_->body.activate(true);
}

Vector3 Rigidbody::worldCenterOfMass() const { return transform()->position(); }

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (isKinematic || Refused(*this, "AddForce", force)) return;
  btRigidBody& b = sim_->body;
  const float m = MassOf(*this);
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(Bt(force) * FreeMoves(*this)); break;
    case ForceMode::Acceleration: b.applyCentralForce(Bt(force * m) * FreeMoves(*this)); break;
    case ForceMode::Impulse: b.setLinearVelocity(b.getLinearVelocity() + Bt(force / m) * FreeMoves(*this)); break;
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + Bt(force) * FreeMoves(*this)); break;
  }
  b.activate(true);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
  if (isKinematic || Refused(*this, "AddForceAtPosition", force) || Refused(*this, "AddForceAtPosition", position)) return;
  AddForce(force, mode);
  AddTorque(glm::cross(position - worldCenterOfMass(), force), mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (isKinematic || Refused(*this, "AddTorque", torque)) return;
  btRigidBody& b = sim_->body;
  // The world inertia tensor of the body as its mass and shape give it now
  // (Bullet's own is set at the step, once the settings are handed over): a
  // collider changed since the last step gives its new shape first.
  if (sim_->inWorld && sim_->shapeDirty) BuildShape(*this, *sim_);
  const float m = MassOf(*this);
  btMatrix3x3 basis = b.getWorldTransform().getBasis();
  const btVector3 local = InertiaOf(*sim_, m);
  const btMatrix3x3 inertia = basis.scaled(local) * basis.transpose();
  const btMatrix3x3 invInertia = basis.scaled(btVector3(local.x() > 0 ? 1 / local.x() : 0, local.y() > 0 ? 1 / local.y() : 0,
                                                        local.z() > 0 ? 1 / local.z() : 0)) * basis.transpose();
  const btVector3 t = Bt(torque);
  switch (mode) {
    case ForceMode::Force: b.applyTorque(t * FreeTurns(*this)); break;
    case ForceMode::Acceleration: b.applyTorque((inertia * t) * FreeTurns(*this)); break;
    case ForceMode::Impulse: b.setAngularVelocity(b.getAngularVelocity() + (invInertia * t) * FreeTurns(*this)); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + t * FreeTurns(*this)); break;
  }
  b.activate(true);
}

bool Rigidbody::IsSleeping() const { return !sim_->body.isActive(); }

void Rigidbody::WakeUp() { sim_->body.activate(true); }

// ---- settings ---------------------------------------------------------------------

Vector3 Physics::gravity() { return D().gravity; }

void Physics::set_gravity(const Vector3& g) {
  // A gravity that is no number would carry every moving body out of
  // Bullet's world for good, gravity set right again or not.
  if (!Finite(g)) {
    Debug::LogError("Physics.gravity: the value is not a number; the gravity stays as it was");
    return;
  }
  D().gravity = g;
  D().world.setGravity(Bt(g));
}

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::Dynamics", reset_rank::kEngine,
                                                [] { Physics::set_gravity(kDefaultGravity); }};
}  // namespace

}  // namespace engine

