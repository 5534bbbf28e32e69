/*
 * Keeps a scrollbar's value and size finite and within 0..1, storing a value before its listeners
 * hear of it.
 */
#include "engine/ui/scrollbar.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Scrollbar::Set(float v, bool notify) {
  if (!std::isfinite(v)) return;
  v = std::clamp(v, 0.0f, 1.0f);
  // With 5 steps, 0.6 becomes round(2.4) / 4 = 0.5; moves within one step then compare equal and
  // raise nothing.
  if (numberOfSteps > 1) v = std::round(v * static_cast<float>(numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
  if (v == value_) return;
  value_ = v;
  if (notify) onValueChanged.Invoke(value_);
}

void Scrollbar::set_size(float s) {
  if (!std::isfinite(s)) return;
  size_ = std::clamp(s, 0.0f, 1.0f);
}

void Scrollbar::CopyFrom(const Component& other) {
  Selectable::CopyFrom(other);
  const auto& o = static_cast<const Scrollbar&>(other);
  direction = o.direction;
  numberOfSteps = o.numberOfSteps;
  value_ = o.value_;
  size_ = o.size_;
  onValueChanged.CopyPersistentFrom(o.onValueChanged);
}

}  // namespace engine
