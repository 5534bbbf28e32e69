#pragma once
// Counts LeftTime seconds down on scaled time and writes "MM : SS" into the
// text on its object every counting frame (minutes keep growing past 59).
// It counts only when AutoStart is set; the last frame shows "00 : 00",
// never negative fields. A time of no end is not counted.
#include <limits>
#include <string>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/graphics.h"

namespace ui {

class UITimer : public engine::Behaviour {
 public:
  float LeftTime = 0.0f;
  bool AutoStart = false;

  // The text shown for `left` seconds remaining.
  static std::string Format(float left);
  bool isRunning() const { return isRunning_; }

  void Awake() override;
  void Start() override { isRunning_ = AutoStart; }
  void Update() override;

 private:
  engine::Ref<engine::Text> timeText_;
  bool isRunning_ = false;
  bool toldEndless_ = false;  // the error of a time of no end is logged once
  // The count itself, finer than LeftTime: a float of hours holds steps of
  // milliseconds only, so a frame's length taken off it would be rounded.
  // LeftTime gets it at every frame; a LeftTime other than the one last
  // given (set by a script or a caller) starts the count afresh.
  double left_ = 0.0;
  float leftGiven_ = std::numeric_limits<float>::quiet_NaN();  // none given yet
  std::string shown_;
};

}  // namespace ui
