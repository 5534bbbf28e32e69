/*
 * Keeps the axes as name and value pairs in one shared list, which SetAxis updates or extends,
 * GetAxis scans, and the registered reset empties.
 */
#include "ui/interaction/joystick_axes.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/resets.h"

namespace ui {

namespace {
// A handful of axes: a flat list, searched by name.
std::vector<std::pair<std::string, float>>& Axes() {
  static std::vector<std::pair<std::string, float>> axes;
  return axes;
}
}  // namespace

float JoystickAxes::GetAxis(std::string_view name) {
  for (const auto& [n, v] : Axes())
    if (n == name) return v;
  return 0.0f;
}

void JoystickAxes::SetAxis(std::string_view name, float value) {
  // Infinities become 0 as well as NaN, so readers never get a non-finite value.
  if (!std::isfinite(value)) value = 0.0f;
  for (auto& [n, v] : Axes()) {
    if (n == name) {
      v = value;
      return;
    }
  }
  Axes().emplace_back(std::string(name), value);
}

// Dropping the entries is enough, since GetAxis falls through to 0 for a missing name.
void JoystickAxes::Reset() { Axes().clear(); }

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"ui::JoystickAxes", engine::reset_rank::kUi,
                                                        [] { JoystickAxes::Reset(); }};
}  // namespace

}  // namespace ui
