#pragma once
// A label of the game time in seconds near the screen's top-left corner,
// drawn in the GUI pass: cyan text of size 30 in (10, 10, 300, 50), two
// decimals with the decimal mark of the current locale ("3.00", "75.25").
#include <string>

#include "engine/render/gui.h"

namespace demos {

class Clock : public engine::GuiBehaviour {
 public:
  // The label's text for a time (the GUI pass draws it for Time::time()).
  static void Format(float seconds, std::string& out);

  void Awake() override;
  void OnGUI() override;

 private:
  const engine::Rect labelRect_{10.0f, 10.0f, 300.0f, 50.0f};
  engine::GUIStyle labelStyle_;
  std::string text_;
};

}  // namespace demos
