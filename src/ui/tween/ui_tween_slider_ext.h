#pragma once
// Drives a slider's value from the eased factor itself: with `transpose`,
// from() - (f - to()) clamped to 0..1; without, f (its fractional part above 1).
#include <algorithm>
#include <cmath>

#include "engine/ui/selectables.h"
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenSliderExt : public UiTween<float> {
 public:
  static constexpr const char* kTypeName = "UiTweenSliderExt";
  bool transpose = false;

  static UiTweenSliderExt* Begin(engine::Slider* slider, float from, float to, float duration = 1.0f,
                                 float delay = 0.0f) {
    UiTweenSliderExt* t = UiTweener::Begin<UiTweenSliderExt>(slider ? slider->gameObject() : nullptr, duration);
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }
  engine::Slider* cacheSlider() {
    if (!slider_) slider_ = engine::Ref<engine::Slider>(gameObject()->GetComponent<engine::Slider>());
    return slider_.get();
  }
  void set_sliderValue(float v) {
    if (engine::Slider* s = cacheSlider()) s->set_value(v);
  }

 protected:
  void ApplyFactor(float f, bool) override {
    float v;
    if (transpose) v = std::clamp(from() - (f - to()), 0.0f, 1.0f);
    else v = f > 1.0f ? f - std::floor(f) : f;
    set_sliderValue(v);
  }

 private:
  engine::Ref<engine::Slider> slider_;
};

}  // namespace ui
