#include "engine/physics/physics.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/block_pool.h"
#include "engine/objects/component_fields.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/kind_cache.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics_parts.h"

namespace engine {

// ---- layers -----------------------------------------------------------------------

namespace {

using LayerNames = std::array<std::string, LayerMask::kLayerCount>;

LayerNames DefaultLayerNames() {
  LayerNames n;
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  n[8] = "Character";
  n[9] = "EffectSkill";
  n[10] = "Bubble3DUI";
  n[11] = "ShadowCaster";
  n[12] = "SceneObstacle";
  n[13] = "UI2";
  n[14] = "UIRT";
  n[15] = "ShadowReceive";
  return n;
}

LayerNames& Names() {
  static LayerNames names = DefaultLayerNames();
  return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  const auto& n = Names();
  for (int i = 0; i < kLayerCount; ++i)
    if (n[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  return Names()[static_cast<std::size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  for (std::string_view n : names)
    if (const int l = NameToLayer(n); l >= 0) mask |= 1u << l;
  return static_cast<int>(mask);
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  unsigned mask = 0;
  for (const std::string& n : names)
    if (const int l = NameToLayer(n); l >= 0) mask |= 1u << l;
  return static_cast<int>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= kLayerCount) {
    Debug::LogError("LayerMask.SetLayerName: no layer " + std::to_string(layer) + " (layers are 0 to 31)");
    return;
  }
  Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

void LayerMask::ResetLayerNames() { Names() = DefaultLayerNames(); }

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

// ---- the world ----------------------------------------------------------------------

namespace {

btVector3 Bt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 Gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

// Every query casts at most this far: a ray without limit is clipped to the
// world's box first (kept exact), and this bounds what is left.
constexpr float kMaxRayLength = 1.0e6f;
// Slack around the world's box, so a clipped ray starts outside every collider.
constexpr float kWorldBoxMargin = 1.0f;
constexpr float kMinExtent = 1.0e-6f;

struct Settings {
  bool queriesHitTriggers = true;
};
Settings& Config() {
  static Settings s;
  return s;
}

}  // namespace

// The collider's Bullet object, its shape and the placement it was last
// synced to, and its note in the dynamics world. A collider that joins the
// world makes its shape only when its leaf enters Bullet's tree (at the next
// query): a scene made and stepped before anything queries makes none.
struct Collider::Body {
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  Vector3 dims{-1.0f};  // what the shape was (or is to be) built for (kind-specific)
  bool shapeOwed = false;  // dims are the shape's, which is not made yet
  std::uint64_t syncedAt = 0;
  bool shapeDirty = true;
  // Placement in world space, for the point tests.
  Vector3 position{0.0f};
  Quaternion rotation = kIdentity;
  std::uint64_t queryMark = 0;
  std::size_t index = 0;  // in the world's list of colliders while in the world
  bool joining = false;   // waiting to enter Bullet's tree
  detail::ColliderLink link;
};

struct PhysicsAccess {
  static Collider::Body& body(Collider& c) { return *c.body_; }
  static const Collider::Body& body(const Collider& c) { return *c.body_; }
  static int kind(const Collider& c) { return c.kind_; }
};

namespace {

// The collision world of the queries, which puts a new collider into its
// tree once, with the box it would have after Bullet's own insertion and
// first update of it (`addCollisionObject`, then `updateSingleAabb`, which
// widens the box by the contact threshold, so that Bullet takes the new
// leaf out of the tree and puts it back, widened again by the tree's
// margin): the same leaf, found by the same path from the root, and the
// same proxy box, so that queries meet the tree they met before.
class QueryWorld final : public btCollisionWorld {
 public:
  using btCollisionWorld::btCollisionWorld;

  void AddPlaced(btCollisionObject& o) {
    o.setWorldArrayIndex(m_collisionObjects.size());
    m_collisionObjects.push_back(&o);
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    const btVector3 boxLo = lo - threshold, boxHi = hi + threshold;
    btDbvtVolume leaf = btDbvtVolume::FromMM(boxLo, boxHi);
    // The update widens a leaf only where the new box is not inside it.
    if (!btDbvtVolume::FromMM(lo, hi).Contain(leaf)) leaf.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
    btBroadphaseProxy* proxy =
        m_broadphasePairCache->createProxy(leaf.Mins(), leaf.Maxs(), o.getCollisionShape()->getShapeType(), &o,
                                           btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter, m_dispatcher1);
    proxy->m_aabbMin = boxLo;
    proxy->m_aabbMax = boxHi;
    o.setBroadphaseHandle(proxy);
  }
};

struct World {
  // Queries keep no pairs: an algorithm lives for one contact test.
  btDefaultCollisionConfiguration config{detail::CollisionPools(64)};
  btCollisionDispatcher dispatcher{&config};
  // Only queries run: no pairs are ever needed, so none are kept.
  btNullPairCache pairs;
  btDbvtBroadphase broadphase{&pairs};
  QueryWorld world{&dispatcher, &broadphase, &config};
  // In the order they joined (the order in which they are synced, which
  // shapes Bullet's tree); a collider that left is a hole until the list
  // is next walked whole, so that leaving costs the same in any world.
  std::vector<Collider*> colliders;
  std::size_t holes = 0;
  // New colliders, in the order they joined, whose leaves enter Bullet's
  // tree at the next query (see Collider::OnEnable).
  std::vector<Collider*> joining;
  int triggers = 0;  // of the colliders
  std::uint64_t syncedEpoch = ~std::uint64_t{0};
  bool dirty = true;
  std::uint64_t queryMark = 0;
  // Shapes and the object of the overlap probes, reused by every query.
  btSphereShape probeSphere{1.0f};
  btBoxShape probeBox{btVector3(1.0f, 1.0f, 1.0f)};
  btCollisionObject probe;
  World() {
    broadphase.m_deferedcollide = true;  // no pair search when proxies move
    probeBox.setMargin(0.0f);
  }
};

// Never destroyed: colliders may still leave it while the process exits.
World& W() {
  static World* w = new World;
  return *w;
}

// The newest change of the transform or of any ancestor.
std::uint64_t ChainSerial(const Transform* t) {
  std::uint64_t s = 0;
  for (; t; t = t->parent()) s = std::max(s, t->changeSerial());
  return s;
}

float MaxAbs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }
// A size that is not a number (or not finite) counts as none, so Bullet's
// tree never holds a box it cannot order.
float Extent(float v) { return std::isfinite(v) ? std::max(v, kMinExtent) : kMinExtent; }

// Shape dimensions from the collider's settings and the object's scale:
// box half extents; sphere radius in x; capsule radius in x and half the
// cylinder's length in y (axis kept by the shape's kind).
Vector3 Dimensions(const Collider& c, const Vector3& scale) {
  const Vector3 s = glm::abs(scale);
  const int kind = PhysicsAccess::kind(c);
  if (kind == 0) {
    const Vector3 h = glm::abs(static_cast<const BoxCollider&>(c).size()) * s * 0.5f;
    return {Extent(h.x), Extent(h.y), Extent(h.z)};
  }
  if (kind == 1)
    return Vector3(Extent(std::abs(static_cast<const SphereCollider&>(c).radius()) * std::max({s.x, s.y, s.z})),
                   0.0f, 0.0f);
  const auto& cap = static_cast<const CapsuleCollider&>(c);
  const int d = std::clamp(cap.direction(), 0, 2);
  const float along = s[d];
  const float across = MaxAbs(s[(d + 1) % 3], s[(d + 2) % 3]);
  const float r = Extent(std::abs(cap.radius()) * across);
  const float half = std::abs(cap.height()) * along * 0.5f - r;
  return Vector3(r, std::isfinite(half) ? std::max(half, 0.0f) : 0.0f, static_cast<float>(d));
}

// 0 box, 1 sphere, 2 capsule.
int KindOf(const Collider& c) { return PhysicsAccess::kind(c); }

std::unique_ptr<btCollisionShape> MakeShape(int kind, const Vector3& dims) {
  if (kind == 0) {
    auto box = std::make_unique<btBoxShape>(Bt(dims));
    box->setMargin(0.0f);  // exact corners
    return box;
  }
  if (kind == 1) return std::make_unique<btSphereShape>(dims.x);
  switch (static_cast<int>(dims.z)) {
    case 0: return std::make_unique<btCapsuleShapeX>(dims.x, dims.y * 2.0f);
    case 2: return std::make_unique<btCapsuleShapeZ>(dims.x, dims.y * 2.0f);
    default: return std::make_unique<btCapsuleShape>(dims.x, dims.y * 2.0f);
  }
}

// Makes the shape a collider owes (the one its dims were taken for).
void EnsureShape(const Collider& c) {
  Collider::Body& b = const_cast<Collider::Body&>(PhysicsAccess::body(c));
  if (!b.shapeOwed) return;
  b.shapeOwed = false;
  b.shape = MakeShape(KindOf(c), b.dims);
  b.object.setCollisionShape(b.shape.get());
}

// Brings one collider to its transform (and its shape to its settings);
// a collider new to Bullet's tree waits for the next query to enter it
// (and to make its shape) when `later`.
void SyncOne(World& w, Collider& c, bool later = false) {
  Collider::Body& b = PhysicsAccess::body(c);
  const Transform* t = c.transform();
  const std::uint64_t serial = ChainSerial(t);
  if (!b.shapeDirty && serial <= b.syncedAt) return;
  const Vector3 scale = t->lossyScale();
  const Vector3 dims = Dimensions(c, scale);
  bool reshaped = false;
  if ((!b.shape && !b.shapeOwed) || dims != b.dims) {
    b.shape.reset();
    b.object.setCollisionShape(nullptr);
    b.dims = dims;
    b.shapeOwed = true;
    reshaped = true;
  }
  if (!later) EnsureShape(c);
  b.shapeDirty = false;
  b.syncedAt = serial;
  b.rotation = t->rotation();
  b.position = t->TransformPoint(c.center());
  btTransform xf;
  xf.setOrigin(Bt(b.position));
  xf.setRotation(Bt(b.rotation));
  b.object.setWorldTransform(xf);
  if (!c.inWorld()) return;
  // A placement that is not a number keeps the collider out of Bullet's
  // tree (which cannot order such a box) until it is a number again.
  const bool finite = Finite(b.position) && std::isfinite(glm::dot(b.rotation, b.rotation));
  const bool placed = b.object.getBroadphaseHandle() != nullptr;
  if (placed && (!finite || reshaped)) w.world.removeCollisionObject(&b.object);  // a new shape needs a new proxy
  if (!finite) return;
  if (!placed && later) {
    b.joining = true;
    w.joining.push_back(&c);
  } else if (!placed || reshaped) {
    w.world.AddPlaced(b.object);
  } else {
    w.world.updateSingleAabb(&b.object);
  }
}

// Closes the holes of the list, its order kept.
void Compact(World& w) {
  std::size_t n = 0;
  for (Collider* c : w.colliders) {
    if (!c) continue;
    PhysicsAccess::body(*c).index = n;
    w.colliders[n++] = c;
  }
  w.colliders.resize(n);
  w.holes = 0;
}

std::size_t ColliderCount(const World& w) { return w.colliders.size() - w.holes; }

// The new colliders enter Bullet's tree as each would have when it joined:
// nothing has changed their placement or shapes since (a sync comes only
// after this), nor Bullet's tree (a collider leaves it only after this).
void Join(World& w) {
  for (Collider* c : w.joining) {
    Collider::Body& b = PhysicsAccess::body(*c);
    b.joining = false;
    EnsureShape(*c);
    w.world.AddPlaced(b.object);
  }
  w.joining.clear();
}

void Sync(World& w) {
  if (!w.joining.empty()) Join(w);
  if (!w.dirty && w.syncedEpoch == detail::transformEpoch) {
    if (2 * w.holes > w.colliders.size()) Compact(w);
    return;
  }
  if (w.holes > 0) Compact(w);
  for (Collider* c : w.colliders) SyncOne(w, *c);
  w.syncedEpoch = detail::transformEpoch;
  w.dirty = false;
}

bool WantsTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && Config().queriesHitTriggers);
}

// Whether a collider counts for a query's mask and trigger choice.
bool Admits(const btBroadphaseProxy* proxy, int mask, bool triggers) {
  const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  const auto* c = static_cast<const Collider*>(obj->getUserPointer());
  if (!c || !c->gameObject()) return false;
  if (c->isTrigger() && !triggers) return false;
  const int layer = c->gameObject()->layer();
  if (layer < 0 || layer >= LayerMask::kLayerCount) return false;
  return (static_cast<unsigned>(mask) >> layer) & 1u;
}

Collider* ColliderOf(const btCollisionObject* o) { return static_cast<Collider*>(o->getUserPointer()); }

// The part of the ray [0, maxDistance] that can meet a collider: clipped to
// the world's box (with a margin). False when it meets none.
bool ClipRay(World& w, const Ray& ray, float maxDistance, float& t0, float& t1) {
  btVector3 lo, hi;
  w.broadphase.getBroadphaseAabb(lo, hi);
  if (std::isnan(maxDistance)) return false;
  t0 = 0.0f;
  const bool unlimited = !std::isfinite(maxDistance);
  t1 = unlimited ? std::numeric_limits<float>::infinity() : maxDistance;
  if (!(t1 >= 0.0f)) return false;
  for (int k = 0; k < 3; ++k) {
    const float a = lo[k] - kWorldBoxMargin, b = hi[k] + kWorldBoxMargin;
    const float o = ray.origin[k], d = ray.direction[k];
    if (std::abs(d) < 1e-12f) {
      if (o < a || o > b) return false;
      continue;
    }
    float ta = (a - o) / d, tb = (b - o) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  // A ray without limit meets the world's box however far off it starts;
  // what is left of it after the clip is bounded.
  if (unlimited) t1 = std::min(t1, t0 + kMaxRayLength);
  return true;
}

// Whether a world point lies in the collider as last synced (no sync: the
// casts ask from inside Bullet's walk of its tree).
bool Inside(const Collider& c, const Vector3& world) {
  const Collider::Body& b = PhysicsAccess::body(c);
  const Vector3 p = glm::inverse(b.rotation) * (world - b.position);
  const Vector3& d = b.dims;
  constexpr float kSlack = 1e-5f;
  if (KindOf(c) == 0)
    return std::abs(p.x) <= d.x + kSlack && std::abs(p.y) <= d.y + kSlack && std::abs(p.z) <= d.z + kSlack;
  if (KindOf(c) == 1) return glm::dot(p, p) <= (d.x + kSlack) * (d.x + kSlack);
  const int axis = static_cast<int>(d.z);
  Vector3 q = p;
  q[axis] = std::max(std::abs(p[axis]) - d.y, 0.0f);
  return glm::dot(q, q) <= (d.x + kSlack) * (d.x + kSlack);
}

// Feeds Bullet's hits of one cast, as distances along the whole ray.
struct CastBase : btCollisionWorld::RayResultCallback {
  const Ray& ray;
  float t0, length;
  int mask;
  bool triggers;
  CastBase(const Ray& r, float from, float len, int m, bool t) : ray(r), t0(from), length(len), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Admits(proxy, mask, triggers); }
  // A ray that starts inside a collider does not hit it.
  bool StartsInside(const Collider& c) const { return Inside(c, ray.origin); }
  void Fill(RaycastHit& h, const btCollisionWorld::LocalRayResult& r) const {
    h.collider = ColliderOf(r.m_collisionObject);
    h.distance = t0 + r.m_hitFraction * length;
    h.point = ray.GetPoint(h.distance);
    h.normal = Gl(r.m_hitNormalLocal);  // world space: the cast reports it so
    const float n = glm::length(h.normal);
    if (n > 0.0f) h.normal /= n;
  }
};

struct NearestCast final : CastBase {
  RaycastHit hit;
  using CastBase::CastBase;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    if (StartsInside(*ColliderOf(r.m_collisionObject))) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    Fill(hit, r);
    return r.m_hitFraction;
  }
};

struct AllCast final : CastBase {
  std::vector<RaycastHit>& out;
  AllCast(const Ray& r, float from, float len, int m, bool t, std::vector<RaycastHit>& o)
      : CastBase(r, from, len, m, t), out(o) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    if (StartsInside(*ColliderOf(r.m_collisionObject))) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    out.emplace_back();
    Fill(out.back(), r);
    return m_closestHitFraction;  // keep going: every hit
  }
};

// The ray with a direction of length 1 (none for a direction of 0 or one
// not finite), measured in doubles: the square of a float direction's
// length overflows past about 1.8e19 and underflows to 0 below about 1e-19,
// and a direction is a direction whatever its length.
Ray Normalised(const Ray& r) {
  Ray n = r;
  const glm::dvec3 d(r.direction);
  const double len = glm::length(d);
  n.direction = len > 0.0 && std::isfinite(len) ? Vector3(d / len) : Vector3(0.0f);
  return n;
}

// Runs one ray cast with the given callback type.
template <class Fn>
bool WithCast(const Ray& in, float maxDistance, Fn&& fn) {
  World& w = W();
  Sync(w);
  const Ray ray = Normalised(in);
  if (ray.direction == Vector3(0.0f) || ColliderCount(w) == 0 || !Finite(ray.origin) || !Finite(ray.direction))
    return false;
  float t0 = 0.0f, t1 = 0.0f;
  if (!ClipRay(w, ray, maxDistance, t0, t1)) return false;
  fn(w, ray, t0, t1);
  return true;
}

struct OverlapCollect final : btCollisionWorld::ContactResultCallback {
  std::vector<Collider*>* out = nullptr;
  int mask = -1;
  bool triggers = true;
  std::uint64_t mark = 0;
  bool any = false;
  bool stopAtFirst = false;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (stopAtFirst && any) return false;
    return Admits(proxy, mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    const btCollisionObject* other = a->getCollisionObject() == &W().probe ? b->getCollisionObject() : a->getCollisionObject();
    Collider* c = ColliderOf(other);
    if (!c) return 0;
    Collider::Body& body = PhysicsAccess::body(*c);
    if (body.queryMark == mark) return 0;  // reported already
    body.queryMark = mark;
    any = true;
    if (out) out->push_back(c);
    return 0;
  }
};

bool Overlap(btCollisionShape& shape, const Vector3& center, const Quaternion& orientation, std::vector<Collider*>* out,
             int mask, QueryTriggerInteraction q, bool stopAtFirst) {
  World& w = W();
  Sync(w);
  if (out) out->clear();
  if (ColliderCount(w) == 0 || !Finite(center) || !std::isfinite(glm::dot(orientation, orientation))) return false;
  btTransform xf;
  xf.setOrigin(Bt(center));
  xf.setRotation(Bt(orientation));
  w.probe.setCollisionShape(&shape);
  w.probe.setWorldTransform(xf);
  OverlapCollect cb;
  cb.out = out;
  cb.mask = mask;
  cb.triggers = WantsTriggers(q);
  cb.mark = ++w.queryMark;
  cb.stopAtFirst = stopAtFirst;
  w.world.contactTest(&w.probe, cb);
  return cb.any;
}

btSphereShape& ProbeSphere(float radius) {
  btSphereShape& s = W().probeSphere;
  s.setUnscaledRadius(Extent(radius));
  return s;
}

// The box probe about `center`, each half extent cut to the farthest any
// collider lies from the centre (the world's box, and a margin): a point of
// a collider lies within that reach along each of the box's axes, so the
// cut box holds the same points of the colliders, and the query the same
// answer. Bullet's box-against-box test goes wrong for a box millions of
// units across (one of 1e8 met nothing), and a script's box that spans the
// whole scene is common.
btBoxShape& ProbeBox(const Vector3& center, const Vector3& halfExtents) {
  World& w = W();
  Sync(w);
  btBoxShape& b = w.probeBox;
  Vector3 h = glm::abs(halfExtents);
  if (ColliderCount(w) > 0 && Finite(center)) {
    btVector3 lo, hi;
    w.broadphase.getBroadphaseAabb(lo, hi);
    const glm::dvec3 c(center);
    const glm::dvec3 far = glm::max(glm::abs(c - glm::dvec3(Gl(lo))), glm::abs(glm::dvec3(Gl(hi)) - c));
    const double reach = glm::length(far) + kWorldBoxMargin;
    if (reach < 1e30) h = glm::min(h, Vector3(static_cast<float>(reach)));
  }
  b.setLocalScaling(btVector3(Extent(h.x), Extent(h.y), Extent(h.z)));
  return b;
}

}  // namespace

