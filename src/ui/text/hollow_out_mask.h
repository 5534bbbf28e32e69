#pragma once
// A darkening graphic with a rectangular hole over a target rectangle (the
// tutorial's overlay). Its mesh is the mask's rect less the hole: eight
// vertices (the rect's corners, then the hole's) and eight triangles, two
// per band around the hole; without a hole it is the plain quad. With
// IsHollowEvent a touch inside the hole passes the mask and reaches what
// lies beneath; elsewhere the mask catches it.
//
// The hole is the box around the target's corners seen in the mask's own
// space, so a rotated or scaled target is covered, and it is clamped to the
// mask's rect; the touch test asks the same box, so what is drawn open is
// what lets touches through. Main thread only.
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/objects/scene_ref.h"
#include "engine/ui/graphics.h"

namespace ui {

class HollowOutMask final : public engine::Graphic {
 public:
  static constexpr float Sqrt2 = 1.4142135f;
  // The hole's mesh (8 corners, 8 triangles) has its room from the start: a
  // hole opened later builds it without allocating.
  HollowOutMask() { ReserveMesh(8, 24); }
  bool IsHollowEvent = false;

  // Puts the hole over the target (none: no hole, no refresh) at once.
  void SetTarget(engine::RectTransform* target);
  engine::RectTransform* Target() const { return m_Target.get(); }
  // The hole's corners in the mask's own space; both zero: no hole.
  engine::Vector2 HoleMin() const { return m_HoleMin; }
  engine::Vector2 HoleMax() const { return m_HoleMax; }
  engine::Rect Hole() const;
  bool AutoRefresh() const { return m_bAutoRefresh; }
  // The target and the auto-refresh switch as the scene gives them.
  template <class F, class M>
  static void SceneFields(F& f, M& m) {
    f("m_Target", engine::SceneRef(m.m_Target));
    f("m_bAutoRefresh", m.m_bAutoRefresh);
  }

  void OnPopulateMesh(engine::VertexHelper& vh) override;
  bool IsRaycastLocationValid(const engine::Vector2& screen, const engine::Camera* eventCamera) const override;
  // Follows the target while auto refresh is on: the hole is recomputed,
  // and the mesh marked dirty only when its corners moved.
  void Update() override;

 private:
  // A refresh that finds no usable target marks the mesh dirty when asked
  // (SetTarget does; the per-frame step only when the corners change).
  void RefreshHole(bool markWithoutHole);
  void SetHole(const engine::Vector2& min, const engine::Vector2& max);

  engine::Ref<engine::RectTransform> m_Target;
  bool m_bAutoRefresh = false;
  engine::Vector2 m_HoleMin{0.0f};
  engine::Vector2 m_HoleMax{0.0f};
};

}  // namespace ui
