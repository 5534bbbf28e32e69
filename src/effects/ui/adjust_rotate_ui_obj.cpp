/*
 * Awake records the starting sizes of container and elements; Update rescales the elements from
 * them whenever the container's size changes.
 */
#include "effects/ui/adjust_rotate_ui_obj.h"

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace effects {

void AdjustRotateUIObj::Awake() {
  selfRt_ = gameObject()->rectTransform();
  if (!selfRt_) return;
  initSize_ = lastSize_ = selfRt_->sizeDelta();
  for (auto* list : {&horObjs, &verObjs})
    for (UIRotateObj& o : *list)
      if (engine::RectTransform* rt = o.uiRt.get(this)) o.initSize = rt->sizeDelta();
}

void AdjustRotateUIObj::Update() {
  if (!selfRt_) return;
  const engine::Vector2 size = selfRt_->sizeDelta();
  if (size == lastSize_) return;
  // A zero starting width allows no ratio. Going from 200 to 300 gives r = 1.5, so a starting
  // height of 40 becomes 60; scaling from initSize keeps repeated changes from compounding.
  if (size.x != lastSize_.x && initSize_.x != 0.0f) {
    const float r = size.x / initSize_.x;
    for (UIRotateObj& o : horObjs)
      if (engine::RectTransform* rt = o.uiRt.get(this))
        rt->SetSizeDelta(engine::Vector2(rt->sizeDelta().x, r * o.initSize.y));
  }
  if (size.y != lastSize_.y && initSize_.y != 0.0f) {
    const float r = size.y / initSize_.y;
    for (UIRotateObj& o : verObjs)
      if (engine::RectTransform* rt = o.uiRt.get(this))
        rt->SetSizeDelta(engine::Vector2(r * o.initSize.x, rt->sizeDelta().y));
  }
  lastSize_ = size;
}

}  // namespace effects
