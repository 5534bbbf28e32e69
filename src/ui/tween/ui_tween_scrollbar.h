#pragma once
// Animates a scrollbar's size (the share of the bar its handle covers), not
// its scroll value. Values above 1 wrap to their fractional part, so one run
// can fill the bar, start again from empty and fill it again; with NeedCarry
// a value of exactly 1 already wraps to 0.
#include <cmath>

#include "engine/core/debug.h"
#include "engine/ui/scrollbar.h"
#include "ui/tween/ui_tween.h"

namespace ui {

class UiTweenScrollbar : public UiTween<float> {
 public:
  static constexpr const char* kTypeName = "UiTweenScrollbar";
  bool NeedCarry = false;

  static UiTweenScrollbar* Begin(engine::Scrollbar* bar, float from, float to, float duration, float delay) {
    UiTweenScrollbar* t = UiTweener::Begin<UiTweenScrollbar>(bar ? bar->gameObject() : nullptr, duration);
    // The stored value takes `from`; the bar shows nothing until a step.
    if (t) t->Arm(from, to, duration, delay);
    return t;
  }
  // Looked up on every read.
  engine::Scrollbar* cacheScrollbar() {
    scrollbar_ = engine::Ref<engine::Scrollbar>(gameObject()->GetComponent<engine::Scrollbar>());
    if (!scrollbar_) engine::Debug::LogError("'UiTweenScrollbar' can't find 'Scrollbar'");
    return scrollbar_.get();
  }
  void set_ScrollbarValue(float v) {
    engine::Scrollbar* bar = cacheScrollbar();
    if ((NeedCarry && v >= 1.0f) || (!NeedCarry && v > 1.0f)) v -= std::floor(v);
    if (bar) bar->set_size(v);
  }

 protected:
  void ApplyFactor(float f, bool) override { set_ScrollbarValue(Blend(from(), to(), f)); }

 private:
  engine::Ref<engine::Scrollbar> scrollbar_;
};

}  // namespace ui
