/*
 * Computes placements in the object tree, keeps the ordered lists of children, and lays out rects
 * from their anchors. World values are not stored: each call walks up the parent chain, and
 * setters turn world values into local ones. Removing a child leaves a null in its parent's list,
 * so code that reads the list in order closes the holes first. Placement setters report through
 * Changed(), and changes of structure also raise hierarchyEpoch. A rect transform replaces the
 * stored local position with one derived from its anchors, so shared code goes through
 * localPosition() and SetLocalPosition().
 */
#include "engine/objects/transform.h"

#include <algorithm>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/debug.h"
#include "engine/core/engine_impl.h"
#include "engine/objects/engine_access.h"

namespace engine {

Transform::~Transform() = default;

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition()) : localPosition(); }

void Transform::SetPosition(const Vector3& p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

// Normalised at each level, so rounding does not build up along a deep chain.
Quaternion Transform::rotation() const {
  return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

// Solves parent * local = q for the local part. If the parent already has the rotation q, the
// local rotation becomes the identity.
void Transform::SetRotation(const Quaternion& q) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  Changed();
}

void Transform::SetLocalRotation(const Quaternion& q) {
  localRotation_ = glm::normalize(q);
  Changed();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}

// Multiplies axis by axis and ignores the rotations between levels, so it is only an approximation
// for a turned child of an unevenly scaled parent.
Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetUp(const Vector3& u) {
  // The shortest turn that takes the current up to u.
  const Vector3 from = up();
  const float len = glm::length(u);
  // A vector of almost no length names no direction, so the rotation stays.
  if (len < 1e-6f) return;
  const Vector3 to = u / len;
  // Rounding can put the dot product just past 1, where acos would give NaN.
  const float c = std::clamp(glm::dot(from, to), -1.0f, 1.0f);
  Vector3 axis = glm::cross(from, to);
  // The cross product vanishes when both directions lie on one line. If they agree, nothing is
  // left to do. If they are opposite, any perpendicular axis serves: for up (0,1,0) and u
  // (0,-2,0), c is -1 and the object makes a half turn about its right axis.
  if (glm::length(axis) < 1e-6f) {
    if (c > 0.0f) return;
    axis = right();
  }
  // The turn was found in world space, so it goes on the left of the world rotation.
  SetRotation(glm::angleAxis(std::acos(c), glm::normalize(axis)) * rotation());
}

// Works as SetUp does, with the up axis standing in when the directions are opposite.
void Transform::SetRight(const Vector3& r) {
  const Vector3 from = right();
  const float len = glm::length(r);
  if (len < 1e-6f) return;
  const Vector3 to = r / len;
  const float c = std::clamp(glm::dot(from, to), -1.0f, 1.0f);
  Vector3 axis = glm::cross(from, to);
  if (glm::length(axis) < 1e-6f) {
    if (c > 0.0f) return;
    axis = up();
  }
  SetRotation(glm::angleAxis(std::acos(c), glm::normalize(axis)) * rotation());
}

Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 local = glm::translate(Matrix4x4(1.0f), localPosition()) * glm::mat4_cast(localRotation_) *
                    glm::scale(Matrix4x4(1.0f), localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

// Gives what localToWorldMatrix would, without building matrices: scale, turn, move, then on to
// the parent. With scale 2, a quarter turn about z and position (1,0,0), the point (1,0,0) goes to
// (2,0,0), (0,2,0) and (1,2,0).
Vector3 Transform::TransformPoint(const Vector3& p) const {
  const Vector3 local = localRotation_ * (localScale_ * p) + localPosition();
  return parent_ ? parent_->TransformPoint(local) : local;
}

namespace {
// An axis scaled to zero has no inverse; it gives 0 here instead of an infinity or NaN that would
// spread into placements.
Vector3 SafeDivide(const Vector3& v, const Vector3& s) {
  Vector3 out;
  for (int k = 0; k < 3; ++k) out[k] = s[k] != 0.0f ? v[k] / s[k] : 0.0f;
  return out;
}
}  // namespace

// Undoes TransformPoint in reverse: the ancestors first, then position, rotation and scale. The
// example there runs back from (1,2,0) through (0,2,0) and (2,0,0) to (1,0,0).
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
  return SafeDivide(glm::inverse(localRotation_) * (inParent - localPosition()), localScale_);
}

Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }

