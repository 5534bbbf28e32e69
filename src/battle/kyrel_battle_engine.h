#pragma once
// Static access to the battle: whether it is paused (pooled objects stop
// counting down while it is), and the timeline's frame rate.
namespace battle {

class KyrelBattleEngine {
 public:
  static inline bool IsPause = false;
};

class KyrelCmtTimeLineCtrl {
 public:
  // Timeline frames per second: one frame every two logic steps of 1/60 s.
  static constexpr float FRAME_RATE = 30.0f;
};

}  // namespace battle
