#pragma once
// A box that cycles through its texts one line at a time: every 3 seconds of
// unscaled time a copy of the line template, with the next text, moves in 1
// second from the entry marker to the template's place while the line shown
// before moves to the exit marker and is destroyed there. After the last
// text it starts again from the first.
//
// The moves are the lines' own world-position tweens (a tween the template
// carries is reused, keeping its settings): they run on whatever the
// component does once begun. When a long frame runs several steps at once,
// each step's exit move takes the line the step before brought in, so every
// line leaves once and none is left behind. A frame of more than
// kMostStepsAtOnce intervals (the first one back after a long time away)
// passes over the texts of the intervals before those: their lines would
// come and go unseen, and a day away made 28,800 of them at once.
#include <string>
#include <vector>

#include "core/timers/timer.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/canvas.h"

namespace ui {

class UIAutoScrollText : public engine::Behaviour {
 public:
  static constexpr float kInterval = 3.0f;
  static constexpr float kMoveTime = 1.0f;
  static constexpr int kMostStepsAtOnce = 2;

  engine::UiRef<engine::Transform> chatText;   // the line template; its place is where lines rest
  engine::UiRef<engine::Transform> content;    // the lines' parent
  engine::UiRef<engine::Transform> bornPoint;  // where a line enters
  engine::UiRef<engine::Transform> gonePoint;  // where a line leaves
  std::vector<std::string> tempText;

  // A line with the text comes in; the current one leaves.
  void AddText(const std::string& text);
  // The line at rest, or null.
  engine::GameObject* currentLine() const { return currentLine_.get(); }
  // Lines under the content whose move is running now.
  int movingLines() const;

  void Start() override;
  void Update() override;

 private:
  void ShowNextText();
  void ScrollIn(engine::GameObject* line);
  void Leave(engine::GameObject* line);
  core::TimerMgr timers_;
  int nextIndex_ = 0;
  engine::Ref<engine::GameObject> currentLine_;
  engine::Ref<engine::GameObject> arriving_;  // the line whose entry move runs
};

}  // namespace ui
