#pragma once
// A box that cycles through its texts one line at a time: every 3 seconds of
// unscaled time a copy of the line template, with the next text, moves in 1
// second from the entry marker to the template's place while the line shown
// before moves to the exit marker and is destroyed there. After the last
// text it starts again from the first.
//
// When a long frame runs several steps at once, each step's exit move takes
// the line the step before brought in, so every line leaves once and none
// is left behind. The moves run in this component's frames: they pause while
// it is disabled and end with it.
#include <string>
#include <vector>

#include "core/timers/timer.h"
#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/canvas.h"

namespace ui {

class UIAutoScrollText : public engine::Behaviour {
 public:
  static constexpr float kInterval = 3.0f;
  static constexpr float kMoveTime = 1.0f;

  engine::UiRef<engine::Transform> chatText;   // the line template; its place is where lines rest
  engine::UiRef<engine::Transform> content;    // the lines' parent
  engine::UiRef<engine::Transform> bornPoint;  // where a line enters
  engine::UiRef<engine::Transform> gonePoint;  // where a line leaves
  std::vector<std::string> tempText;

  // A line with the text comes in; the current one leaves.
  void AddText(const std::string& text);
  // The line at rest (or the last to come in), or null.
  engine::GameObject* currentLine() const { return currentLine_.get(); }
  // Lines moving now.
  int movingLines() const { return static_cast<int>(moves_.size()); }

  void Start() override;
  void Update() override;

 private:
  struct Move {
    engine::Ref<engine::GameObject> line;
    engine::Vector3 from{0.0f}, to{0.0f};
    float elapsed = 0.0f;
    bool leaving = false;
  };
  void ShowNextText();
  void Leave(engine::GameObject* line);
  core::TimerMgr timers_;
  int nextIndex_ = 0;
  engine::Ref<engine::GameObject> currentLine_;
  std::vector<Move> moves_;
};

}  // namespace ui
