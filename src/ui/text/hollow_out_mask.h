#pragma once
// A darkening graphic with a rectangular hole over a target rectangle: the
// hole is the target's box in the mask's own space, recomputed at SetTarget
// and, while a target is set, in every frame so that it follows the target.
// With IsHollowEvent a touch inside the target passes the mask and reaches
// what lies beneath; otherwise the mask catches every touch on it. Main
// thread only.
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/ui/graphics.h"

namespace ui {

class HollowOutMask final : public engine::Graphic {
 public:
  bool IsHollowEvent = false;

  // Puts the hole over the target (none: no hole, no refresh) at once.
  void SetTarget(engine::RectTransform* target);
  engine::RectTransform* Target() const { return target_.get(); }
  // The hole in the mask's own space (empty without a target).
  engine::Rect Hole() const { return hole_; }
  bool AutoRefresh() const { return autoRefresh_; }

  bool IsRaycastLocationValid(const engine::Vector2& screen, const engine::Camera* eventCamera) const override;
  void Update() override;

 private:
  void RefreshHole();

  engine::Ref<engine::RectTransform> target_;
  engine::Rect hole_;
  bool autoRefresh_ = false;
};

}  // namespace ui
