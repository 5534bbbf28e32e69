#include "ui/overlays/ui_fade_in_out_manager.h"

#include <memory>

namespace ui {

namespace {
std::unique_ptr<UI_FadeInOut_Manager>& Slot() {
  static std::unique_ptr<UI_FadeInOut_Manager> s;
  return s;
}
}  // namespace

bool UI_FadeInOut_Manager::IsExist() { return Slot() != nullptr; }

UI_FadeInOut_Manager& UI_FadeInOut_Manager::GetInst() {
  if (!Slot()) Slot() = std::make_unique<UI_FadeInOut_Manager>();
  return *Slot();
}

void UI_FadeInOut_Manager::CloseUI() {
  callback_.Release();
  // Forgetting the instance ends it; nothing of it may run after this line.
  if (Slot().get() == this) Slot().reset();
}

}  // namespace ui
