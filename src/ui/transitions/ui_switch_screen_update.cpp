#include "ui/transitions/ui_switch_screen_update.h"

#include <vector>

#include "engine/gameobject.h"
#include "engine/object.h"

namespace ui {

namespace {
struct SwitchState {
  std::vector<engine::Ref<engine::GameObject>> captures;
  bool open = false;
};
SwitchState& St() {
  static SwitchState s;
  return s;
}
}  // namespace

void UI_SwitchScreen_Update::AddCapture(engine::GameObject* capture) {
  if (capture) St().captures.emplace_back(capture);
}

std::size_t UI_SwitchScreen_Update::CaptureCount() { return St().captures.size(); }
void UI_SwitchScreen_Update::SetOpen(bool open) { St().open = open; }
bool UI_SwitchScreen_Update::IsOpen() { return St().open; }

void UI_SwitchScreen_Update::ReleaseAll() {
  St().open = false;
  auto captures = std::move(St().captures);
  St().captures.clear();
  for (auto& c : captures)
    if (c) engine::Object::Destroy(c.get());
}

}  // namespace ui
