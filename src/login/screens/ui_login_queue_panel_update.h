#pragma once
// The login queue window ("UI_LoginQueue_Panel", from the bundles): one text
// that the login flow composes (the player's place in the queue) and one
// button bound to the flow's action. It keeps no queue state of its own.
#include <functional>
#include <string>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "login/panel_views.h"

namespace login {

class UI_LoginQueue_Panel_Update : public engine::Behaviour, public ILoginQueuePanelView {
 public:
  static constexpr const char* kPanelName = "UI_LoginQueue_Panel";
  using ClickAction = ButtonHandler;

  // ---- set in the template ----
  engine::UiRef<engine::Text> m_TextContent;
  engine::UiRef<engine::Text> m_TextBtn;  // the label comes with the template
  engine::UiRef<engine::Button> m_Btn;

  // Shows the text and binds the button to the action (to OnCloseClick when
  // none); a later call replaces the binding.
  void ShowContent(const std::string& text, ClickAction onClick) override;
  // Changes the text only; the button keeps its action.
  void UpdateContent(const std::string& text) override;
  // Closes the window through the panel manager, giving back its bundle.
  void CloseUI() override;
  // The default action: closes the window.
  void OnCloseClick(engine::GameObject* clicked);
  // Bound by nothing; does nothing.
  void ButtonClick() {}

  // ---- what is shown (tests, diagnostics) ----
  std::string ContentText() const;
  engine::Button* ButtonWidget() const { return m_Btn.get(this); }

  // Registers the component kind for templates. Idempotent.
  static void Register();
};

}  // namespace login
