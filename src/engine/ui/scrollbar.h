#pragma once
// A scrollbar: a handle whose share of the bar is `size` and whose place
// along it is `value`, both 0..1.
#include "engine/ui/event.h"
#include "engine/ui/selectables.h"

namespace engine {

class Scrollbar : public Selectable {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  Event<float> onValueChanged;
  Direction direction = Direction::LeftToRight;
  int numberOfSteps = 0;  // 0: continuous

  float value() const { return value_; }
  // Clamped to 0..1; raises onValueChanged only when the stored value changes.
  void set_value(float v);
  float size() const { return size_; }
  // Clamped to 0..1 (a value outside, negative ones included, is bounded here).
  void set_size(float s);
  void CopyFrom(const Component& other) override;

 private:
  float value_ = 0.0f;
  float size_ = 0.2f;
};

}  // namespace engine
