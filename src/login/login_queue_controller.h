#pragma once
// The owner of the login queue window ("UI_LoginQueue_Panel"): creates it on
// first demand through the panel manager and forwards the text and the close
// request to its view (ILoginQueuePanelView). A window that was closed
// counts as none; one still on its way when it is closed, or asked for
// again, is closed as it arrives. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "engine/objects/object.h"
#include "login/panel_views.h"

namespace engine {
class GameObject;
}

namespace login {

class LoginQueueController {
 public:
  static constexpr const char* kPanelName = "UI_LoginQueue_Panel";
  using ButtonHandler = ILoginQueuePanelView::ButtonHandler;

  static LoginQueueController& Instance();

  // Shows the window with the text and the button's handler (creating it when
  // none is open).
  void ShowLoginQueueUI(const std::string& content, ButtonHandler onButtonClick);
  // Replaces the text of an open window; nothing otherwise.
  void UpdateContent(const std::string& content);
  // Closes an open window; nothing otherwise.
  void CloseNoticeUI();

  // The open window's view, or null.
  ILoginQueuePanelView* queuePanel() const;

  static void ResetForTests();

 private:
  // What the window on its way is to show when it arrives.
  struct Pending {
    std::string content;
    ButtonHandler onButtonClick;
  };

  void OnPanelCreated(engine::GameObject* panel, const std::shared_ptr<Pending>& request);

  engine::Ref<engine::GameObject> panel_;
  std::shared_ptr<Pending> pending_;  // the window asked for and still wanted; null: none
};

}  // namespace login
