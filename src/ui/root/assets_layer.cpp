/*
 * Forwards the asset layer's calls to two UI services, the waiting panel (under one float type)
 * and the message boxes. The object holds no state, so each answer reflects the services as they
 * are at that moment.
 */
#include "ui/root/assets_layer.h"

#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace ui {

namespace {
class Layer final : public assets::IUiLayer {
 public:
  void ShowWaiting() override { UI_Waiting_Panel_Manager::GetInstance().ShowUI(FloatType::NORMALWAITTING); }
  void HideWaiting() override {
    if (UI_Waiting_Panel_Manager::Exists()) UI_Waiting_Panel_Manager::GetInstance().HideUI(FloatType::NORMALWAITTING);
  }
  void AskRetry(const std::string& content, std::function<void()> onOk, std::function<void()> onCancel) override {
    // Close and background get no callback. The defaults needUnique and needStack apply: while the
    // same content is pending, the request is dropped and neither onOk nor onCancel ever runs.
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel(std::string(), content, std::move(onOk),
                                                              std::move(onCancel), nullptr, nullptr);
  }
  // The message-box service's duplicate test keeps the repeated ask to one box.
  void ShowRetryBox(const std::string& content, std::function<void()> onOk) override {
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(std::string(), content, std::move(onOk));
  }
  bool RetryBoxStands(const std::string& content) const override {
    // Exists is tested first because GetInst would create a service just to answer the question.
    return UI_MessageBox_Manager::Exists() && UI_MessageBox_Manager::GetInst()->Stands(content);
  }
  void CloseMessageBox() override { UI_MessageBox_Manager::GetInst()->CloseUI(); }
  bool BoxOnScreen() const override {
    return UI_MessageBox_Manager::Exists() && UI_MessageBox_Manager::GetInst()->BoxView() != nullptr;
  }
};
}  // namespace

assets::IUiLayer& AssetsLayer() {
  static Layer layer;
  return layer;
}

}  // namespace ui
