#include "login/login_queue_controller.h"

#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "script/panel_manager.h"

namespace login {

LoginQueueController& LoginQueueController::Instance() {
  static LoginQueueController c;
  return c;
}

ILoginQueuePanelView* LoginQueueController::queuePanel() const {
  engine::GameObject* go = panel_.get();
  return go ? go->GetComponent<ILoginQueuePanelView>() : nullptr;
}

void LoginQueueController::ShowLoginQueueUI(const std::string& content, ButtonHandler onButtonClick) {
  if (ILoginQueuePanelView* view = queuePanel()) {
    view->ShowContent(content, std::move(onButtonClick));
    return;
  }
  script::PanelManager::CreatePanel(
      kPanelName,
      [content, onButtonClick](engine::GameObject* panel) {
        Instance().OnPanelCreated(panel, content, onButtonClick);
      },
      false);
}

void LoginQueueController::OnPanelCreated(engine::GameObject* panel, const std::string& content,
                                          ButtonHandler onButtonClick) {
  ILoginQueuePanelView* view = panel ? panel->GetComponent<ILoginQueuePanelView>() : nullptr;
  panel_ = view ? panel : nullptr;
  if (view) view->ShowContent(content, std::move(onButtonClick));
}

void LoginQueueController::UpdateContent(const std::string& content) {
  if (ILoginQueuePanelView* view = queuePanel()) view->UpdateContent(content);
}

void LoginQueueController::CloseNoticeUI() {
  if (ILoginQueuePanelView* view = queuePanel()) view->CloseUI();
}

void LoginQueueController::ResetForTests() { Instance().panel_ = nullptr; }

namespace {
// The queue window's reference.
[[maybe_unused]] const engine::ResetRegistration kReset{"login::LoginQueueController", engine::reset_rank::kLogin,
                                                         [] { LoginQueueController::ResetForTests(); }};
}  // namespace

}  // namespace login