// ---- colliders ----------------------------------------------------------------------

namespace {
// The colliders' Bullet sides lie side by side in runs of their own, as the
// bodies' do (rigidbody.cpp); one made after another went takes its room.
struct ColliderBodyBlocks : BlockPoolOf<ColliderBodyBlocks> {};
static_assert(alignof(Collider::Body) <= alignof(std::max_align_t), "the pool's blocks are max_align_t aligned");
}  // namespace

void Collider::BodyDeleter::operator()(Body* b) const noexcept {
  b->~Body();
  ColliderBodyBlocks::Give(b, sizeof(Body));
}

Collider::Collider(int kind) : kind_(kind), body_(new (ColliderBodyBlocks::Take(sizeof(Body))) Body) {
  body_->object.setUserPointer(this);
}

Collider::~Collider() {
  if (inWorld_) Collider::OnDisable();
}

void Collider::OnEnable() {
  if (inWorld_) return;
  World& w = W();
  inWorld_ = true;
  body_->shapeDirty = true;
  // Its leaf enters Bullet's tree at the next query, where it stands now:
  // a scene made and stepped before anything asks the world for queries
  // pays nothing here (a bare Bullet world, whose users cast their rays
  // into the world of the bodies, has no such tree).
  SyncOne(w, *this, true);
  body_->index = w.colliders.size();
  w.colliders.push_back(this);
  if (isTrigger_) ++w.triggers;
  detail::ColliderJoined(*this);
}

