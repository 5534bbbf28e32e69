#pragma once
// Animates a bare number that the caller reads back through `value` or in
// its onUpdate callback.
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenFloat : public UiTween<float> {
 public:
  static constexpr const char* kTypeName = "UiTweenFloat";
  static UiTweenFloat* Begin(engine::GameObject* go, float from, float to, float duration, float delay) {
    UiTweenFloat* t = UiTweener::Begin<UiTweenFloat>(go, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }

 protected:
  void ApplyFactor(float factor, bool) override { set_value(from + (to - from) * factor); }
};

}  // namespace ui
