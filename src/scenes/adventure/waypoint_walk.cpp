#include "scenes/adventure/waypoint_walk.h"

#include <glm/geometric.hpp>

#include "engine/objects/transform.h"

namespace scenes {

void WaypointWalk::BeginSegment(engine::Transform* root, const engine::Vector3& to, float speed, float turnTime) {
  arrived = false;
  const engine::Vector3 direction = to - root->position();
  const float duration = glm::length(direction) / speed;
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
  for (std::size_t i = 0; i + 2 < numbers.size(); i += 3) path.emplace_back(numbers[i], numbers[i + 1], numbers[i + 2]);
  return path;
}

}  // namespace scenes
