#include "ui/root/tools/rect_fixed_scale.h"

#include "engine/objects/gameobject.h"

namespace ui {

void RectFixedScale::Awake() { rect_ = engine::Ref<engine::RectTransform>(gameObject()->rectTransform()); }

void RectFixedScale::OnEnable() {
  engine::RectTransform* rt = rect_.get();
  if (!rt) return;
  const engine::Rect r = rt->rect();
  if (BaseOnWidth) {
    // A zero design width leaves no ratio to keep: the rectangle stays as it
    // is rather than taking an infinite or undefined height.
    if (StandSize.x == 0.0f) return;
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, r.width * StandSize.y / StandSize.x);
  } else {
    if (StandSize.y == 0.0f) return;  // the same for a zero design height
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, r.height * StandSize.x / StandSize.y);
  }
}

void RectFixedScale::CopyFrom(const engine::Component& other) {
  engine::Behaviour::CopyFrom(other);
  if (const auto* o = dynamic_cast<const RectFixedScale*>(&other)) {
    StandSize = o->StandSize;
    BaseOnWidth = o->BaseOnWidth;
  }
}

}  // namespace ui
