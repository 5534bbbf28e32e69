#pragma once
// The scene's control of the game's speed: ChangeTime sets the global time
// scale (1 normal speed, 0 stopped, 2 double), clamped to 0..100; a value
// that is not a number changes nothing.
#include "engine/objects/component.h"

namespace demos {

class World : public engine::Behaviour {
 public:
  static constexpr float kMaxScale = 100.0f;
  void ChangeTime(float scale);
};

}  // namespace demos
