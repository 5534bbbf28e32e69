#include "scenes/social/ray_hit_comparer.h"

#include <algorithm>
#include <cmath>

namespace scenes {

const RayHitComparer RayHitComparer::Comparer{};

int RayHitComparer::Compare(const engine::RaycastHit& a, const engine::RaycastHit& b) const {
  const float x = a.distance;
  const float y = b.distance;
  if (x < y) return -1;
  if (x > y) return 1;
  if (x == y) return 0;
  // At least one NaN: a NaN sorts before every number, NaNs are equal.
  const bool xn = std::isnan(x);
  const bool yn = std::isnan(y);
  if (xn && yn) return 0;
  return xn ? -1 : 1;
}

void RayHitComparer::Sort(std::vector<engine::RaycastHit>& hits) const {
  std::sort(hits.begin(), hits.end(), *this);
}

}  // namespace scenes
