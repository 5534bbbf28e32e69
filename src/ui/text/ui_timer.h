#pragma once
// Counts LeftTime seconds down on scaled time and writes "MM : SS" into the
// text on its object every counting frame (minutes keep growing past 59).
// It counts only when AutoStart is set; the last frame shows "00 : 00",
// never negative fields. A time of no end is not counted.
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
  std::string shown_;
};

}  // namespace ui
