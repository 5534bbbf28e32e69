#include "login/screens/ui_login_queue_panel_update.h"

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "script/lua_behaviour.h"
#include "script/panel_manager.h"

namespace login {

void UI_LoginQueue_Panel_Update::ShowContent(const std::string& text, ClickAction onClick) {
  UpdateContent(text);
  engine::Button* button = m_Btn.get(this);
  if (!button) return;
  engine::GameObject* buttonObject = button->gameObject();
  auto* behaviour = gameObject()->GetComponent<script::LuaBehaviour>();
  if (!behaviour) behaviour = buttonObject->AddComponent<script::LuaBehaviour>();
  if (!onClick) {
    engine::Ref<UI_LoginQueue_Panel_Update> self(this);
    onClick = [self](engine::GameObject* clicked) {
      if (self) self->OnCloseClick(clicked);
    };
  }
  behaviour->AddClick(buttonObject, std::move(onClick));
}

void UI_LoginQueue_Panel_Update::UpdateContent(const std::string& text) {
  if (engine::Text* t = m_TextContent.get(this)) t->set_text(text);
}

// The window comes from its bundle, and each opening took a hold on it: the
// close gives that hold back (kept, every queue the player met would add one
// that nothing returns, and the bundle could never be unloaded).
void UI_LoginQueue_Panel_Update::CloseUI() { script::PanelManager::ClosePanelUI(gameObject()); }

void UI_LoginQueue_Panel_Update::OnCloseClick(engine::GameObject*) { CloseUI(); }

std::string UI_LoginQueue_Panel_Update::ContentText() const {
  const engine::Text* t = m_TextContent.get(this);
  return t ? t->text() : std::string();
}

void UI_LoginQueue_Panel_Update::Register() {
  static engine::OncePerWorld once;
  once([] {
    using View = UI_LoginQueue_Panel_Update;
    engine::ComponentRegistry::Register<View>("UI_LoginQueue_Panel_Update", [](auto& f, auto& v) {
      f("m_TextContent", engine::RefPath(v.m_TextContent));
      f("m_TextBtn", engine::RefPath(v.m_TextBtn));
      f("m_Btn", engine::RefPath(v.m_Btn));
    });
  });
}

}  // namespace login
