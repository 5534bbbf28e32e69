#pragma once
// Animates a bare 3-vector that the caller reads back through `value` or in
// its onUpdate callback.
#include "engine/math/math.h"
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenVector3 : public UiTween<engine::Vector3> {
 public:
  static constexpr const char* kTypeName = "UiTweenVector3";
  static UiTweenVector3* Begin(engine::GameObject* go, const engine::Vector3& from, const engine::Vector3& to,
                               float duration, float delay) {
    UiTweenVector3* t = UiTweener::Begin<UiTweenVector3>(go, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }

 protected:
  void ApplyFactor(float factor, bool) override { set_value(Blend(from(), to(), factor)); }
};

}  // namespace ui
