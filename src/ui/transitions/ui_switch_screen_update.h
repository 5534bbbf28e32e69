#pragma once
// The screen-switch overlay and its cached capture objects. ReleaseAll
// closes the overlay and destroys every cached capture.
#include <cstddef>

namespace engine {
class GameObject;
}

namespace ui {

class UI_SwitchScreen_Update {
 public:
  // Keeps a capture object until ReleaseAll.
  static void AddCapture(engine::GameObject* capture);
  static std::size_t CaptureCount();
  static void SetOpen(bool open);
  static bool IsOpen();
  static void ReleaseAll();
};

}  // namespace ui
