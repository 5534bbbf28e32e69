#include "ui/tween/bezier_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace ui {

namespace {

bool Same(const engine::Vector3& a, const engine::Vector3& b) {
  const engine::Vector3 d = a - b;
  return glm::dot(d, d) < 9.99999944e-11f;
}

bool IsSet(const engine::Vector3& h) { return !Same(h, engine::vec::zero); }

bool Alive(const BezierPoint* p) { return p && p->IsAlive(); }

// The most straight pieces a segment is measured in: far finer than any
// curve's length needs, and a bounded walk for each segment of each frame.
constexpr int kMostPieces = 1000;

// C(m, k) as a running product in double precision, exact far beyond the
// 13 control points that factorials in 32-bit integers allow.
double BinomialCoefficient(int m, int k) {
  if (k < 0 || k > m) return 0.0;
  k = std::min(k, m - k);
  double r = 1.0;
  for (int i = 1; i <= k; ++i) r = r * static_cast<double>(m - k + i) / static_cast<double>(i);
  return std::round(r);
}

}  // namespace

// ---- points ------------------------------------------------------------------

void BezierPoint::set_curve(BezierCurve* c) {
  if (BezierCurve* old = curve_.get()) old->RemovePoint(this);
  curve_ = c;
  if (c) c->AddPoint(this);
}

void BezierPoint::MarkCurve() {
  if (BezierCurve* c = curve_.get()) c->SetDirty();
}

engine::Vector3 BezierPoint::position() const { return transform()->position(); }
void BezierPoint::set_position(const engine::Vector3& p) { transform()->SetPosition(p); }
engine::Vector3 BezierPoint::localPosition() const { return transform()->localPosition(); }
void BezierPoint::set_localPosition(const engine::Vector3& p) { transform()->SetLocalPosition(p); }

void BezierPoint::set_direction(const engine::Vector3& d) {
  if (Same(d, direction_)) return;
  direction_ = d;
  MarkCurve();
}

void BezierPoint::set_handle1(const engine::Vector3& h) {
  if (Same(h, handle1_)) return;
  handle1_ = h;
  if (handleStyle == HandleStyle::Connected) handle2_ = -h;
  else if (handleStyle == HandleStyle::None) handleStyle = HandleStyle::Broken;
  MarkCurve();
}

void BezierPoint::set_handle2(const engine::Vector3& h) {
  if (Same(h, handle2_)) return;
  handle2_ = h;
  if (handleStyle == HandleStyle::Connected) handle1_ = -h;
  else if (handleStyle == HandleStyle::None) handleStyle = HandleStyle::Broken;
  MarkCurve();
}

engine::Vector3 BezierPoint::globalHandle1() const { return transform()->TransformPoint(handle1_); }
void BezierPoint::set_globalHandle1(const engine::Vector3& w) { set_handle1(transform()->InverseTransformPoint(w)); }
engine::Vector3 BezierPoint::globalHandle2() const { return transform()->TransformPoint(handle2_); }
void BezierPoint::set_globalHandle2(const engine::Vector3& w) { set_handle2(transform()->InverseTransformPoint(w)); }

void BezierPoint::OnDestroy() {
  // Its curve is measured again without it.
  MarkCurve();
}

void BezierPoint::Update() {
  BezierCurve* c = curve_.get();
  if (!c || c->dirty()) return;
  const engine::Vector3 p = position();
  if (Same(p, lastPosition_)) return;
  c->SetDirty();
  lastPosition_ = p;
}

// ---- the curve -----------------------------------------------------------------

BezierPoint* BezierCurve::operator[](int index) const {
  if (index < 0 || index >= pointCount()) return nullptr;
  return points_[static_cast<std::size_t>(index)].get();
}

BezierPoint* BezierCurve::lastPt() const { return points_.empty() ? nullptr : points_.back().get(); }

bool BezierCurve::TryGetPointByIndex(int index, BezierPoint*& out) const {
  out = (*this)[index];
  return index >= 0 && index < pointCount();
}

int BezierCurve::GetPointIndex(const BezierPoint* p) const {
  // A destroyed point compares equal to none.
  const BezierPoint* want = Alive(p) ? p : nullptr;
  for (std::size_t i = 0; i < points_.size(); ++i)
    if (points_[i].get() == want) return static_cast<int>(i);
  return -1;
}

void BezierCurve::set_close(bool c) {
  if (c == close_) return;
  close_ = c;
  dirty_ = true;
}

