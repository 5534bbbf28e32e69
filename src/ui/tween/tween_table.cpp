/*
 * Stores tween states densely while giving each owner a slot number that stays fixed. A slot
 * records where its state now sits, and the state records its slot, so Compact can move states and
 * repair the link. Release only marks a gap and raises the generation, which makes older handles
 * fail in Find.
 */
#include "ui/tween/tween_table.h"

namespace ui {

std::uint32_t TweenTable::Acquire(UiTweener* owner) {
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({});
  }
  Slot& s = slots_[slot];
  s.dense = static_cast<std::uint32_t>(states_.size());
  s.used = true;
  // Growth can move the whole array, so references from at() or Find do not outlast an Acquire.
  TweenState& st = states_.emplace_back();
  st.owner = owner;
  st.slot = slot;
  return slot;
}

void TweenTable::Release(std::uint32_t slot) {
  if (slot >= slots_.size() || !slots_[slot].used) return;
  Slot& s = slots_[slot];
  states_[s.dense].owner = nullptr;
  s.used = false;
  ++s.generation;
  free_.push_back(slot);
  ++released_;
  // Closing the gaps costs the array's length; once they are as many as
  // the live states, each release has paid for its share.
  if (released_ >= 64 && released_ * 2 >= states_.size()) Compact();
}

TweenState* TweenTable::Find(TweenHandle h) {
  if (h.slot >= slots_.size()) return nullptr;
  const Slot& s = slots_[h.slot];
  if (!s.used || s.generation != h.generation) return nullptr;
  return &states_[s.dense];
}

void TweenTable::Compact() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (!states_[i].owner) continue;
    if (kept != i) states_[kept] = states_[i];
    slots_[states_[kept].slot].dense = static_cast<std::uint32_t>(kept);
    ++kept;
  }
  states_.resize(kept);
  released_ = 0;
}

}  // namespace ui
