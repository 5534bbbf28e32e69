/*
 * Passes the core's requests on to the waiting panel, fade, screen-switch and tween code, keeping
 * nothing itself.
 */
#include "ui/root/core_layer.h"

#include "ui/root/overlays/ui_fade_in_out_manager.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"
#include "ui/transitions/ui_switch_screen_update.h"
#include "ui/tween/tween_settings.h"

namespace ui {

namespace {
class Layer final : public core::IUiLayer {
 public:
  // The returned instance is not used; the call is made only so that the manager exists.
  void CreateWaitingOverlay() override { UI_Waiting_Panel_Manager::GetInstance(); }
  void SetWaitingOverlayForceSilent(bool on) override {
    UI_Waiting_Panel_Manager::GetInstance().SetForceSilentMode(on);
  }
  void ReleaseScreenSwitches() override { UI_SwitchScreen_Update::ReleaseAll(); }
  void CloseFade() override {
    // With no fade manager there is nothing to close, and GetInst is not called.
    if (UI_FadeInOut_Manager::IsExist()) UI_FadeInOut_Manager::GetInst().CloseUI();
  }
  void ApplyTweenDefaults() override { TweenSettings::ApplyGameDefaults(); }
};
}  // namespace

core::IUiLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace ui