int BezierCurve::NextLive(int from) const {
  for (int i = from; i < pointCount(); ++i)
    if (Alive(points_[static_cast<std::size_t>(i)].get())) return i;
  return -1;
}

int BezierCurve::LastLive() const {
  for (int i = pointCount(); i-- > 0;)
    if (Alive(points_[static_cast<std::size_t>(i)].get())) return i;
  return -1;
}

// The curve is made of its living points: one whose object was destroyed
// keeps its place in the list (indices stay) but joins no segment, and its
// neighbours are joined to each other.
float BezierCurve::length() {
  if (!dirty_) return length_;
  float sum = 0.0f;
  const int first = NextLive(0);
  for (int i = first, j = i < 0 ? -1 : NextLive(i + 1); j >= 0; i = j, j = NextLive(j + 1))
    sum += ApproximateLength((*this)[i], (*this)[j], resolution);
  if (close_ && first >= 0) sum += ApproximateLength((*this)[LastLive()], (*this)[first], resolution);
  length_ = sum;
  dirty_ = false;
  return sum;
}

engine::Vector3 BezierCurve::GetPointAt(float t, engine::Vector3& direction) {
  direction = engine::vec::zero;
  const int firstIndex = NextLive(0);
  if (firstIndex < 0) return engine::vec::zero;
  BezierPoint* first = (*this)[firstIndex];
  BezierPoint* last = (*this)[LastLive()];
  if (t <= 0.0f) {
    direction = first->direction();
    return first->position();
  }
  if (t >= 1.0f && !close_) {
    direction = last->direction();
    return last->position();
  }
  const float total = length();
  if (first == last || !(total > 0.0f)) {
    // No segment to spread t over: the curve is a point.
    direction = first->direction();
    return first->position();
  }
  float c = 0.0f;
  for (int i = firstIndex, j = NextLive(i + 1); j >= 0; i = j, j = NextLive(j + 1)) {
    const float d = ApproximateLength((*this)[i], (*this)[j], resolution) / total;
    if (t < c + d) return GetPoint((*this)[i], (*this)[j], (t - c) / d, direction);
    c += d;
  }
  if (close_) {
    // The way back ends on the first point: t at or past 1 (or of no
    // number) stays there, as a curved way back (whose forms hold their
    // parameter) does, and a straight one is not carried on along its line
    // off the curve.
    const float d = ApproximateLength(last, first, resolution) / total;
    const float u = (t - c) / d;
    if (d > 0.0f) return GetPoint(last, first, u < 1.0f ? u : 1.0f, direction);
  }
  // Past every share by rounding: the end of the curve.
  direction = last->direction();
  return last->position();
}

void BezierCurve::AddPoint(BezierPoint* p) {
  std::vector<engine::Ref<BezierPoint>> next = points_;
  next.emplace_back(p);
  points_ = std::move(next);
  dirty_ = true;
}

void BezierCurve::RemovePoint(BezierPoint* p) {
  std::vector<engine::Ref<BezierPoint>> next = points_;
  for (auto it = next.begin(); it != next.end(); ++it)
    if (it->raw() == p) {
      next.erase(it);
      break;
    }
  points_ = std::move(next);
  dirty_ = true;
}

BezierPoint* BezierCurve::AddPointAt(const engine::Vector3& position, bool isLocal) {
  char name[24];
  std::snprintf(name, sizeof name, "Point_%02d", pointCount());
  engine::GameObject* go = engine::GameObject::Create(name);
  engine::Transform* t = go->transform();
  t->SetParent(transform(), true);
  if (isLocal) t->SetLocalPosition(position);
  else t->SetPosition(position);
  t->SetLocalRotation(engine::kIdentity);
  t->SetLocalScale(engine::vec::one);
  auto* p = go->AddComponent<BezierPoint>();
  p->set_curve(this);
  return p;
}

void BezierCurve::ClearPoint() {
  for (auto& p : points_)
    if (BezierPoint* pt = p.get()) engine::Object::Destroy(pt->gameObject());
  points_ = {};
  dirty_ = true;
}

void BezierCurve::ModifyPoint(int index, const engine::Vector3& position, const engine::Vector3& handle1,
                              const engine::Vector3& handle2, bool isLocal) {
  BezierPoint* p = (*this)[index];
  if (!p) return;
  if (isLocal) p->set_localPosition(position);
  else p->set_position(position);
  p->set_handle1(handle1);
  p->set_handle2(handle2);
}

// ---- evaluation ----------------------------------------------------------------