void Collider::OnDisable() {
  if (!inWorld_) return;
  World& w = W();
  if (body_->joining) {
    // The newest to join goes as if it had entered and left Bullet's tree,
    // which leaves the tree as it was; any other first lets those before it in.
    if (w.joining.back() == this) {
      w.joining.pop_back();
      body_->joining = false;
    } else {
      Join(w);
    }
  } else if (!w.joining.empty() && body_->object.getBroadphaseHandle()) {
    Join(w);  // they joined before it left
  }
  if (body_->object.getBroadphaseHandle()) w.world.removeCollisionObject(&body_->object);
  w.colliders[body_->index] = nullptr;
  ++w.holes;
  if (isTrigger_) --w.triggers;
  inWorld_ = false;
  detail::ColliderLeft(*this);
}

void Collider::ShapeChanged() {
  body_->shapeDirty = true;
  W().dirty = true;
  if (inWorld_) detail::ColliderChanged(*this);
}

void Collider::set_isTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  if (!inWorld_) return;
  W().triggers += on ? 1 : -1;
  detail::ColliderChanged(*this);  // triggers are no part of a body's shape
}

void Collider::set_center(const Vector3& c) {
  center_ = c;
  ShapeChanged();
}

void BoxCollider::set_size(const Vector3& s) {
  size_ = s;
  ShapeChanged();
}
void SphereCollider::set_radius(float r) {
  radius_ = r;
  ShapeChanged();
}
void CapsuleCollider::set_radius(float r) {
  radius_ = r;
  ShapeChanged();
}
void CapsuleCollider::set_height(float h) {
  height_ = h;
  ShapeChanged();
}
void CapsuleCollider::set_direction(int axis) {
  direction_ = std::clamp(axis, 0, 2);
  ShapeChanged();
}