// Like TransformPoint but without the positions: a vector is turned and scaled, not moved.
Vector3 Transform::TransformVector(const Vector3& v) const {
  const Vector3 local = localRotation_ * (localScale_ * v);
  return parent_ ? parent_->TransformVector(local) : local;
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  const Vector3 inParent = parent_ ? parent_->InverseTransformVector(v) : v;
  return SafeDivide(glm::inverse(localRotation_) * inParent, localScale_);
}

void Transform::Translate(const Vector3& by, Space relativeTo) {
  SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(by) : by));
}

void Transform::Translate(const Vector3& by, const Transform* relativeTo) {
  SetPosition(position() + (relativeTo ? relativeTo->TransformDirection(by) : by));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
  const Quaternion q = Euler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space relativeTo) {
  const Quaternion q = AngleAxis(degrees, axis);
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  const Quaternion q = AngleAxis(degrees, axis);
  // The offset from the point is turned and added back. A half turn about z around (1,0,0) takes
  // an object at (3,0,0) to (-1,0,0), and the next line turns the object itself by the same
  // amount.
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
  const Vector3 dir = worldPoint - position();
  // The squared length is compared, so this stops at a distance under 1e-6, where no direction can
  // be told.
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(LookRotation(dir, worldUp));
}

void Transform::LookAt(const Transform* target, const Vector3& worldUp) {
  if (target) LookAt(target->position(), worldUp);
}

Transform* Transform::root() const noexcept {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const noexcept {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

// A root gets a shared empty list. For a child this is the parent's own list, not a copy, so it
// should not be held while children are added, removed or moved.
const Transform::ChildList& Transform::siblings() const {
  static const ChildList none;
  if (!parent_) return none;
  parent_->Tidy();
  return parent_->children_;
}

// Children below orderedTo_ have a place_ equal to their index. Appending extends that range only
// if it already reached the end: with 3 children and orderedTo_ 3 the new one gets place 3 and
// orderedTo_ becomes 4; with orderedTo_ 1 it stays 1.
void Transform::AddChild(Transform* child) {
  const auto end = static_cast<std::uint32_t>(children_.size());
  child->place_ = end;
  if (orderedTo_ == end) ++orderedTo_;
  children_.push_back(child);
}

void Transform::RemoveChild(Transform* child) noexcept {
  const std::size_t at = PlaceOf(child);
  // PlaceOf is checked against the list itself, so a transform that is not in it changes nothing.
  if (at >= children_.size() || children_[at] != child) return;
  // Leaving a null keeps the other indices as they are, so removing many children does not shift
  // the list each time.
  children_[at] = nullptr;
  if (!holes_ || at < firstHole_) firstHole_ = static_cast<std::uint32_t>(at);
  holes_ = true;
}

// Entries ahead of the first hole do not move, so their numbers still hold. [A, null, C, D]
// becomes [A, C, D] with orderedTo_ 1, and C and D are numbered again by the next PlaceOf that
// needs them.
void Transform::RemoveHoles() const noexcept {
  const auto from = children_.begin() + static_cast<std::ptrdiff_t>(firstHole_);
  children_.erase(std::remove(from, children_.end(), nullptr), children_.end());
  orderedTo_ = std::min(orderedTo_, firstHole_);
  holes_ = false;
}

// A child with an outdated place_ must have one at or above orderedTo_; that is how it is noticed
// here. The tail is then renumbered in one pass, and later calls answer at once. Holes count as
// places, so the result is a sibling index only after Tidy.
std::size_t Transform::PlaceOf(const Transform* child) const noexcept {
  if (child->place_ >= orderedTo_) {
    const auto end = static_cast<std::uint32_t>(children_.size());
    for (std::uint32_t i = orderedTo_; i < end; ++i)
      if (children_[i]) children_[i]->place_ = i;
    orderedTo_ = end;
  }
  return child->place_;
}

// Takes the highest serial among this transform and its ancestors, because a change to any of them
// also moves this one.
std::uint64_t Transform::placementSerial() const noexcept {
  std::uint64_t serial = changed_;
  for (const Transform* t = parent_; t; t = t->parent_) serial = std::max(serial, t->changed_);
  return serial;
}

int Transform::GetSiblingIndex() const noexcept {
  if (!parent_) {
    // Roots are ordered by creation among the roots of their scene.
    int n = 0;
    for (std::size_t i = 0; i < GameObject::SlotCount(); ++i) {
      GameObject* g = GameObject::SlotAt(i);
      if (!g || g->transform()->parent_) continue;
      if (g == gameObject()) return n;
      ++n;
    }
    return 0;
  }
  parent_->Tidy();
  return static_cast<int>(parent_->PlaceOf(this));
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  Transform& p = *parent_;
  p.Tidy();
  const std::size_t at = p.PlaceOf(this);
  if (at >= p.children_.size() || p.children_[at] != this) return;
  // An index out of range is clamped: -1 means first, 99 in a short list means last.
  const auto to = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(p.children_.size()) - 1));
  const auto first = p.children_.begin();
  if (to < at)
    std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(at),
                first + static_cast<std::ptrdiff_t>(at + 1));
  else if (to > at)
    std::rotate(first + static_cast<std::ptrdiff_t>(at), first + static_cast<std::ptrdiff_t>(at + 1),
                first + static_cast<std::ptrdiff_t>(to + 1));
  // Only entries from the lower of the two indices on have moved. Taking D of [A, B, C, D] to
  // index 1 gives [A, D, B, C], and only A keeps a valid number.
  p.orderedTo_ = std::min(p.orderedTo_, static_cast<std::uint32_t>(std::min(at, to)));
  ++detail::hierarchyEpoch;
}

