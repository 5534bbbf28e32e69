#pragma once
// The client's one ordering of ray-cast hits: nearest first, by distance
// alone. Scenes that pick a tapped object sort every hit of their ray with
// the shared instance (Comparer) and choose from the sorted list.
//
// The three-way comparison of the distances counts a NaN as smaller than
// every number and equal to another NaN, so the order is total and a sort
// never meets an inconsistent answer.
#include <vector>

#include "engine/physics/physics.h"

namespace scenes {

class RayHitComparer {
 public:
  RayHitComparer() = default;

  // <0: a nearer than b; 0: the same distance; >0: a farther.
  int Compare(const engine::RaycastHit& a, const engine::RaycastHit& b) const;

  // As a strict weak ordering for the standard sorts.
  bool operator()(const engine::RaycastHit& a, const engine::RaycastHit& b) const { return Compare(a, b) < 0; }

  // Sorts the hits in place, nearest first (hits at the same distance in no
  // defined order).
  void Sort(std::vector<engine::RaycastHit>& hits) const;

  // The shared instance every caller passes.
  static const RayHitComparer Comparer;
};

}  // namespace scenes
