#pragma once
// Throws copies of a template object: from its start, a copy at the
// spawner's position and rotation at once and one more every 1 / spawnRate
// seconds of game time, each with a rigid body given one push in a random
// direction of a strength from forceMultiplier / 3 to forceMultiplier. It
// keeps at most maxCopies of its copies in the scene (the oldest goes first)
// and forgets those that something else destroyed. A spawner in a copy
// whose copies would come back to copy a template on the way again (the
// spawner's own object, or one above it) stays off.
#include <vector>

#include "engine/core/routine.h"
#include "engine/objects/component.h"

namespace demos {

class Spawner : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> obj;
  float spawnRate = 2.0f;        // copies a second; 0 (or less) makes the first only
  float forceMultiplier = 1.0f;  // the strongest push
  int maxCopies = 100;           // copies kept at once (at least 1)

  // The copies that stand, oldest first.
  const std::vector<engine::Ref<engine::GameObject>>& copies() const { return copies_; }

  void Start() override;

 private:
  engine::Routine SpawnRoutine();
  void SpawnOne();
  std::vector<engine::Ref<engine::GameObject>> copies_;
  // Whether copies of `tpl`, through the spawners it holds, come to copy a
  // template of `way` (or `tpl`) again.
  static bool ComesBack(const engine::GameObject* tpl, std::vector<const engine::GameObject*>& way);
  bool warnedEndless_ = false;
};

}  // namespace demos
