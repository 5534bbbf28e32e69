#pragma once
// Position, rotation and scale of a game object and its place in the
// hierarchy. Every object has exactly one; UI objects have a RectTransform.
// World values are computed through the parent chain on each read.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/math.h"

namespace engine {

namespace detail {
// Counts every change of any transform's placement or parent; the physics
// world compares it to know whether a collider may have moved.
inline std::uint64_t transformEpoch = 0;
// Counts every change of the hierarchy: a parent set or lost, a sibling
// moved; the UI renderer compares it to know whether its drawing order may
// have changed.
inline std::uint64_t hierarchyEpoch = 0;
}  // namespace detail

class Transform : public Component {
 public:
  ~Transform() override;

  // World placement.
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 eulerAngles() const { return ToEuler(rotation()); }
  void SetEulerAngles(const Vector3& degrees) { SetRotation(Euler(degrees)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  // Product of the scales up the chain (exact without rotated, non-uniform parents).
  Vector3 lossyScale() const;

  // Placement relative to the parent.
  virtual Vector3 localPosition() const { return localPosition_; }
  virtual void SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    Changed();
  }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q);
  Vector3 localEulerAngles() const { return ToEuler(localRotation_); }
  void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Euler(degrees)); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s) {
    localScale_ = s;
    Changed();
  }

  Vector3 forward() const { return rotation() * vec::forward; }
  Vector3 right() const { return rotation() * vec::right; }
  Vector3 up() const { return rotation() * vec::up; }
  void SetForward(const Vector3& f) { SetRotation(LookRotation(f, vec::up)); }
  void SetUp(const Vector3& u);
  void SetRight(const Vector3& r);

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  // Rotation only.
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const;
  // Rotation and scale, no translation.
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformVector(const Vector3& v) const;

  void Translate(const Vector3& by, Space relativeTo = Space::Self);
  void Translate(const Vector3& by, const Transform* relativeTo);
  void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float degrees, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
  // Turns forward towards the point, up towards worldUp; nothing when the
  // point is this position.
  void LookAt(const Vector3& worldPoint, const Vector3& worldUp = vec::up);
  void LookAt(const Transform* target, const Vector3& worldUp = vec::up);

  // Hierarchy.
  Transform* parent() const noexcept { return parent_; }
  Transform* root() const noexcept;
  // Keeps the world placement when worldPositionStays, else the local
  // values. Moving under an inactive parent deactivates (OnDisable) and
  // under an active one activates. A parent inside this object's own
  // subtree is refused with an error line.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const noexcept {
    Tidy();
    return static_cast<int>(children_.size());
  }
  Transform* GetChild(int index) const noexcept;
  int GetSiblingIndex() const noexcept;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(static_cast<int>(siblings().size()) - 1); }
  // A child by name, or a descendant by path "a/b" (inactive ones too).
  Transform* Find(std::string_view nameOrPath) const;
  bool IsChildOf(const Transform* ancestor) const noexcept;  // true for itself
  void DetachChildren();

  // The value of detail::transformEpoch at this transform's last change of
  // placement or parent (a move of an ancestor shows on the ancestor).
  std::uint64_t changeSerial() const noexcept { return changed_; }
  // The latest change serial of this transform and its ancestors: the world
  // placement is as it was while this stays the same.
  std::uint64_t placementSerial() const noexcept;
  // Whether this is a RectTransform (asked for on every UI graphic every
  // frame: cheaper than a dynamic_cast).
  bool isRect() const noexcept { return rect_; }

 protected:
  void Changed() noexcept { changed_ = ++detail::transformEpoch; }
  friend class GameObject;
  friend class Engine;
  friend struct EngineAccess;
  Transform() = default;
  // Copies placement and hierarchy links (used when converting to a RectTransform).
  void TakePlaceOf(Transform& old);
  using ChildList = std::vector<Transform*, detail::ObjectAllocator<Transform*>>;
  const ChildList& siblings() const;

  // The children list keeps each child's place in it, so that asking for a
  // sibling index costs nothing: places below orderedTo_ are exact, those
  // from it on are counted again (once) when one is asked for. A child that
  // leaves leaves a hole (null), removed in one pass before the list is next
  // read: a parent losing many children in a frame pays once, not per child.
  void AddChild(Transform* child);
  void RemoveChild(Transform* child) noexcept;
  void Tidy() const noexcept {
    if (holes_) RemoveHoles();
  }
  void RemoveHoles() const noexcept;
  // The child's place in children_ (holes counted).
  std::size_t PlaceOf(const Transform* child) const noexcept;

  Vector3 localPosition_{0.0f};
  Quaternion localRotation_ = kIdentity;
  Vector3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  mutable ChildList children_;
  mutable std::uint32_t orderedTo_ = 0;
  mutable std::uint32_t firstHole_ = 0;
  std::uint64_t changed_ = 0;
  bool rect_ = false;
  mutable bool holes_ = false;
  mutable std::uint32_t place_ = 0;  // in the parent's children_, exact below its orderedTo_
};

// The transform of UI objects: a rectangle placed by anchors in the parent's
// rectangle. anchoredPosition is the pivot's offset from the anchor point;
// size = parent size * (anchorMax - anchorMin) + sizeDelta. A rect transform
// with no rect parent has the size sizeDelta.
class RectTransform final : public Transform {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left, Right, Top, Bottom };

  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(const Vector2& v) {
    anchorMin_ = v;
    Changed();
  }
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(const Vector2& v) {
    anchorMax_ = v;
    Changed();
  }
  Vector2 pivot() const { return pivot_; }
  void SetPivot(const Vector2& v) {
    pivot_ = v;
    Changed();
  }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(const Vector2& v) {
    anchoredPosition_ = v;
    Changed();
  }
  Vector3 anchoredPosition3D() const { return {anchoredPosition_, z_}; }
  void SetAnchoredPosition3D(const Vector3& v) {
    anchoredPosition_ = Vector2(v);
    z_ = v.z;
    Changed();
  }
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(const Vector2& v) {
    sizeDelta_ = v;
    Changed();
  }
  // Lower-left and upper-right corners relative to the lower-left and
  // upper-right anchors.
  Vector2 offsetMin() const;
  void SetOffsetMin(const Vector2& v);
  Vector2 offsetMax() const;
  void SetOffsetMax(const Vector2& v);

  // The rectangle in this transform's own space (origin at the pivot).
  Rect rect() const;
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Corners in world space: lower-left, upper-left, upper-right, lower-right.
  void GetWorldCorners(Vector3 out[4]) const;
  void GetLocalCorners(Vector3 out[4]) const;

  // The local position follows the anchored position and the parent's rect.
  Vector3 localPosition() const override;
  void SetLocalPosition(const Vector3& p) override;

  RectTransform() { rect_ = true; }

 private:
  // Parent rect and this object's anchor reference point in parent space.
  Rect ParentRect() const;
  Vector2 AnchorReference() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{0.0f, 0.0f};
  Vector2 sizeDelta_{100.0f, 100.0f};
  float z_ = 0.0f;
};

}  // namespace engine
