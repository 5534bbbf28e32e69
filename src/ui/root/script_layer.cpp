/*
 * Gives the script side its overlays and the reconnection's silent switches through one stateless
 * object, which ScriptLayer hands out by reference.
 */
#include "ui/root/script_layer.h"

#include "ui/root/overlays/lua_bindings.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace ui {

namespace {
class Layer final : public script::IUiLayer {
 public:
  script::ScriptObject WaitingOverlay() override {
    return script::ScriptObject{[](lua_State* L) { PushWaitingOverlay(L); }};
  }
  script::ScriptObject FadeOverlay() override {
    return script::ScriptObject{[](lua_State* L) { PushFadeOverlay(L); }};
  }
  // GetInstance creates the overlay and requests its panel when none exists, so even switching a
  // mode off does that.
  void SetReconnectSilentMode(bool on) override { UI_Waiting_Panel_Manager::GetInstance().SetSilentMode(on); }
  void SetReconnectForceSilentMode(bool on) override {
    UI_Waiting_Panel_Manager::GetInstance().SetForceSilentMode(on);
  }
};
}  // namespace

script::IUiLayer& ScriptLayer() {
  static Layer layer;
  return layer;
}

}  // namespace ui
