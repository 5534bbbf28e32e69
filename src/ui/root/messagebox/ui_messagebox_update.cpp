/*
 * Works the widgets of one message box and routes its clicks. Awake gives four buttons the same
 * handler, and OnButtonClick finds out which was pressed by comparing the clicked object with each
 * reference. The callbacks are read at click time, so they can be set or replaced after Awake. A
 * reference that resolves to nothing is skipped throughout, and CloseUI sets the flag that makes
 * later clicks go unanswered.
 */
#include "ui/root/messagebox/ui_messagebox_update.h"

#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "script/lua_behaviour.h"
#include "script/panel_manager.h"

namespace ui {

namespace {

void SetText(const engine::UiRef<engine::Text>& ref, const engine::Component* owner, const std::string& text) {
  if (engine::Text* t = ref.get(owner)) t->set_text(text);
}

}  // namespace

engine::GameObject* UI_MessageBox_Update::Resolve(const ObjectRef& ref) const {
  engine::Transform* t = ref.get(this);
  return t ? t->gameObject() : nullptr;
}

void UI_MessageBox_Update::Awake() {
  // Nothing in the client shows a title or a close button.
  if (engine::GameObject* close = Resolve(btn_close)) close->SetActive(false);
  if (engine::GameObject* title = Resolve(text_title_obj)) title->SetActive(false);

  // The handler holds this reference rather than a bare pointer, so it can test that the view
  // still exists before calling into it.
  engine::Ref<UI_MessageBox_Update> self(this);
  for (const ObjectRef* ref : {&btn_ok, &btn_cancel, &btn_close, &btn_bg}) {
    engine::GameObject* button = Resolve(*ref);
    if (!button) continue;
    auto* behaviour = button->GetComponent<script::LuaBehaviour>();
    // A LuaBehaviour already on the button is reused; one is added only where none is found.
    if (!behaviour) behaviour = button->AddComponent<script::LuaBehaviour>();
    behaviour->AddClick(button, [self](engine::GameObject* clicked) {
      if (self) self->OnButtonClick(clicked);
    });
  }
}

void UI_MessageBox_Update::SetTitleText(const std::string& text) { SetText(text_title, this, text); }
void UI_MessageBox_Update::SetContentText(const std::string& text) { SetText(text_content, this, text); }
void UI_MessageBox_Update::SetOkButtonText(const std::string& text) { SetText(text_btn_ok, this, text); }
void UI_MessageBox_Update::SetCancelButtonText(const std::string& text) { SetText(text_btn_cancel, this, text); }

void UI_MessageBox_Update::SetOkBtnIconShowState(bool show) {
  engine::GameObject* icon = Resolve(image_btn_icon_obj);
  if (icon && icon->activeSelf() != show) icon->SetActive(show);
}

void UI_MessageBox_Update::SetBtnShowState(bool okShow, bool cancelShow, bool bgShow) {
  // With (true, false, false) only the OK button of these three stays active. The close button has
  // no flag here and keeps the state Awake gave it.
  if (engine::GameObject* g = Resolve(btn_ok)) g->SetActive(okShow);
  if (engine::GameObject* g = Resolve(btn_cancel)) g->SetActive(cancelShow);
  if (engine::GameObject* g = Resolve(btn_bg)) g->SetActive(bgShow);
}

void UI_MessageBox_Update::CloseUI() {
  // Set before the panel manager is called, so a click arriving during the closing is already
  // refused.
  closed_ = true;
  script::PanelManager::ClosePanelUI(gameObject(), true);
}

void UI_MessageBox_Update::OnButtonClick(engine::GameObject* clicked) {
  // A box answers once: after its closing its buttons still stand until
  // the end of the frame, and a click there would run the answer again and
  // close whichever box came back in its place.
  if (!clicked || closed_) return;
  // Copied before the call: the callback usually closes this box, and may
  // open the next one, while it runs.
  Callback fn;
  // Matching is by object identity. An unresolved button gives null, which cannot match because a
  // null click was turned away above.
  if (clicked == Resolve(btn_ok)) {
    fn = m_OkFunc;
  } else if (clicked == Resolve(btn_cancel)) {
    fn = m_CancelFunc;
  } else if (clicked == Resolve(btn_close)) {
    fn = m_CloseFunc;
  } else if (clicked == Resolve(btn_bg)) {
    fn = m_BGFunc;
  } else {
    return;
  }
  // With no callback set the click does nothing and the box stays open. Only CloseUI sets closed_,
  // so a callback that leaves the box open runs again on the next click.
  if (fn) fn();
}

void RegisterMessageBoxComponents() {
  static engine::OncePerWorld once;
  if (!once.First()) return;
  engine::ComponentRegistry::Register<UI_MessageBox_Update>("UI_MessageBox_Update", [](auto& f, auto& v) {
    using engine::RefPath;
    // Each reference needs its own entry to be carried by a template; the callbacks have none and
    // are set at run time.
    f("node_dialog", RefPath(v.node_dialog));
    f("btn_bg", RefPath(v.btn_bg));
    f("btn_close", RefPath(v.btn_close));
    f("btn_ok", RefPath(v.btn_ok));
    f("image_btn_icon_obj", RefPath(v.image_btn_icon_obj));
    f("btn_cancel", RefPath(v.btn_cancel));
    f("text_title_obj", RefPath(v.text_title_obj));
    f("text_btn_ok", RefPath(v.text_btn_ok));
    f("text_btn_cancel", RefPath(v.text_btn_cancel));
    f("text_title", RefPath(v.text_title));
    f("text_content", RefPath(v.text_content));
    f("image_btn_icon", RefPath(v.image_btn_icon));
  });
}

}  // namespace ui
