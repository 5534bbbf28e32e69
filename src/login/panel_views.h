#pragma once
// What the login flow asks of the views of its screens, which live in the
// login screens (login/screens). Each view is a behaviour on its panel's
// object that also derives from its interface here, so the flow finds it
// with GetComponent<Interface>() on the panel it asked the panel manager for.
#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace login {

// The login screen's view (UI_Login_Panel_Update, "ui_login_panel" and
// "ui_review_login_panel").
class ILoginPanelView {
 public:
  virtual ~ILoginPanelView() = default;
  // Releases the screen's background and logo and closes its panel.
  virtual void CloseUI() = 0;
};

// The login queue window's view (UI_LoginQueue_Panel_Update, "UI_LoginQueue_Panel").
class ILoginQueuePanelView {
 public:
  using ButtonHandler = std::function<void(engine::GameObject*)>;
  virtual ~ILoginQueuePanelView() = default;
  // Sets the text and binds the button (replacing any earlier binding); with
  // no handler the button closes the window.
  virtual void ShowContent(const std::string& content, ButtonHandler onButtonClick) = 0;
  virtual void UpdateContent(const std::string& content) = 0;
  // Closes the window through the panel manager, keeping its template loaded.
  virtual void CloseUI() = 0;
};

}  // namespace login
