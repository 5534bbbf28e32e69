#pragma once
// One walk of a doll's root node along waypoints, as the map walks and the
// island's walks run it: each segment is a linear position tween toward its
// point that marks the arrival when it completes and, for a segment that
// takes at least the turn time, a turn toward the point over that time.
// Held by shared pointer (the tweens' completion only marks a walk that
// still exists).
#include <memory>
#include <vector>

#include "engine/math/math.h"
#include "ui/tween/tween.h"

namespace engine {
class Transform;
}

namespace scenes {

struct WaypointWalk : std::enable_shared_from_this<WaypointWalk> {
  bool arrived = false;
  ui::TweenPtr move, turn;

  virtual ~WaypointWalk() = default;
  // Clears the arrival and starts the segment from the root's position to
  // `to` at `speed` units a second.
  void BeginSegment(engine::Transform* root, const engine::Vector3& to, float speed, float turnTime);
  // Stops both tweens where they are.
  void KillTweens();
  // The waypoints of x, y, z triples; one or two numbers left over are
  // ignored, and so is a triple that holds no number or an infinity (with
  // a warning). A leg too long for a float's distance is taken at once.
  static std::vector<engine::Vector3> Path(const std::vector<float>& numbers);
};

}  // namespace scenes