Bounds Collider::bounds() const {
  if (!inWorld_) return {};
  Sync(W());
  EnsureShape(*this);  // one kept out of the tree (a placement that is no number) may owe it
  btVector3 lo, hi;
  body_->shape->getAabb(body_->object.getWorldTransform(), lo, hi);
  return {Gl((lo + hi) * 0.5f), Gl((hi - lo) * 0.5f)};
}

bool Collider::ContainsPoint(const Vector3& world) const {
  if (inWorld_) Sync(W());
  else SyncOne(W(), const_cast<Collider&>(*this));
  return Inside(*this, world);
}

bool Collider::Raycast(const Ray& in, RaycastHit& hit, float maxDistance) const {
  if (!inWorld_) return false;
  World& w = W();
  Sync(w);
  const Ray ray = Normalised(in);
  if (ray.direction == Vector3(0.0f) || !Finite(ray.origin) || !Finite(ray.direction) || !body_->object.getBroadphaseHandle())
    return false;
  if (std::isnan(maxDistance)) return false;
  const float len = std::isfinite(maxDistance) ? maxDistance : kMaxRayLength;
  if (!(len > 0.0f)) return false;
  if (ContainsPoint(ray.origin)) return false;
  btTransform from, to;
  from.setIdentity();
  to.setIdentity();
  from.setOrigin(Bt(ray.origin));
  to.setOrigin(Bt(ray.GetPoint(len)));
  NearestCast cb(ray, 0.0f, len, Physics::AllLayers, true);
  btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(&body_->object), body_->shape.get(),
                                  body_->object.getWorldTransform(), cb);
  if (!cb.hasHit()) return false;
  hit = cb.hit;
  return true;
}