// Each part takes the first child of that name and never goes back to try a second one. Empty
// parts are skipped, so "a//b" equals "a/b", and a path without any name gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    cur->Tidy();
    for (Transform* c : cur->children_)
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return cur == this ? nullptr : const_cast<Transform*>(cur);
}

// A transform counts as its own child here, which is how SetParent also refuses an object as its
// own parent.
bool Transform::IsChildOf(const Transform* ancestor) const noexcept {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

void Transform::DetachChildren() {
  while (const int n = childCount()) children_[static_cast<std::size_t>(n - 1)]->SetParent(nullptr, true);
}

void Transform::TakePlaceOf(Transform& old) {
  localRotation_ = old.localRotation_;
  localScale_ = old.localScale_;
  parent_ = old.parent_;
  if (parent_) {
    // The place must be looked up while the old transform is still in the parent's list.
    place_ = static_cast<std::uint32_t>(parent_->PlaceOf(&old));
    parent_->children_[place_] = this;
  }
  // The holes are closed first because only the list and orderedTo_ are carried over, not the
  // record of holes.
  old.Tidy();
  children_ = std::move(old.children_);
  orderedTo_ = old.orderedTo_;
  old.children_.clear();
  old.orderedTo_ = 0;
  ++detail::hierarchyEpoch;
  for (Transform* c : children_) {
    c->parent_ = this;
    c->Changed();
  }
  old.parent_ = nullptr;
  // Comes after parent_ is set, since a rect converts the position using its parent's rect.
  SetLocalPosition(old.localPosition());
}

// ---------------------------------------------------------------------------
// RectTransform

Rect RectTransform::ParentRect() const {
  // Under a parent that is not a rect, the empty rect makes the anchors add nothing.
  if (parent_ && parent_->isRect()) return static_cast<const RectTransform*>(parent_)->rect();
  return Rect{};
}

// The point between the anchors, chosen by the pivot, from which anchoredPosition is measured. In
// a parent spanning -100 to 100 with anchors 0.25 and 0.75 and pivot 0, it is -100 + 200 * 0.25 =
// -50.
Vector2 RectTransform::AnchorReference() const {
  const Rect pr = ParentRect();
  return pr.min() + pr.size() * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
}

// The size is the anchored share of the parent plus sizeDelta, measured around the pivot. With a
// parent 200 wide, anchors 0 and 1, sizeDelta -20 and pivot 0.5, the width is 180, from -90 to 90.
Rect RectTransform::rect() const {
  const Vector2 size = ParentRect().size() * (anchorMax_ - anchorMin_) + sizeDelta_;
  return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector3 RectTransform::localPosition() const { return {AnchorReference() + anchoredPosition_, z_}; }

void RectTransform::SetLocalPosition(const Vector3& p) {
  anchoredPosition_ = Vector2(p) - AnchorReference();
  z_ = p.z;
  Changed();
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - sizeDelta_ * pivot_; }

Vector2 RectTransform::offsetMax() const { return anchoredPosition_ + sizeDelta_ * (Vector2(1.0f) - pivot_); }

// Moves the lower left corner and leaves the upper right one fixed. With size 100, pivot 0.5 and
// anchored position 0 the offsets are -50 and 50; setting -30 gives size 80 and position 10, so
// the upper offset is still 50.
void RectTransform::SetOffsetMin(const Vector2& v) {
  const Vector2 delta = v - offsetMin();
  sizeDelta_ -= delta;
  anchoredPosition_ += delta * (Vector2(1.0f) - pivot_);
  Changed();
}

void RectTransform::SetOffsetMax(const Vector2& v) {
  const Vector2 delta = v - offsetMax();
  sizeDelta_ += delta;
  anchoredPosition_ += delta * pivot_;
  Changed();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int a = static_cast<int>(axis);
  const Vector2 parentSize = ParentRect().size();
  // Solves rect() for sizeDelta: a width of 150 in a parent 200 wide with anchors 0 and 1 needs
  // -50.
  sizeDelta_[a] = size - parentSize[a] * (anchorMax_[a] - anchorMin_[a]);
  Changed();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const int a = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
  const float anchor = fromEnd ? 1.0f : 0.0f;
  // Both anchors go onto the one edge, so the size no longer depends on the parent's.
  anchorMin_[a] = anchor;
  anchorMax_[a] = anchor;
  sizeDelta_[a] = size;
  // Measured from the edge to the pivot. From the right with inset 10, size 100 and pivot 0.5,
  // this is -10 - 50 = -60, which puts the right side 10 inside the parent.
  anchoredPosition_[a] = fromEnd ? -inset - size * (1.0f - pivot_[a]) : inset + size * pivot_[a];
  Changed();
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
  const Rect r = rect();
  out[0] = {r.xMin(), r.yMin(), 0.0f};
  out[1] = {r.xMin(), r.yMax(), 0.0f};
  out[2] = {r.xMax(), r.yMax(), 0.0f};
  out[3] = {r.xMax(), r.yMin(), 0.0f};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  GetLocalCorners(out);
  for (int i = 0; i < 4; ++i) out[i] = TransformPoint(out[i]);
}

void EngineAccess::CopyLocal(Transform& dst, const Transform& src) {
  dst.localRotation_ = src.localRotation_;
  dst.localScale_ = src.localScale_;
  dst.Changed();
  // The rect values are copied only when both sides are rects; otherwise the stored position is
  // copied.
  if (auto* r = dynamic_cast<const RectTransform*>(&src))
    if (auto* d = dynamic_cast<RectTransform*>(&dst)) {
      CopyRect(*d, *r);
      return;
    }
  dst.localPosition_ = src.localPosition_;
}

void EngineAccess::CopyRect(RectTransform& dst, const RectTransform& src) {
  dst.SetAnchorMin(src.anchorMin());
  dst.SetAnchorMax(src.anchorMax());
  dst.SetPivot(src.pivot());
  dst.SetSizeDelta(src.sizeDelta());
  dst.SetAnchoredPosition3D(src.anchoredPosition3D());
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  GameObject* go = gameObject();
  if (!go || !IsAlive() || go->destroying_) return;
  if (parent == parent_) return;
  if (parent && (!parent->IsAlive() || parent->gameObject()->destroying_)) {
    Debug::LogError("SetParent: the new parent of '" + go->name() + "' is destroyed");
    return;
  }
  if (parent && parent->IsChildOf(this)) {
    Debug::LogError("SetParent: '" + parent->gameObject()->name() + "' is inside '" + go->name() +
                    "' and cannot become its parent");
    return;
  }
  // Read before the detach, while the chain of old parents still stands.
  const Vector3 wp = position();
  const Quaternion wr = rotation();
  const Vector3 ws = lossyScale();
  auto& I = Engine::Get().impl();
  I.DetachFromParent(this);
  parent_ = parent;
  Changed();
  ++detail::hierarchyEpoch;
  if (parent) parent->AddChild(this);
  // When false, the local values stay and the object moves along with its new parent.
  if (worldPositionStays) {
    Quaternion pr = parent ? parent->rotation() : kIdentity;
    localRotation_ = glm::normalize(glm::inverse(pr) * wr);
    const Vector3 ps = parent ? parent->lossyScale() : Vector3(1.0f);
    // A world scale of 2 under a parent of scale 4 becomes 0.5. Where the parent's scale is zero,
    // the world scale is kept as the local one.
    for (int k = 0; k < 3; ++k) localScale_[k] = ps[k] != 0.0f ? ws[k] / ps[k] : ws[k];
    SetLocalPosition(parent ? parent->InverseTransformPoint(wp) : wp);
  }
  // The whole subtree takes on the scene of its new parent; becoming a root leaves the scene as it
  // was.
  if (parent) {
    Engine::Impl::TreeWalk walk(I, go);
    for (GameObject* g : walk.objects()) g->sceneHandle_ = parent->gameObject()->sceneHandle_;
  }
  I.SyncTree(go);
  I.MaybeCollect(Engine::Get().inFrame());
}

}  // namespace engine
