#pragma once
// The generic tween of a value of type T: a start (`from`), an end (`to`) and
// the current value behind `value`, which concrete tweens override to read
// and write the driven property itself. The four set-to-current operations
// copy between those. A float tween keeps its ends and stored value in the
// tweens' table beside the rest of what its step reads.
#include <type_traits>

#include "ui/tween/ui_tweener.h"

namespace ui {

template <class T>
class UiTween : public UiTweener {
  static constexpr bool kInTable = std::is_same_v<T, float>;
  // A float by value; another type where it is kept.
  using Read = std::conditional_t<kInTable, T, const T&>;

 public:
  Read from() const {
    if constexpr (kInTable) return state().from;
    else return from_;
  }
  void set_from(const T& v) {
    if constexpr (kInTable) state().from = v;
    else from_ = v;
  }
  Read to() const {
    if constexpr (kInTable) return state().to;
    else return to_;
  }
  void set_to(const T& v) {
    if constexpr (kInTable) state().to = v;
    else to_ = v;
  }

  virtual T value() const {
    if constexpr (kInTable) return state().value;
    else return value_;
  }
  virtual void set_value(const T& v) {
    if constexpr (kInTable) state().value = v;
    else value_ = v;
  }

  void SetStartToCurrentValue() override { set_from(value()); }
  void SetEndToCurrentValue() override { set_to(value()); }
  void SetCurrentValueToStart() override { set_value(from()); }
  void SetCurrentValueToEnd() override { set_value(to()); }

 protected:
  // The shared steps of a value tween's Begin after Begin<T>: the start
  // shows at once, the ends and delay are kept, and a duration not above 0
  // applies the end.
  void Arm(const T& start, const T& end, float duration, float delayTime) {
    set_value(start);
    set_from(start);
    set_to(end);
    set_duration(duration);
    set_delay(delayTime);
    ArmEnd(duration);
  }

 private:
  struct Empty {};
  [[no_unique_address]] std::conditional_t<kInTable, Empty, T> from_{};
  [[no_unique_address]] std::conditional_t<kInTable, Empty, T> to_{};
  [[no_unique_address]] std::conditional_t<kInTable, Empty, T> value_{};
};

}  // namespace ui
