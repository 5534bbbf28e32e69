#pragma once
// Moves the anchored position of its object's UI rectangle (x and y; z
// reads as 0).
#include "engine/objects/transform.h"
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenPosition : public UiTween<engine::Vector3> {
 public:
  static constexpr const char* kTypeName = "UiTweenPosition";
  static UiTweenPosition* Begin(engine::GameObject* go, const engine::Vector3& from, const engine::Vector3& to,
                                float duration = 1.0f, float delay = 0.0f) {
    UiTweenPosition* t = UiTweener::Begin<UiTweenPosition>(go, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }
  // The object's UI rectangle, looked up once (null on a plain transform).
  engine::RectTransform* cachedRectTransform() {
    if (!rect_) rect_ = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    return rect_.get();
  }
  engine::Vector3 value() const override {
    auto* r = dynamic_cast<engine::RectTransform*>(transform());
    return r ? engine::Vector3(r->anchoredPosition(), 0.0f) : engine::Vector3(0.0f);
  }
  void set_value(const engine::Vector3& v) override {
    if (engine::RectTransform* r = cachedRectTransform()) r->SetAnchoredPosition(engine::Vector2(v));
  }

 protected:
  void ApplyFactor(float f, bool) override { set_value(Blend(from(), to(), f)); }

 private:
  engine::Ref<engine::RectTransform> rect_;
};

}  // namespace ui
