#pragma once
// Moves the size delta of its object's UI rectangle.
#include "engine/objects/transform.h"
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenRect : public UiTween<engine::Vector2> {
 public:
  static constexpr const char* kTypeName = "UiTweenRect";
  static UiTweenRect* Begin(engine::RectTransform* rect, const engine::Vector2& from, const engine::Vector2& to,
                            float duration = 1.0f, float delay = 0.0f) {
    UiTweenRect* t = UiTweener::Begin<UiTweenRect>(rect ? rect->gameObject() : nullptr, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }
  engine::RectTransform* cacheRectTransform() {
    if (!rect_) rect_ = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    return rect_.get();
  }

 protected:
  void ApplyFactor(float f, bool) override {
    set_value(Blend(from(), to(), f));
    if (engine::RectTransform* r = cacheRectTransform()) r->SetSizeDelta(value());
  }

 private:
  engine::Ref<engine::RectTransform> rect_;
};

}  // namespace ui
