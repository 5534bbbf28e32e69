#pragma once
// Moves the local scale of its object's UI rectangle.
#include "engine/objects/transform.h"
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenScale : public UiTween<engine::Vector3> {
 public:
  static constexpr const char* kTypeName = "UiTweenScale";
  UiTweenScale() {
    set_from(engine::Vector3(1.0f));
    set_to(engine::Vector3(1.0f));
  }
  static UiTweenScale* Begin(engine::GameObject* go, const engine::Vector3& from, const engine::Vector3& to,
                             float duration = 1.0f, float delay = 0.0f) {
    UiTweenScale* t = UiTweener::Begin<UiTweenScale>(go, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }
  engine::RectTransform* cachedRectTransform() {
    if (!rect_) rect_ = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    return rect_.get();
  }
  engine::Vector3 value() const override { return transform()->localScale(); }
  void set_value(const engine::Vector3& v) override {
    if (engine::RectTransform* r = cachedRectTransform()) r->SetLocalScale(v);
  }

 protected:
  void ApplyFactor(float f, bool) override { set_value(Blend(from(), to(), f)); }

 private:
  engine::Ref<engine::RectTransform> rect_;
};

}  // namespace ui
