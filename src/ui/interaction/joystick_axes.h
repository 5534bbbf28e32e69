#pragma once
// The virtual joystick's axes as the scenes read them ("Horizontal" and
// "Vertical", each -1..1): the joystick widget (or a test) writes them, the
// movement of the own character reads them every frame. An axis never
// written reads 0. Main thread only.
#include <string>
#include <string_view>

namespace ui {

class JoystickAxes {
 public:
  static float GetAxis(std::string_view name);
  // A value that is not a number is refused (reads 0 then).
  static void SetAxis(std::string_view name, float value);
  // Every axis back to 0.
  static void Reset();
};

}  // namespace ui
