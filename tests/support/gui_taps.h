#pragma once
// A player's tap on an immediate-mode GUI button, where the latest GUI pass
// drew it: GUI pixels run down from the screen's top, the screen's run up.
// The tap applies with the next frame.
#include <string_view>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/gui.h"

namespace test_support {

// False, and no tap, when the latest pass drew no button of that label.
inline bool TapGuiButton(std::string_view label) {
  for (const engine::GUIButton& b : engine::GUI::buttons())
    if (b.text == label) {
      const engine::Vector2 c = b.position.center();
      engine::Input::InjectTap(0, {c.x, static_cast<float>(engine::Screen::height()) - c.y});
      return true;
    }
  return false;
}

}  // namespace test_support