// ---- queries ------------------------------------------------------------------------

bool Physics::queriesHitTriggers() { return Config().queriesHitTriggers; }
void Physics::set_queriesHitTriggers(bool on) { Config().queriesHitTriggers = on; }

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  bool found = false;
  WithCast(ray, maxDistance, [&](World& w, const Ray& r, float t0, float t1) {
    NearestCast cb(r, t0, t1 - t0, layerMask, WantsTriggers(q));
    w.world.rayTest(Bt(r.GetPoint(t0)), Bt(r.GetPoint(t1)), cb);
    if (cb.hasHit()) {
      hit = cb.hit;
      found = true;
    }
  });
  return found;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Raycast(ray, hit, maxDistance, layerMask, q);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction q) {
  return Raycast(Ray{origin, direction}, hit, maxDistance, layerMask, q);
}

int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance, int layerMask,
                        QueryTriggerInteraction q) {
  out.clear();
  WithCast(ray, maxDistance, [&](World& w, const Ray& r, float t0, float t1) {
    AllCast cb(r, t0, t1 - t0, layerMask, WantsTriggers(q), out);
    w.world.rayTest(Bt(r.GetPoint(t0)), Bt(r.GetPoint(t1)), cb);
  });
  std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return static_cast<int>(out.size());
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  RaycastAll(ray, out, maxDistance, layerMask, q);
  return out;
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction q) {
  const glm::dvec3 d = glm::dvec3(end) - glm::dvec3(start);
  const double len = glm::length(d);
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  return Raycast(Ray{start, Vector3(d / len)}, hit, static_cast<float>(len), layerMask, q);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Linecast(start, end, hit, layerMask, q);
}

