#pragma once
// Counts a number in its object's text from `from` to `to`, rounded to
// `digits` decimals (halves to even).
#include <string>

#include "engine/ui/graphics.h"
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenText : public UiTween<float> {
 public:
  static constexpr const char* kTypeName = "UiTweenText";
  int digits = 0;  // 0 to 15

  static UiTweenText* Begin(engine::Text* text, float from, float to, float duration = 1.0f, float delay = 0.0f) {
    UiTweenText* t = UiTweener::Begin<UiTweenText>(text ? text->gameObject() : nullptr, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }
  // The number written for a factor (tests).
  static std::string Format(double v, int digits);

 protected:
  void ApplyFactor(float f, bool) override;

 private:
  engine::Ref<engine::Text> text_;
};

}  // namespace ui