BezierCurve::Segment BezierCurve::SegmentOf(const BezierPoint* p1, const BezierPoint* p2) {
  Segment s;
  s.a = p1->position();
  s.d = p2->position();
  s.outgoing = IsSet(p1->handle2());
  s.incoming = IsSet(p2->handle1());
  if (s.outgoing) s.b = p1->globalHandle2();
  if (s.incoming) s.c = p2->globalHandle1();
  return s;
}

engine::Vector3 BezierCurve::Segment::At(float t) const {
  if (outgoing && incoming) return GetCubicCurvePoint(a, b, c, d, t);
  if (outgoing) return GetQuadraticCurvePoint(a, b, d, t);
  if (incoming) return GetQuadraticCurvePoint(a, c, d, t);
  return GetLinearPoint(a, d, t);
}

engine::Vector3 BezierCurve::GetPoint(const BezierPoint* p1, const BezierPoint* p2, float t,
                                      engine::Vector3& direction) {
  const bool a1 = Alive(p1), a2 = Alive(p2);
  const engine::Vector3 d1 = a1 ? p1->direction() : engine::vec::zero;
  const engine::Vector3 d2 = a2 ? p2->direction() : engine::vec::zero;
  direction = d1 + (d2 - d1) * engine::Clamp01(t);
  if (!a1) engine::Debug::LogError("p1 == null");
  if (!a2) engine::Debug::LogError("p2 == null");
  // A missing end is no place to go: the segment stays on the end that lives.
  if (!a1 || !a2) return a1 ? p1->position() : (a2 ? p2->position() : engine::vec::zero);
  return SegmentOf(p1, p2).At(t);
}

float BezierCurve::ApproximateLength(const BezierPoint* p1, const BezierPoint* p2, int resolution) {
  if (resolution <= 0 || !Alive(p1)) return 0.0f;
  // A count from a scene file or a script past what measuring needs is
  // measured in the most pieces a segment takes.
  resolution = std::min(resolution, kMostPieces);
  engine::Vector3 prev = p1->position(), dir;
  float sum = 0.0f;
  const float r = static_cast<float>(resolution);
  if (!Alive(p2)) {
    for (int i = 0; i <= resolution; ++i) {
      const engine::Vector3 q = GetPoint(p1, p2, static_cast<float>(i) / r, dir);  // logs the missing end
      sum += glm::distance(prev, q);
      prev = q;
    }
    return sum;
  }
  // The ends and handles are read once (world transforms); each sample is
  // then plain arithmetic: the map camera asks this of every segment each frame.
  const Segment s = SegmentOf(p1, p2);
  for (int i = 0; i <= resolution; ++i) {
    const engine::Vector3 q = s.At(static_cast<float>(i) / r);
    sum += glm::distance(prev, q);
    prev = q;
  }
  return sum;
}

engine::Vector3 BezierCurve::GetLinearPoint(const engine::Vector3& a, const engine::Vector3& b, float t) {
  return a + (b - a) * t;
}

engine::Vector3 BezierCurve::GetQuadraticCurvePoint(const engine::Vector3& a, const engine::Vector3& b,
                                                    const engine::Vector3& c, float t) {
  const float u = engine::Clamp01(t), v = 1.0f - u;
  return v * v * a + 2.0f * v * u * b + u * u * c;
}

engine::Vector3 BezierCurve::GetCubicCurvePoint(const engine::Vector3& a, const engine::Vector3& b,
                                                const engine::Vector3& c, const engine::Vector3& d, float t) {
  const float u = engine::Clamp01(t), v = 1.0f - u;
  return v * v * v * a + 3.0f * v * v * u * b + 3.0f * v * u * u * c + u * u * u * d;
}

engine::Vector3 BezierCurve::GetCatmullRomCurvePoint(const engine::Vector3& a, const engine::Vector3& b,
                                                     const engine::Vector3& c, const engine::Vector3& d, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * (2.0f * b + (c - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 +
                 (-a + 3.0f * b - 3.0f * c + d) * t3);
}

engine::Vector3 BezierCurve::GetPoint(float t, const std::vector<engine::Vector3>& controls) {
  const int n = static_cast<int>(controls.size());
  engine::Vector3 out{0.0f};
  if (n == 0) return out;
  const double u = engine::Clamp01(t);
  glm::dvec3 sum(0.0);
  for (int j = 0; j < n; ++j) {
    const double w = BinomialCoefficient(n - 1, j) * std::pow(u, j) * std::pow(1.0 - u, n - 1 - j);
    sum += w * glm::dvec3(controls[static_cast<std::size_t>(j)]);
  }
  return engine::Vector3(sum);
}

}  // namespace ui
