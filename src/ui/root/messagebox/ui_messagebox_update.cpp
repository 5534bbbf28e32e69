#include "ui/root/messagebox/ui_messagebox_update.h"

#include <nlohmann/json.hpp>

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

  engine::Ref<UI_MessageBox_Update> self(this);
  for (const ObjectRef* ref : {&btn_ok, &btn_cancel, &btn_close, &btn_bg}) {
    engine::GameObject* button = Resolve(*ref);
    if (!button) continue;
    auto* behaviour = button->GetComponent<script::LuaBehaviour>();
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
  if (engine::GameObject* g = Resolve(btn_ok)) g->SetActive(okShow);
  if (engine::GameObject* g = Resolve(btn_cancel)) g->SetActive(cancelShow);
  if (engine::GameObject* g = Resolve(btn_bg)) g->SetActive(bgShow);
}

void UI_MessageBox_Update::CloseUI() { script::PanelManager::ClosePanelUI(gameObject(), true); }

void UI_MessageBox_Update::OnButtonClick(engine::GameObject* clicked) {
  if (!clicked) return;
  // Copied before the call: the callback usually closes this box, and may
  // open the next one, while it runs.
  Callback fn;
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
  if (fn) fn();
}

namespace {

using nlohmann::json;
using View = UI_MessageBox_Update;

// One reference member of the view and its key in templates.
template <class T>
struct RefField {
  const char* key;
  engine::UiRef<T> View::*member;
};

const RefField<engine::Transform> kObjects[] = {
    {"node_dialog", &View::node_dialog},     {"btn_bg", &View::btn_bg},
    {"btn_close", &View::btn_close},         {"btn_ok", &View::btn_ok},
    {"image_btn_icon_obj", &View::image_btn_icon_obj}, {"btn_cancel", &View::btn_cancel},
    {"text_title_obj", &View::text_title_obj}};
const RefField<engine::Text> kTexts[] = {{"text_btn_ok", &View::text_btn_ok},
                                         {"text_btn_cancel", &View::text_btn_cancel},
                                         {"text_title", &View::text_title},
                                         {"text_content", &View::text_content}};
const RefField<engine::Image> kImages[] = {{"image_btn_icon", &View::image_btn_icon}};

template <class T, std::size_t N>
void ReadRefs(const View& v, json& j, const RefField<T> (&fields)[N]) {
  for (const auto& f : fields) {
    json path = (v.*f.member).ToJson(&v);
    if (!path.is_null()) j[f.key] = std::move(path);
  }
}

template <class T, std::size_t N>
void WriteRefs(View& v, const json& j, const RefField<T> (&fields)[N]) {
  for (const auto& f : fields)
    if (auto it = j.find(f.key); it != j.end()) (v.*f.member).FromJson(*it);
}

}  // namespace

void RegisterMessageBoxComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::ComponentRegistry::Register<View>(
      "UI_MessageBox_Update",
      [](const View& v, json& j) {
        ReadRefs(v, j, kObjects);
        ReadRefs(v, j, kTexts);
        ReadRefs(v, j, kImages);
      },
      [](View& v, const json& j) {
        WriteRefs(v, j, kObjects);
        WriteRefs(v, j, kTexts);
        WriteRefs(v, j, kImages);
      });
}

}  // namespace ui
