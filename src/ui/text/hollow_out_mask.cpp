#include "ui/text/hollow_out_mask.h"

#include <algorithm>

#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"

namespace ui {

void HollowOutMask::SetTarget(engine::RectTransform* target) {
  target_ = engine::Ref<engine::RectTransform>(target);
  autoRefresh_ = static_cast<bool>(target_);
  RefreshHole();
}

void HollowOutMask::Update() {
  if (autoRefresh_) RefreshHole();
}

void HollowOutMask::RefreshHole() {
  engine::RectTransform* target = target_.get();
  if (!target) {
    hole_ = {};
    return;
  }
  engine::Vector3 corners[4];
  target->GetWorldCorners(corners);
  engine::Vector2 lo(transform()->InverseTransformPoint(corners[0]));
  engine::Vector2 hi = lo;
  for (const engine::Vector3& c : corners) {
    const engine::Vector2 p(transform()->InverseTransformPoint(c));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  hole_ = engine::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool HollowOutMask::IsRaycastLocationValid(const engine::Vector2& screen, const engine::Camera* eventCamera) const {
  const engine::RectTransform* target = target_.get();
  if (!IsHollowEvent || !target) return true;
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(target, screen, eventCamera, local))
    return true;
  return !target->rect().Contains(local);
}

}  // namespace ui
