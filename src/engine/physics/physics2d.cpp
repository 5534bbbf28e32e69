#include "engine/physics/physics2d.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/slot_list.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"

namespace engine {

bool Physics2D::queriesHitTriggers = true;

Transform* RaycastHit2D::transform() const { return collider ? collider->transform() : nullptr; }

// The collider's proxy in the tree and the placement it was last synced to.
struct Collider2D::Body {
  btBroadphaseProxy* proxy = nullptr;
  std::uint64_t syncedAt = 0;
  std::uint64_t order = 0;  // when it was enabled: ties go to the older one
  detail::ListSlot slot;    // its place in the world's list
  bool dirty = true;
  bool placed = false;      // a finite placement (else it stays out of the tree)
  Vector2 center{0.0f};
  Vector2 half{0.0f};       // half extents, scaled
  float cosA = 1.0f, sinA = 0.0f;
};

struct Physics2DAccess {
  static Collider2D::Body& body(const Collider2D& c) { return *c.body_; }
};

namespace {

// Thickness of the boxes in the tree: every line runs at z = 0.
constexpr float kHalfDepth = 1.0f;

struct World2D {
  btNullPairCache pairs;  // only queries run: no pairs are kept
  btDbvtBroadphase tree{&pairs};
  // In the order they were enabled; one that leaves leaves a hole, closed
  // before the list is next read.
  detail::SlotList<Collider2D> colliders;
  std::uint64_t nextOrder = 0;
  // Nothing to bring up to date while no transform and no setting changed.
  std::uint64_t syncedEpoch = ~std::uint64_t{0};
  bool dirty = true;
  World2D() { tree.m_deferedcollide = true; }
};

// Never destroyed: colliders may still leave it while the process exits.
World2D& W() {
  static World2D* w = new World2D;
  return *w;
}

bool Finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The newest change of the transform or of any ancestor.
std::uint64_t ChangedAt(const Transform* t) {
  std::uint64_t s = 0;
  for (; t; t = t->parent()) s = std::max(s, t->changeSerial());
  return s;
}

Vector2 SizeOf(const Collider2D& c) {
  if (const auto* b = dynamic_cast<const BoxCollider2D*>(&c)) return b->size();
  return Vector2(0.0f);
}

void Unplace(World2D& w, Collider2D::Body& b) {
  if (b.proxy) w.tree.destroyProxy(b.proxy, nullptr);
  b.proxy = nullptr;
}

// Brings one collider to its transform and settings.
void SyncOne(World2D& w, const Collider2D& c) {
  Collider2D::Body& b = Physics2DAccess::body(c);
  const Transform* t = c.transform();
  const std::uint64_t serial = ChangedAt(t);
  if (!b.dirty && serial <= b.syncedAt) return;
  b.dirty = false;
  b.syncedAt = serial;
  const Vector2 size = SizeOf(c);
  const Vector3 centre = t->TransformPoint(Vector3(c.offset(), 0.0f));
  const Vector3 scale = t->lossyScale();
  const Vector3 right = t->rotation() * vec::right;
  const float angle = std::atan2(right.y, right.x);
  b.center = {centre.x, centre.y};
  b.half = glm::abs(size * Vector2(scale.x, scale.y)) * 0.5f;
  b.cosA = std::cos(angle);
  b.sinA = std::sin(angle);
  b.placed = Finite(b.center) && Finite(b.half) && std::isfinite(angle);
  if (!c.inWorld()) return;
  if (!b.placed) {
    Unplace(w, b);
    return;
  }
  const float ex = std::abs(b.cosA) * b.half.x + std::abs(b.sinA) * b.half.y;
  const float ey = std::abs(b.sinA) * b.half.x + std::abs(b.cosA) * b.half.y;
  const btVector3 lo(b.center.x - ex, b.center.y - ey, -kHalfDepth);
  const btVector3 hi(b.center.x + ex, b.center.y + ey, kHalfDepth);
  if (b.proxy)
    w.tree.setAabb(b.proxy, lo, hi, nullptr);
  else
    b.proxy = w.tree.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, const_cast<Collider2D*>(&c), 1, -1, nullptr);
}

void Sync(World2D& w) {
  if (!w.dirty && w.syncedEpoch == detail::transformEpoch) return;
  for (Collider2D* c : w.colliders.items()) SyncOne(w, *c);
  w.syncedEpoch = detail::transformEpoch;
  w.dirty = false;
}

bool Admits(const Collider2D& c, int mask) {
  if (!c.gameObject()) return false;
  if (c.isTrigger && !Physics2D::queriesHitTriggers) return false;
  const int layer = c.gameObject()->layer();
  if (layer < 0 || layer >= LayerMask::kLayerCount) return false;
  return (static_cast<unsigned>(mask) >> layer) & 1u;
}

// Local coordinates of a world point (or, with `vector`, of a direction).
Vector2 ToLocal(const Collider2D::Body& b, const Vector2& p, bool vector) {
  const Vector2 d = vector ? p : p - b.center;
  return {b.cosA * d.x + b.sinA * d.y, -b.sinA * d.x + b.cosA * d.y};
}
Vector2 ToWorldDir(const Collider2D::Body& b, const Vector2& d) {
  return {b.cosA * d.x - b.sinA * d.y, b.sinA * d.x + b.cosA * d.y};
}

bool InsideLocal(const Collider2D::Body& b, const Vector2& p) {
  constexpr float kSlack = 1e-6f;
  return std::abs(p.x) <= b.half.x + kSlack && std::abs(p.y) <= b.half.y + kSlack;
}

// Meets the segment start + t (end - start), t in [0, 1], with the box: the
// entry fraction and the outward normal (world) of the side it enters by.
bool Meet(const Collider2D::Body& b, const Vector2& start, const Vector2& end, float& fraction, Vector2& normal) {
  const Vector2 p = ToLocal(b, start, false);
  const Vector2 d = ToLocal(b, end - start, true);
  if (InsideLocal(b, p)) {
    fraction = 0.0f;
    const float len = glm::length(end - start);
    normal = len > 0.0f ? -(end - start) / len : Vector2(0.0f);
    return true;
  }
  float t0 = 0.0f, t1 = 1.0f;
  Vector2 localNormal{0.0f};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0.0f) {
      if (std::abs(p[k]) > b.half[k]) return false;
      continue;
    }
    float ta = (-b.half[k] - p[k]) / d[k];
    float tb = (b.half[k] - p[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) {
      t0 = ta;
      localNormal = Vector2(0.0f);
      localNormal[k] = d[k] > 0.0f ? -1.0f : 1.0f;
    }
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  fraction = t0;
  normal = ToWorldDir(b, localNormal);
  return true;
}

// The tree's candidates along a segment, met exactly; keeps the first.
struct LineCandidates final : btBroadphaseRayCallback {
  Vector2 start, end;
  int mask;
  RaycastHit2D best;
  std::uint64_t bestOrder = 0;

