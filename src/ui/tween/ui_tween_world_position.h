#pragma once
// Moves its object's world position in a straight line between two world
// positions; `value` is that world position. The auto-scrolling text runs one.
#include "engine/math/math.h"
#include "engine/objects/transform.h"
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenWorldPosition : public UiTween<engine::Vector3> {
 public:
  static constexpr const char* kTypeName = "UiTweenWorldPosition";
  static UiTweenWorldPosition* Begin(engine::GameObject* go, const engine::Vector3& from, const engine::Vector3& to,
                                     float duration = 1.0f, float delay = 0.0f) {
    UiTweenWorldPosition* t = UiTweener::Begin<UiTweenWorldPosition>(go, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }
  engine::Vector3 value() const override { return transform()->position(); }
  void set_value(const engine::Vector3& v) override { transform()->SetPosition(v); }

 protected:
  void ApplyFactor(float f, bool) override { set_value(Blend(from(), to(), f)); }
};

}  // namespace ui