int Physics::OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, int layerMask,
                           QueryTriggerInteraction q) {
  Overlap(ProbeSphere(radius), center, kIdentity, &out, layerMask, q, false);
  return static_cast<int>(out.size());
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                              QueryTriggerInteraction q) {
  std::vector<Collider*> out;
  OverlapSphere(center, radius, out, layerMask, q);
  return out;
}

int Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation,
                        std::vector<Collider*>& out, int layerMask, QueryTriggerInteraction q) {
  Overlap(ProbeBox(center, halfExtents), center, orientation, &out, layerMask, q, false);
  return static_cast<int>(out.size());
}

std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, int layerMask, QueryTriggerInteraction q) {
  std::vector<Collider*> out;
  OverlapBox(center, halfExtents, orientation, out, layerMask, q);
  return out;
}

bool Physics::CheckSphere(const Vector3& center, float radius, int layerMask, QueryTriggerInteraction q) {
  return Overlap(ProbeSphere(radius), center, kIdentity, nullptr, layerMask, q, true);
}

bool Physics::CheckBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation, int layerMask,
                       QueryTriggerInteraction q) {
  return Overlap(ProbeBox(center, halfExtents), center, orientation, nullptr, layerMask, q, true);
}

void Physics::SyncTransforms() { Sync(W()); }

int Physics::colliderCount() { return static_cast<int>(ColliderCount(W())); }

void Physics::Reset() {
  Config() = Settings{};
  LayerMask::ResetLayerNames();
}

// ---- trigger reports ----------------------------------------------------------------

namespace {

struct TouchPair {
  Ref<Collider> a, b;  // a has the lower instance id
  std::int64_t ida = 0, idb = 0;
  bool operator<(const TouchPair& o) const { return ida != o.ida ? ida < o.ida : idb < o.idb; }
  bool operator==(const TouchPair& o) const { return ida == o.ida && idb == o.idb; }
};

struct Triggers {
  std::vector<Ref<Rigidbody>> bodies;
  std::vector<TouchPair> touching, now;
  std::vector<Collider*> own;
  std::vector<Ref<Collider>> probeList;
  std::vector<Collider*> hits;
  std::vector<Ref<Behaviour>> receivers;
  std::size_t compactAt = 64;
  bool hooked = false;
  Triggers() {
    touching.reserve(64);
    now.reserve(64);
    own.reserve(16);
    probeList.reserve(32);
    hits.reserve(32);
    receivers.reserve(16);
  }
};

// Never destroyed, as the world: bodies may still leave while the process exits.
Triggers& T() {
  static Triggers* t = new Triggers;
  return *t;
}

using detail::BodyOf;

struct TouchCollect final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self = nullptr;
  std::vector<Collider*>* out = nullptr;
  bool onlyTriggers = false;  // a solid collider only ever reports touching a trigger
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (onlyTriggers) {
      const Collider* c = ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      if (!c || !c->isTrigger()) return false;
    }
    return ContactResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    const btCollisionObject* other = a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
    if (Collider* c = ColliderOf(other); c && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
    return 0;
  }
};

// Sends one report to the behaviours of the collider's object and of its body's.
void Report(Collider* to, Collider* other, void (Behaviour::*msg)(Collider*)) {
  Triggers& tr = T();
  tr.receivers.clear();
  const auto gather = [&tr](GameObject* go) {
    for (std::size_t i = 0; i < go->componentCount(); ++i)
      if (auto* b = dynamic_cast<Behaviour*>(go->GetComponentAt(i)); b && b->isActiveAndEnabled())
        tr.receivers.emplace_back(b);
  };
  gather(to->gameObject());
  if (Rigidbody* rb = BodyOf(*to); rb && rb->gameObject() != to->gameObject()) gather(rb->gameObject());
  const Ref<Collider> keepOther(other);
  const std::size_t n = tr.receivers.size();
  for (std::size_t i = 0; i < n && i < tr.receivers.size(); ++i) {
    if (!keepOther) return;
    Ref<Behaviour> r = tr.receivers[i];
    if (r && r->isActiveAndEnabled()) (r.get()->*msg)(other);
  }
}