  LineCandidates(const Vector2& s, const Vector2& e, int m) : start(s), end(e), mask(m) {
    btVector3 dir(e.x - s.x, e.y - s.y, 0.0f);
    const btScalar len = dir.length();
    if (len > 0.0f) dir /= len;
    for (int k = 0; k < 3; ++k) {
      m_rayDirectionInverse[k] = dir[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[k];
      m_signs[k] = m_rayDirectionInverse[k] < 0.0f;
    }
    m_lambda_max = len;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    const auto* c = static_cast<const Collider2D*>(proxy->m_clientObject);
    if (!Admits(*c, mask)) return true;
    const Collider2D::Body& b = Physics2DAccess::body(*c);
    float fraction = 0.0f;
    Vector2 normal{0.0f};
    if (!Meet(b, start, end, fraction, normal)) return true;
    if (best && (fraction > best.fraction || (fraction == best.fraction && b.order > bestOrder))) return true;
    best.collider = const_cast<Collider2D*>(c);
    best.fraction = fraction;
    best.point = start + (end - start) * fraction;
    best.distance = glm::length(end - start) * fraction;
    best.normal = normal;
    bestOrder = b.order;
    return true;
  }
};

}  // namespace

// ---- colliders ----------------------------------------------------------------------

Collider2D::Collider2D() : body_(std::make_unique<Body>()) {}

void Collider2D::SettingsChanged() {
  body_->dirty = true;
  W().dirty = true;
}

void Collider2D::set_offset(const Vector2& o) {
  offset_ = o;
  SettingsChanged();
}

void BoxCollider2D::set_size(const Vector2& s) {
  size_ = s;
  SettingsChanged();
}

Collider2D::~Collider2D() {
  if (inWorld_) Collider2D::OnDisable();
}

void Collider2D::OnEnable() {
  if (inWorld_) return;
  World2D& w = W();
  inWorld_ = true;
  body_->dirty = true;
  w.dirty = true;
  body_->order = ++w.nextOrder;
  SyncOne(w, *this);
  w.colliders.Add(this, body_->slot);
}

void Collider2D::OnDisable() {
  if (!inWorld_) return;
  World2D& w = W();
  Unplace(w, *body_);
  w.colliders.Remove(this, body_->slot);
  inWorld_ = false;
}

bool Collider2D::OverlapPoint(const Vector2& world) const {
  SyncOne(W(), *this);
  if (!body_->placed || !Finite(world)) return false;
  return InsideLocal(*body_, ToLocal(*body_, world, false));
}

// ---- queries ------------------------------------------------------------------------

RaycastHit2D Physics2D::Linecast(const Vector2& start, const Vector2& end, int layerMask) {
  World2D& w = W();
  Sync(w);
  LineCandidates cb(start, end, layerMask);
  if (w.colliders.items().empty() || !Finite(start) || !Finite(end)) return {};
  const btVector3 from(start.x, start.y, 0.0f), to(end.x, end.y, 0.0f);
  if (start == end)
    w.tree.aabbTest(from, to, cb);  // a point: what contains it
  else
    w.tree.rayTest(from, to, cb);
  return cb.best;
}

int Physics2D::colliderCount() { return static_cast<int>(W().colliders.items().size()); }

void Physics2D::Reset() { queriesHitTriggers = true; }

// ---- registration -------------------------------------------------------------------

void RegisterPhysics2DComponents() {
  ComponentRegistry::Register<BoxCollider2D>("BoxCollider2D", [](auto& f, auto& c) {
    f("enabled", PropIfGiven(c, &BoxCollider2D::enabled, &BoxCollider2D::SetEnabled));
    f("isTrigger", c.isTrigger);
    f("offset", PropIfGiven(c, &BoxCollider2D::offset, &BoxCollider2D::set_offset, AllNumbers<Vector2>));
    f("size", PropIfGiven(c, &BoxCollider2D::size, &BoxCollider2D::set_size, AllNumbers<Vector2>));
  });
}

namespace {
[[maybe_unused]] const ResetRegistration kReset{"engine::Physics2D", reset_rank::kEngine, [] { Physics2D::Reset(); }};
}  // namespace

}  // namespace engine
