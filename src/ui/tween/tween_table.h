#pragma once
// What the UI tweens' per-frame step reads and writes, for every tween
// component, in one dense array in the order the components were made
// (their update order): the settings the step reads, the run's state and a
// float tween's ends and value. The component keeps the rest (its
// callbacks, curve and finish lists) and a slot into this table; the
// engine's update pass steps a tween through its slot without reading the
// component (engine/objects/component.h, detail::SlotStepped).
#include <cstdint>
#include <vector>

#include "ui/tween/ease_manager.h"

namespace ui {

class UiTweener;

// One tween's hot state, a cache line.
struct TweenState {
  UiTweener* owner = nullptr;  // null once released (until the table closes the gap)
  float factor = 0.0f;
  float stepSize = 1000.0f;  // signed factor change per second
  float duration = 1.0f;
  float cachedDuration = 0.0f;  // the duration stepSize was last worked out for
  float startTime = 0.0f;
  float delay = 0.0f;
  // A float tween's start, end and stored value (UiTween<float>).
  float from = 0.0f, to = 0.0f, value = 0.0f;
  std::uint32_t slot = 0;
  EaseType method = EaseType::linear;
  std::uint8_t style = 0;  // UiTweener::Style
  bool ignoreTimeScale = true;
  bool started = false;  // the run has fixed its start time
  bool hasOnUpdate = false;
  bool plainValue = false;  // applies from + (to - from) * eased to `value` itself
};

// A tween as a caller may hold it: its slot and the slot's generation, so
// that a slot taken again by a newer tween does not read as the old one.
struct TweenHandle {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
};

class TweenTable {
 public:
  static TweenTable& Get() {
    // Never destroyed: components may outlive the statics at process exit.
    static TweenTable* table = new TweenTable();
    return *table;
  }

  // A new tween's slot, its state at the end of the array (the defaults of
  // a new component); grows the arrays only.
  std::uint32_t Acquire(UiTweener* owner);
  // The component is going: its state leaves the array, whose order is kept
  // (the gaps close together once they are as many as the live states).
  void Release(std::uint32_t slot);

  TweenState& at(std::uint32_t slot) { return states_[slots_[slot].dense]; }
  const TweenState& at(std::uint32_t slot) const { return states_[slots_[slot].dense]; }
  TweenHandle handle(std::uint32_t slot) const { return {slot, slots_[slot].generation}; }
  // The state of a tween still there, or null once it has gone.
  TweenState* Find(TweenHandle h);

  std::size_t live() const { return states_.size() - released_; }
  // The states in array order (gaps included: their owner is null).
  const std::vector<TweenState>& states() const { return states_; }

 private:
  struct Slot {
    std::uint32_t dense = 0;
    std::uint32_t generation = 0;
    bool used = false;
  };
  void Compact();

  std::vector<TweenState> states_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t released_ = 0;
};

}  // namespace ui
