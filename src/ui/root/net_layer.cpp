#include "ui/root/net_layer.h"

#include <utility>

#include "ui/root/messagebox/hint_box.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace ui {

namespace {
class Layer final : public net::IUiLayer {
 public:
  // OK closes the box, then acts.
  void ShowHintMessageBox(int hintId, std::function<void()> onOk) override { ShowHintBox(hintId, std::move(onOk)); }
  // The role requests wait as network waits.
  void HideNetWait() override {
    if (UI_Waiting_Panel_Manager::Exists()) UI_Waiting_Panel_Manager::GetInstance().HideUI(FloatType::NETCONNECTING);
  }
};
}  // namespace

net::IUiLayer& NetLayer() {
  static Layer layer;
  return layer;
}

}  // namespace ui
