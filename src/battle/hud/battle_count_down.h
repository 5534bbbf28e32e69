#pragma once
// The countdown label of the battle screens: given a number of seconds, it
// shows the remaining whole seconds as plain decimal text in the UI text on
// its object, one lower each time the engine's fixed-step clock passes a
// whole second. It raises nothing when it runs out; the scripts read
// m_countNumber (below 0 once run out, the text staying "0").
#include "engine/objects/component.h"

namespace battle {

class BattleCountDown : public engine::Behaviour {
 public:
  // The whole second of the fixed-step clock that the last frame saw.
  int m_currentTime = 0;
  // The counter; shown while it is 0 or more.
  int m_countNumber = 0;

  // Counts down from `seconds`: the next frame shows it, and each whole
  // second the clock passes afterwards takes one off. The counter reads
  // seconds + 1 until that frame, which takes the one off.
  void SetStartTime(int seconds);

  void Update() override;

 private:
  // Set by SetStartTime: the next frame takes the start's extra one off
  // whatever second the clock stands on.
  bool starting_ = false;
};

}  // namespace battle
