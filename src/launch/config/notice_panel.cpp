/*
 * Fills a login notice window with a title, a text, a button and a link, and handles the press of
 * its button. ShowByNoticeInfo resolves a notice entry into plain texts and hands them to
 * ShowByCustom, which stores them in the members and writes them to the text components. Awake
 * wires the button to OnButtonClick, which reads the stored members, so a press acts on whatever
 * was shown last. RegisterNoticePanelComponents ties the component references to their JSON keys.
 */
#include "launch/config/notice_panel.h"

#include <nlohmann/json.hpp>

#include "config/client_config.h"
#include "config/string_const.h"
#include "config/value.h"
#include "engine/application.h"
#include "engine/component_registry.h"
#include "engine/debug.h"
#include "launch/config/launch_paths.h"
#include "launch/config/notice_info.h"
#include "launch/config/server_list_config.h"
#include "script/lua_behaviour.h"
#include "script/panel_manager.h"

namespace launch {
namespace {

using Key = NoticeInfoValueEnum;

void SetText(const engine::UiRef<engine::Text>& ref, const engine::Component* owner, const std::string& text) {
  if (engine::Text* t = ref.get(owner)) t->set_text(text);
}

// An id without a text gives an empty string; used as the button caption, that makes ShowByCustom
// hide the button.
std::string BuiltIn(int id) {
  const std::string* text = config::StringConst::GetText(id);
  return text ? *text : std::string();
}

}  // namespace

// Null when btn_ok does not resolve. Awake and ShowByCustom test for that, while OnButtonClick
// passes the result to the callback as it is.
engine::GameObject* UI_LoginNotice_Panel_Update::ButtonObject() const {
  engine::Transform* t = btn_ok.get(this);
  return t ? t->gameObject() : nullptr;
}

void UI_LoginNotice_Panel_Update::Awake() {
  engine::GameObject* button = ButtonObject();
  if (!button) return;
  auto* behaviour = button->GetComponent<script::LuaBehaviour>();
  if (!behaviour) behaviour = button->AddComponent<script::LuaBehaviour>();
  // The handler keeps a Ref and tests it at each press instead of capturing a bare this, since a
  // click may arrive when the panel no longer exists.
  engine::Ref<UI_LoginNotice_Panel_Update> self(this);
  behaviour->AddClick(button, [self](engine::GameObject*) {
    if (self) self->OnButtonClick();
  });
}

void UI_LoginNotice_Panel_Update::ShowByNoticeInfo(const NoticeInfo& info, NoticeClick onClick,
                                                   const std::string& btnText, const std::string& url) {
  const auto type = static_cast<NoticeInfoType>(info.GetInt(Key::type));
  std::string title = info.GetString(Key::title);
  std::string content = info.GetString(Key::content);
  std::string button = btnText.empty() ? info.GetString(Key::btntext) : btnText;
  const std::string link = url.empty() ? info.GetString(Key::url) : url;
  const bool skip = info.GetInt(Key::skip) != 0;
  // Only a force-update entry whose stringconst is 0 takes the built-in texts. They replace even a
  // btnText given by the caller; the link and skip stay as resolved above.
  if (info.GetInt(Key::stringconst) == 0 && type == NoticeInfoType::ForceUpdateNotice) {
    const ServerListConfig& servers = ServerListConfig::Instance();
    title = BuiltIn(kForceUpdateTitleId);
    // The arguments are, in order, the client's version and the lower and upper end of the server
    // window; a missing end is shown as empty text.
    content = config::FormatComposite(BuiltIn(kForceUpdateContentId),
                                      {config::Value(config::Client::Version()),
                                       config::Value(servers.GetServerMinVersoin().value_or(std::string())),
                                       config::Value(servers.GetServerMaxVersoin().value_or(std::string()))});
    button = BuiltIn(kForceUpdateButtonId);
  }
  ShowByCustom(title, content, button, link, std::move(onClick), skip);
}

void UI_LoginNotice_Panel_Update::ShowByCustom(const std::string& title, const std::string& content,
                                               const std::string& btnText, const std::string& url,
                                               NoticeClick onClick, bool skip) {
  m_Title = title;
  m_Content = content;
  m_BtnText = btnText;
  m_Url = url;
  m_OnClick = std::move(onClick);
  m_Skip = skip;
  SetText(text_title, this, title);
  SetText(text_content, this, content);
  SetText(text_btn_ok, this, btnText);
  // Called with either value, so a notice with a caption brings back a button that an earlier one
  // without a caption had hidden.
  if (engine::GameObject* button = ButtonObject()) button->SetActive(!btnText.empty());
}

void UI_LoginNotice_Panel_Update::CloseUI() {
  if (m_Closed) return;
  // Set before the panel manager is called, so a repeated or nested CloseUI returns early and the
  // panel is handed over only once.
  m_Closed = true;
  script::PanelManager::ClosePanelUI(gameObject(), false);
}

void UI_LoginNotice_Panel_Update::OnButtonClick() {
  // Copied first: the callback may close this panel or show the next notice
  // in it while it runs.
  engine::Ref<UI_LoginNotice_Panel_Update> self(this);
  const NoticeClick onClick = m_OnClick;
  const bool skip = m_Skip;
  const std::string url = m_Url;
  // A callback takes the place of the link: when one is set, the url is not opened here.
  if (onClick) {
    onClick(ButtonObject());
    if (skip && self) self->CloseUI();
    return;
  }
  // Closing may destroy the panel, so what follows uses only the local url and no member.
  if (skip) CloseUI();
  if (url.empty()) return;
  // The link comes from the downloaded notice file: only a web page or a
  // store is opened.
  if (IsOpenableUrl(url)) {
    engine::Application::OpenURL(url);
  } else {
    engine::Debug::LogError("[Notice] refused to open the link " + url);
  }
}

void RegisterNoticePanelComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  using nlohmann::json;
  using View = UI_LoginNotice_Panel_Update;
  engine::ComponentRegistry::Register<View>(
      "UI_LoginNotice_Panel_Update",
      [](const View& v, json& j) {
        // A null path is left out, so its key is absent from the JSON; the reader below then keeps
        // the reference it already has.
        auto put = [&](const char* key, json path) {
          if (!path.is_null()) j[key] = std::move(path);
        };
        put("text_title", v.text_title.ToJson(&v));
        put("text_content", v.text_content.ToJson(&v));
        put("btn_ok", v.btn_ok.ToJson(&v));
        put("text_btn_ok", v.text_btn_ok.ToJson(&v));
      },
      [](View& v, const json& j) {
        if (auto it = j.find("text_title"); it != j.end()) v.text_title.FromJson(*it);
        if (auto it = j.find("text_content"); it != j.end()) v.text_content.FromJson(*it);
        if (auto it = j.find("btn_ok"); it != j.end()) v.btn_ok.FromJson(*it);
        if (auto it = j.find("text_btn_ok"); it != j.end()) v.text_btn_ok.FromJson(*it);
      });
}

}  // namespace launch
