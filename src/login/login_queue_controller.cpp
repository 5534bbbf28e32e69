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
  // The latest request is the one wanted: an earlier one still on its way
  // is closed when it comes.
  auto request = std::make_shared<Pending>();
  request->content = content;
  request->onButtonClick = std::move(onButtonClick);
  pending_ = request;
  script::PanelManager::CreatePanel(
      kPanelName, [request](engine::GameObject* panel) { Instance().OnPanelCreated(panel, request); }, false,
      [request] {
        // No window comes for this request: the queue goes on without one,
        // and the next request asks again.
        LoginQueueController& self = Instance();
        if (self.pending_ != request) return;
        self.pending_.reset();
        self.panel_ = nullptr;
      },
      // Left open, a panel that carries no queue window would never close
      // and no later queue could open the name.
      script::PanelManager::NeedsView<ILoginQueuePanelView>("queue window"));
}

void LoginQueueController::OnPanelCreated(engine::GameObject* panel, const std::shared_ptr<Pending>& request) {
  if (pending_ != request) {
    // The queue ended (or a later request took its place) while the window
    // loaded: a window left over the game would leave it at a press. Its
    // hold on the bundle goes with it (a later window holds its own).
    if (panel) script::PanelManager::ClosePanelUI(panel);
    return;
  }
  pending_.reset();
  ILoginQueuePanelView* view = panel ? panel->GetComponent<ILoginQueuePanelView>() : nullptr;
  panel_ = view ? panel : nullptr;
  if (view) view->ShowContent(request->content, std::move(request->onButtonClick));
}

void LoginQueueController::UpdateContent(const std::string& content) {
  if (ILoginQueuePanelView* view = queuePanel()) view->UpdateContent(content);
}

void LoginQueueController::CloseNoticeUI() {
  if (ILoginQueuePanelView* view = queuePanel()) view->CloseUI();
  else pending_.reset();  // a window still on its way is closed when it comes
}

void LoginQueueController::ResetForTests() {
  LoginQueueController& c = Instance();
  c.panel_ = nullptr;
  c.pending_.reset();
}

namespace {
// The queue window's reference.
[[maybe_unused]] const engine::ResetRegistration kReset{"login::LoginQueueController", engine::reset_rank::kLogin,
                                                         [] { LoginQueueController::ResetForTests(); }};
}  // namespace

}  // namespace login
