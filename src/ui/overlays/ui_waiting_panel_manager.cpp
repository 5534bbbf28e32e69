/*
 * Holds the wait overlay's state for the whole process and derives one showing flag from it. Each
 * show, hide or change of silent mode updates its own input and then calls Apply, which recomputes
 * the flag.
 */
#include "ui/overlays/ui_waiting_panel_manager.h"

namespace ui {

namespace {
std::unique_ptr<UI_Waiting_Panel_Manager>& Slot() {
  static std::unique_ptr<UI_Waiting_Panel_Manager> s;
  return s;
}
}  // namespace

UI_Waiting_Panel_Manager& UI_Waiting_Panel_Manager::GetInstance() {
  if (!Slot()) {
    Slot() = std::make_unique<UI_Waiting_Panel_Manager>();
    Slot()->Init();
  }
  return *Slot();
}

bool UI_Waiting_Panel_Manager::Exists() { return Slot() != nullptr; }
// References from GetInstance dangle after this; the next GetInstance starts afresh, with both
// silent modes off.
void UI_Waiting_Panel_Manager::DestroyInstance() { Slot().reset(); }

void UI_Waiting_Panel_Manager::Init() {
  enabled_ = true;
  normalCount_ = 0;
  connecting_ = false;
  Apply();
}

void UI_Waiting_Panel_Manager::ShowUI(FloatType type) {
  if (type == FloatType::NORMALWAITTING) {
    ++normalCount_;
  } else {
    // A flag, not a count: one connecting hide ends any number of connecting shows.
    connecting_ = true;
  }
  Apply();
}

void UI_Waiting_Panel_Manager::HideUI(FloatType type) {
  if (type == FloatType::NORMALWAITTING) {
    --normalCount_;
    if (normalCount_ < 1 && !connecting_) normalCount_ = 0;
  } else {
    connecting_ = false;
  }
  Apply();
}

void UI_Waiting_Panel_Manager::SetForceSilentMode(bool on) {
  if (forceSilent_ == on) return;
  forceSilent_ = on;
  Apply();
}

void UI_Waiting_Panel_Manager::SetSilentMode(bool on) {
  if (silent_ == on) return;
  silent_ = on;
  Apply();
}

void UI_Waiting_Panel_Manager::Apply() {
  // Silence only masks: waits begun meanwhile are still recorded and appear once it lifts.
  showing_ = enabled_ && !silent_ && !forceSilent_ && (connecting_ || normalCount_ > 0);
}

}  // namespace ui
