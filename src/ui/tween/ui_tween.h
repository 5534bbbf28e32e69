#pragma once
// The generic tween of a value of type T: a start (`from`), an end (`to`) and
// the current value behind `value`, which concrete tweens override to read
// and write the driven property itself. The four set-to-current operations
// copy between those.
#include "ui/tween/ui_tweener.h"

namespace ui {

template <class T>
class UiTween : public UiTweener {
 public:
  T from{};
  T to{};

  virtual T value() const { return value_; }
  virtual void set_value(const T& v) { value_ = v; }

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  void SetCurrentValueToStart() override { set_value(from); }
  void SetCurrentValueToEnd() override { set_value(to); }

 protected:
  // The shared steps of a value tween's Begin after Begin<T>: the start
  // shows at once, the ends and delay are kept, and a duration not above 0
  // applies the end.
  void Arm(const T& start, const T& end, float duration, float delayTime) {
    set_value(start);
    from = start;
    to = end;
    this->duration = duration;
    delay = delayTime;
    ArmEnd(duration);
  }

 private:
  T value_{};
};

}  // namespace ui
