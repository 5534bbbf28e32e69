#include "scenes/adventure/waypoint_walk.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/core/debug.h"
#include "engine/objects/transform.h"

namespace scenes {

void WaypointWalk::BeginSegment(engine::Transform* root, const engine::Vector3& to, float speed, float turnTime) {
  arrived = false;
  const engine::Vector3 direction = to - root->position();
  const float duration = glm::length(direction) / speed;
  if (!std::isfinite(duration)) {
    // A leg longer than any distance a float holds, or from a place where
    // no number is: a tween of it would never end, or blend from no number
    // and stay there. The root is put on the point and the leg is done.
    KillTweens();
    root->SetPosition(to);
    arrived = true;
    return;
  }
  std::weak_ptr<WaypointWalk> flag = weak_from_this();
  move = ui::Tweens::DOMove(root, to, duration);
  move->SetEase(ui::Ease::Linear).OnComplete([flag] {
    if (auto w = flag.lock()) w->arrived = true;
  });
  turn.reset();
  if (duration >= turnTime)
    turn = ui::Tweens::DORotateQuaternion(root, engine::LookRotation(direction, engine::vec::up), turnTime);
}

void WaypointWalk::KillTweens() {
  if (move) move->Kill(false);
  if (turn) turn->Kill(false);
  move.reset();
  turn.reset();
}

std::vector<engine::Vector3> WaypointWalk::Path(const std::vector<float>& numbers) {
  std::vector<engine::Vector3> path;
  path.reserve(numbers.size() / 3);
  for (std::size_t i = 0; i + 2 < numbers.size(); i += 3) {
    const engine::Vector3 p(numbers[i], numbers[i + 1], numbers[i + 2]);
    // No walk reaches a point where no number is: it is left out.
    if (!engine::Finite(p)) {
      engine::Debug::LogWarning("[WaypointWalk]waypoint " + std::to_string(i / 3) + " is no number: left out");
      continue;
    }
    path.push_back(p);
  }
  return path;
}

}  // namespace scenes
