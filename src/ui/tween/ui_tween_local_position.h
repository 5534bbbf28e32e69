#pragma once
// Moves its object's local position in a straight line between two local
// positions; `value` is that local position, so the set-to-current
// operations work on it. Scroll views and sorted rows slide with it.
#include "engine/math/math.h"
#include "engine/objects/transform.h"
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenLocalPosition : public UiTween<engine::Vector3> {
 public:
  static constexpr const char* kTypeName = "UiTweenLocalPosition";
  static UiTweenLocalPosition* Begin(engine::GameObject* go, const engine::Vector3& from, const engine::Vector3& to,
                                     float duration = 1.0f, float delay = 0.0f) {
    UiTweenLocalPosition* t = UiTweener::Begin<UiTweenLocalPosition>(go, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }
  engine::Vector3 value() const override { return transform()->localPosition(); }
  void set_value(const engine::Vector3& v) override { transform()->SetLocalPosition(v); }

 protected:
  void ApplyFactor(float f, bool) override { set_value(Blend(from(), to(), f)); }
};

}  // namespace ui
