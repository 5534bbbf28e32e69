#pragma once
// Animates a bare number that the caller reads back through `value` or in
// its onUpdate callback. Its step never leaves the tweens' table: the value
// is worked out there.
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenFloat : public UiTween<float> {
 public:
  static constexpr const char* kTypeName = "UiTweenFloat";
  UiTweenFloat() { MarkPlainValue(); }
  float value() const final { return UiTween<float>::value(); }
  void set_value(const float& v) final { UiTween<float>::set_value(v); }
  static UiTweenFloat* Begin(engine::GameObject* go, float from, float to, float duration, float delay) {
    UiTweenFloat* t = UiTweener::Begin<UiTweenFloat>(go, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }

 protected:
  void ApplyFactor(float factor, bool) final { set_value(Blend(from(), to(), factor)); }
};

}  // namespace ui
