#pragma once
// A scrollbar: a handle whose share of the bar is `size` and whose place
// along it is `value`, both 0..1, growing in `direction`. A ScrollRect that
// names it keeps both in step with its content and moves its content when
// code sets the value; anything may listen to onValueChanged.
#include "engine/ui/event.h"
#include "engine/ui/selectables.h"

namespace engine {

class Scrollbar : public Selectable {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  // Raised with the new value whenever the stored value changes through set_value.
  Event<float> onValueChanged;
  Direction direction = Direction::LeftToRight;
  int numberOfSteps = 0;  // 0: continuous

  float value() const { return value_; }
  // Clamped to 0..1 (and to the steps); raises onValueChanged only when the
  // stored value changes. A value that is not a number is ignored.
  void set_value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float size() const { return size_; }
  // Clamped to 0..1 (a value outside, negative ones included, is bounded here).
  void set_size(float s);
  // The axis the value runs along: 0 for a horizontal bar, 1 for a vertical one.
  int axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
  void CopyFrom(const Component& other) override;

 private:
  void Set(float v, bool notify);
  float value_ = 0.0f;
  float size_ = 0.2f;
};

}  // namespace engine
