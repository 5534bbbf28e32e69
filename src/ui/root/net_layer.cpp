#include "ui/root/net_layer.h"

#include <string>

#include "config/language_service.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace ui {

namespace {
class Layer final : public net::IUiLayer {
 public:
  // OK closes the box, then acts.
  void ShowHintMessageBox(int hintId, std::function<void()> onOk) override {
    const std::string text =
        config::LanguageService::Instance().GetFromFile(config::TextType::HINT, hintId).value_or(std::string());
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK("", text, [onOk = std::move(onOk)] {
      UI_MessageBox_Manager::GetInst()->CloseUI();
      if (onOk) onOk();
    });
  }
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
