#include "demos/world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"

namespace demos {

void World::ChangeTime(float scale) {
  if (std::isnan(scale)) return;
  engine::Time::SetTimeScale(std::clamp(scale, 0.0f, kMaxScale));
}

}  // namespace demos