void ReportPair(const TouchPair& p, void (Behaviour::*msg)(Collider*)) {
  if (!p.a || !p.b) return;
  Report(p.a.get(), p.b.get(), msg);
  if (!p.a || !p.b) return;
  Report(p.b.get(), p.a.get(), msg);
}

void RunTriggers() {
  Triggers& tr = T();
  World& w = W();
  Sync(w);
  tr.now.clear();
  std::erase_if(tr.bodies, [](const Ref<Rigidbody>& r) { return !r; });
  for (const Ref<Rigidbody>& rb : tr.bodies) {
    if (!rb || !rb->isActiveAndEnabled()) continue;
    tr.own.clear();
    detail::CollectBodyColliders(rb->transform(), tr.own);
    for (Collider* c : tr.own) {
      if (!c->inWorld()) continue;
      if (!c->isTrigger() && w.triggers == 0) continue;
      Collider::Body& body = PhysicsAccess::body(*c);
      if (!body.object.getBroadphaseHandle()) continue;
      tr.hits.clear();
      TouchCollect cb;
      cb.self = &body.object;
      cb.out = &tr.hits;
      cb.onlyTriggers = !c->isTrigger();
      w.world.contactTest(&body.object, cb);
      for (Collider* o : tr.hits) {
        if (!c->isTrigger() && !o->isTrigger()) continue;
        if (BodyOf(*o) == rb.get()) continue;  // parts of one body do not trigger each other
        TouchPair p;
        const bool first = c->GetInstanceID() < o->GetInstanceID();
        p.a = first ? c : o;
        p.b = first ? o : c;
        p.ida = p.a->GetInstanceID();
        p.idb = p.b->GetInstanceID();
        tr.now.push_back(p);
      }
    }
  }
  std::sort(tr.now.begin(), tr.now.end());
  tr.now.erase(std::unique(tr.now.begin(), tr.now.end()), tr.now.end());
  // The pairs of the last frame against this frame's, both sorted: the
  // reports run after the new list is kept, so a receiver may change the
  // world (its changes show next frame).
  std::swap(tr.touching, tr.now);  // touching: this frame; now: last frame
  static std::vector<std::pair<TouchPair, int>> reports;  // 0 enter, 1 stay, 2 exit
  reports.clear();
  std::size_t i = 0, j = 0;
  while (i < tr.touching.size() || j < tr.now.size()) {
    if (j >= tr.now.size() || (i < tr.touching.size() && tr.touching[i] < tr.now[j])) {
      reports.emplace_back(tr.touching[i++], 0);
    } else if (i >= tr.touching.size() || tr.now[j] < tr.touching[i]) {
      reports.emplace_back(tr.now[j++], 2);
    } else {
      reports.emplace_back(tr.touching[i++], 1);
      ++j;
    }
  }
  for (const auto& [pair, kind] : reports) {
    ReportPair(pair, kind == 0   ? &Behaviour::OnTriggerEnter
                     : kind == 1 ? &Behaviour::OnTriggerStay
                                 : &Behaviour::OnTriggerExit);
  }
}

void EnsureTriggerHook() {
  Triggers& tr = T();
  if (tr.hooked) return;
  tr.hooked = true;
  // Without a trigger in the world nothing can touch one: only the exits of
  // the pairs still touching are left to report.
  Engine::Get().AddFrameHook(FramePhase::BeforeUpdate, [] {
    if ((!T().bodies.empty() && W().triggers > 0) || !T().touching.empty()) RunTriggers();
  });
}

}  // namespace

