#pragma once
// The owner of the login queue window ("UI_LoginQueue_Panel"): creates it on
// first demand through the panel manager and forwards the text and the close
// request to its view (ILoginQueuePanelView). A window that was closed
// counts as none. Main thread only.
#include <functional>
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
  void OnPanelCreated(engine::GameObject* panel, const std::string& content, ButtonHandler onButtonClick);

  engine::Ref<engine::GameObject> panel_;
};

}  // namespace login