namespace detail {

Rigidbody* BodyOf(const Collider& c) {
  for (Transform* t = c.transform(); t; t = t->parent())
    if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

void CollectBodyColliders(const Transform* t, std::vector<Collider*>& out) {
  static detail::KindCache<Collider> colliders;
  const GameObject* go = t->gameObject();
  for (std::size_t i = 0, n = go->componentCount(); i < n; ++i)
    if (Collider* c = colliders.Cast(go->GetComponentAt(i))) out.push_back(c);
  for (int i = 0; i < t->childCount(); ++i) {
    const Transform* c = t->GetChild(i);
    // A child with a body of its own reports for itself.
    if (c->gameObject()->GetComponent<Rigidbody>()) continue;
    CollectBodyColliders(c, out);
  }
}

const std::vector<Collider*>& WorldColliders() {
  World& w = W();
  if (w.holes > 0) Compact(w);
  return w.colliders;
}

std::unique_ptr<btCollisionShape> MakeColliderShape(const ColliderShapeKey& key) {
  return MakeShape(key.kind, key.dims);
}

ColliderShapeKey ShapeKeyOf(const Collider& c) { return {KindOf(c), Dimensions(c, c.transform()->lossyScale())}; }

ColliderLink& LinkOf(Collider& c) { return PhysicsAccess::body(c).link; }

void JoinTriggerReports(Rigidbody& body) {
  EnsureTriggerHook();
  Triggers& tr = T();
  // Destroyed bodies leave at the trigger pass, which a world without
  // triggers skips: the list drops them whenever it has doubled.
  if (tr.bodies.size() >= tr.compactAt) {
    std::erase_if(tr.bodies, [](const Ref<Rigidbody>& r) { return !r; });
    tr.compactAt = std::max<std::size_t>(64, 2 * tr.bodies.size());
  }
  tr.bodies.emplace_back(&body);
}

}  // namespace detail

// ---- physics raycaster --------------------------------------------------------------

namespace {
std::vector<PhysicsRaycaster*>& Raycasters() {
  static std::vector<PhysicsRaycaster*> all;
  return all;
}
}  // namespace

Camera* PhysicsRaycaster::eventCamera() const { return gameObject() ? gameObject()->GetComponent<Camera>() : nullptr; }

GameObject* PhysicsRaycaster::Raycast(const Vector2& screen) const {
  const Camera* cam = eventCamera();
  if (!cam || !cam->isActiveAndEnabled()) return nullptr;
  // Only what the camera's rect shows.
  const Vector4 r = cam->pixelRect();
  if (!cam->targetTexture() && (screen.x < r.x || screen.y < r.y || screen.x > r.x + r.z || screen.y > r.y + r.w))
    return nullptr;
  const Ray ray = cam->ScreenPointToRay({screen, 0.0f});
  RaycastHit hit;
  const float reach = cam->farClipPlane - cam->nearClipPlane;
  if (!Physics::Raycast(ray, hit, reach, eventMask & cam->cullingMask)) return nullptr;
  return hit.gameObject();
}

const std::vector<PhysicsRaycaster*>& PhysicsRaycaster::all() { return Raycasters(); }

const std::vector<PhysicsRaycaster*>& PhysicsRaycaster::ByDrawingOrder() {
  static std::vector<PhysicsRaycaster*> sorted;
  sorted.assign(Raycasters().begin(), Raycasters().end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const PhysicsRaycaster* a, const PhysicsRaycaster* b) {
    const Camera* ca = a->eventCamera();
    const Camera* cb = b->eventCamera();
    return (ca ? ca->depth : 0.0f) > (cb ? cb->depth : 0.0f);
  });
  return sorted;
}

void PhysicsRaycaster::OnEnable() {
  if (std::find(Raycasters().begin(), Raycasters().end(), this) == Raycasters().end()) Raycasters().push_back(this);
}
void PhysicsRaycaster::OnDisable() { std::erase(Raycasters(), this); }
// The engine's reset deletes objects without OnDisable.
PhysicsRaycaster::~PhysicsRaycaster() { OnDisable(); }

// ---- registration -------------------------------------------------------------------

namespace {

// A collider's fields; its setters rebuild the shape, so they run only for a value taken.
template <class F, class C>
void ColliderFields(F& f, C& c) {
  f("enabled", PropIfGiven(c, &Collider::enabled, &Collider::SetEnabled));
  f("isTrigger", PropIfGiven(c, &Collider::isTrigger, &Collider::set_isTrigger));
  f("center", PropIfGiven(c, &Collider::center, &Collider::set_center, AllNumbers<Vector3>));
}

}  // namespace

void RegisterPhysicsComponents() {
  ComponentRegistry::Register<Rigidbody>("Rigidbody", [](auto& f, auto& r) {
    f("useGravity", r.useGravity);
    f("isKinematic", r.isKinematic);
    f("mass", r.mass);
    f("drag", r.drag);
    f("angularDrag", r.angularDrag);
    f("constraints", CustomLoad(r.constraints, [](const nlohmann::json& j, RigidbodyConstraints& out) {
        // past an int is not wrapped round into freezes
        if (!j.is_number_integer() || !field_detail::FitsOrWarn<int>("constraints", j)) return false;
        out = static_cast<RigidbodyConstraints>(j.get<int>() & 126);
        return true;
      }));
  });
  ComponentRegistry::Register<PhysicsRaycaster>("PhysicsRaycaster",
                                                [](auto& f, auto& r) { f("eventMask", IntegerOnly(r.eventMask)); });
  ComponentRegistry::Register<BoxCollider>("BoxCollider", [](auto& f, auto& c) {
    ColliderFields(f, c);
    f("size", PropIfGiven(c, &BoxCollider::size, &BoxCollider::set_size, AllNumbers<Vector3>));
  });
  ComponentRegistry::Register<SphereCollider>("SphereCollider", [](auto& f, auto& c) {
    ColliderFields(f, c);
    f("radius", Prop(c, &SphereCollider::radius, &SphereCollider::set_radius));
  });
  ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider", [](auto& f, auto& c) {
    ColliderFields(f, c);
    f("radius", Prop(c, &CapsuleCollider::radius, &CapsuleCollider::set_radius));
    f("height", Prop(c, &CapsuleCollider::height, &CapsuleCollider::set_height));
    f("direction", PropIfGiven(c, &CapsuleCollider::direction, &CapsuleCollider::set_direction, IntegerOnly<int>));
  });
}

namespace {
// Settings and layer names; the colliders go with their objects.
[[maybe_unused]] const ResetRegistration kReset{"engine::Physics", reset_rank::kEngine, [] { Physics::Reset(); }};
}  // namespace

}  // namespace engine
