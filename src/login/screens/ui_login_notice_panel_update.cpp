#include "login/screens/ui_login_notice_panel_update.h"

#include <memory>
#include <utility>

#include "config/client_config.h"
#include "config/string_const.h"
#include "config/value.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/transform.h"
#include "ui/lists/install_lists.h"
#include "launch/config/launch_paths.h"
#include "launch/config/server_list_config.h"
#include "script/lua_behaviour.h"
#include "script/panel_manager.h"

namespace login {
namespace {

using Key = launch::NoticeInfoValueEnum;

// A field of the notice, read with its name added to what goes wrong (the
// notice manager logs it).
template <class Read>
auto Field(Key key, Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::exception& e) {
    throw config::ConfigError(config::ConfigError::Kind::Format,
                              "notice field \"" + std::string(launch::NoticeInfoKeyText(key)) + "\": " + e.what());
  }
}

std::string BuiltIn(int id) {
  const std::string* text = config::StringConst::GetText(id);
  return text ? *text : std::string();
}

std::vector<std::string> SplitLines(const std::string& content) {
  const std::string& separator = UI_LoginNotice_Panel_Update::ContentLineSeparators[0];
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = content.find(separator, start);
    const std::size_t end = at == std::string::npos ? content.size() : at;
    if (end > start) lines.push_back(content.substr(start, end - start));
    if (at == std::string::npos) return lines;
    start = at + separator.size();
  }
}

// Notice links come from the downloaded notice file: only a web page or a
// store is handed to the platform.
void OpenLink(const std::string& url) {
  if (launch::IsOpenableUrl(url)) {
    engine::Application::OpenURL(url);
  } else {
    engine::Debug::LogError("[Notice] refused to open the link " + url);
  }
}

// What one show binds to the button when the caller gave an action.
struct ClickBinding {
  launch::NoticeClick onClick;
  bool closeOnClick = false;
  engine::Ref<UI_LoginNotice_Panel_Update> window;
  std::uint64_t show = 0;  // the window's show this binding belongs to

  void Run(engine::GameObject* pressed) const {
    // Copied: the action may show the next notice in this window, which
    // replaces the button's listener and this binding with it.
    const launch::NoticeClick action = onClick;
    const bool close = closeOnClick;
    const engine::Ref<UI_LoginNotice_Panel_Update> target = window;
    const std::uint64_t pressedShow = show;
    action(pressed);
    // A notice the action showed in this window stays: its own skip decides.
    if (close && target && target->ShowCount() == pressedShow) target->CloseUI();
  }
};

}  // namespace

void UI_LoginNotice_Panel_Update::ShowByNoticeInfo(const launch::NoticeInfo& info, launch::NoticeClick onClick,
                                                   const std::string& buttonText, const std::string& linkUrl) {
  // Everything is read before anything is shown: a field the notice file got
  // wrong throws out of here and leaves the window as it was.
  auto text = [&info](Key key) { return Field(key, [&] { return info.GetString(key); }); };
  auto number = [&info](Key key) { return Field(key, [&] { return info.GetInt(key); }); };
  const auto type = static_cast<launch::NoticeInfoType>(number(Key::type));
  std::string title = text(Key::title);
  std::string content = text(Key::content);
  std::string caption = buttonText.empty() ? text(Key::btntext) : buttonText;
  const std::string link = linkUrl.empty() ? text(Key::url) : linkUrl;
  const bool closeOnClick = number(Key::skip) != 0;
  if (number(Key::stringconst) == 0 && type == launch::NoticeInfoType::ForceUpdateNotice) {
    const launch::ServerListConfig& servers = launch::ServerListConfig::Instance();
    title = BuiltIn(kForceUpdateTitleId);
    content = config::FormatComposite(BuiltIn(kForceUpdateContentId),
                                      {config::Value(config::Client::Version()),
                                       config::Value(servers.GetServerMinVersoin().value_or(std::string())),
                                       config::Value(servers.GetServerMaxVersoin().value_or(std::string()))});
    caption = BuiltIn(kForceUpdateButtonId);
  }
  m_NoticeType = type;
  ShowByCustom(title, content, caption, link, std::move(onClick), closeOnClick);
}

void UI_LoginNotice_Panel_Update::ShowByCustom(const std::string& titleText, const std::string& contentText,
                                               const std::string& buttonText, const std::string& linkUrl,
                                               launch::NoticeClick onClick, bool closeOnClick) {
  ++showCount_;
  ui::InlinePicText* content = m_TextContent.get(this);
  if (ui::UIDiffSizeWarpContent* list = m_ContentWarp.get(this)) {
    if (content) content->gameObject()->SetActive(false);
    // A window shown again shows only the new lines.
    list->ClearItems();
    // Stored first: the list fills items while lines are added.
    m_ContentLines = SplitLines(contentText);
    if (content) {
      const engine::RectTransform* rt = content->rectTransform();
      const float width = rt ? rt->rect().width : 0.0f;
      for (std::size_t i = 0; i < m_ContentLines.size(); ++i) {
        content->set_text(m_ContentLines[i]);
        list->AddItem(static_cast<std::int32_t>(i), engine::Vector2(width, content->preferredHeight()),
                      static_cast<std::int32_t>(ui::UIDiffSizeWarpContent::LoadType::Default));
      }
    }
  } else if (content) {
    content->gameObject()->SetActive(true);
    content->set_text(contentText);
  }

  m_CloseOnClick = closeOnClick;
  engine::Text* title = m_TextTitle.get(this);
  if (title) title->set_text(titleText);
  engine::Text* caption = m_TextBtn.get(this);
  if (caption) caption->set_text(buttonText);
  const bool hasCaption = caption ? !caption->text().empty() : !buttonText.empty();
  m_Url = linkUrl;

  engine::Button* button = m_ButtonGoto.get(this);
  if (!button) return;
  engine::GameObject* buttonObject = button->gameObject();
  buttonObject->SetActive(hasCaption);
  // The panel manager gives every panel its script behaviour; a window made
  // otherwise binds through one on the button (made once).
  auto* behaviour = gameObject()->GetComponent<script::LuaBehaviour>();
  if (!behaviour) behaviour = buttonObject->GetComponent<script::LuaBehaviour>();
  if (!behaviour) behaviour = buttonObject->AddComponent<script::LuaBehaviour>();
  const engine::Ref<UI_LoginNotice_Panel_Update> self(this);
  if (onClick) {
    auto binding = std::make_shared<ClickBinding>();
    binding->onClick = std::move(onClick);
    binding->closeOnClick = closeOnClick;
    binding->window = self;
    binding->show = showCount_;
    behaviour->AddClick(buttonObject, [binding](engine::GameObject* pressed) { binding->Run(pressed); });
  } else {
    behaviour->AddClick(buttonObject, [self](engine::GameObject* pressed) {
      if (self) self->OnClickGoto(pressed);
    });
  }
}

// The built-in window keeps its template loaded for the next notice; the
// bundles' window gives back the hold its opening took (kept, each notice
// shown again would add one that nothing returns).
void UI_LoginNotice_Panel_Update::CloseUI() {
  script::PanelManager::ClosePanelUI(gameObject(), !script::PanelManager::IsFromBundle(gameObject()));
}

void UI_LoginNotice_Panel_Update::Awake() {
  if (ui::UIDiffSizeWarpContent* list = m_ContentWarp.get(this)) {
    const engine::Ref<UI_LoginNotice_Panel_Update> self(this);
    list->onInitializeItem = [self](engine::GameObject* item, std::int32_t index) {
      if (self) self->OnInitContentItem(item, index);
    };
  }
}

void UI_LoginNotice_Panel_Update::OnEnable() {
  ui::InlinePicText* content = m_TextContent.get(this);
  if (!content) return;
  const engine::Ref<UI_LoginNotice_Panel_Update> self(this);
  ui::InlinePicText::HrefClickEvent* ev = content->onHrefClick();
  if (!ev) return;
  hrefSource_ = engine::Ref<ui::InlinePicText>(content);
  hrefListener_ = ev->AddListener([self](const std::string& target) {
    if (self) self->OnClickHref(target);
  });
}

void UI_LoginNotice_Panel_Update::OnDisable() {
  if (ui::InlinePicText* content = hrefSource_.get())
    if (ui::InlinePicText::HrefClickEvent* ev = content->onHrefClick()) ev->RemoveListener(hrefListener_);
  hrefSource_.reset();
}

void UI_LoginNotice_Panel_Update::OnInitContentItem(engine::GameObject* item, std::int32_t index) {
  engine::Text* text = item ? item->GetComponent<engine::Text>() : nullptr;
  if (!text) return;
  // An item of an earlier show may stand beyond the current lines.
  const bool inRange = index >= 0 && static_cast<std::size_t>(index) < m_ContentLines.size();
  text->set_text(inRange ? m_ContentLines[static_cast<std::size_t>(index)] : std::string());
}

void UI_LoginNotice_Panel_Update::OnClickGoto(engine::GameObject* /*pressed*/) {
  // Read first: closing takes the window away.
  const std::string url = m_Url;
  if (m_CloseOnClick) CloseUI();
  if (!url.empty()) OpenLink(url);
}

void UI_LoginNotice_Panel_Update::OnClickHref(const std::string& target) { OpenLink(target); }

std::string UI_LoginNotice_Panel_Update::Title() const {
  const engine::Text* t = m_TextTitle.get(this);
  return t ? t->text() : std::string();
}

std::string UI_LoginNotice_Panel_Update::ButtonText() const {
  const engine::Text* t = m_TextBtn.get(this);
  return t ? t->text() : std::string();
}

std::string UI_LoginNotice_Panel_Update::ContentText() const {
  const ui::InlinePicText* t = m_TextContent.get(this);
  return t ? t->text() : std::string();
}

engine::GameObject* UI_LoginNotice_Panel_Update::ButtonObject() const {
  engine::Button* b = m_ButtonGoto.get(this);
  return b ? b->gameObject() : nullptr;
}

void UI_LoginNotice_Panel_Update::Register() {
  static engine::OncePerWorld once;
  once([] {
    ui::RegisterListComponents();
    ui::RegisterRichTextComponents();
    using View = UI_LoginNotice_Panel_Update;
    engine::ComponentRegistry::Register<View>("UI_LoginNotice_Panel_Update", [](auto& f, auto& v) {
      f("m_ObjBlackBG", engine::RefPath(v.m_ObjBlackBG));
      f("m_ObjBG0", engine::RefPath(v.m_ObjBG0));
      f("m_ObjBG", engine::RefPath(v.m_ObjBG));
      f("m_TextTitle", engine::RefPath(v.m_TextTitle));
      f("m_TextContent", engine::RefPath(v.m_TextContent));
      f("m_TextBtn", engine::RefPath(v.m_TextBtn));
      f("m_ButtonGoto", engine::RefPath(v.m_ButtonGoto));
      f("m_ContentWarp", engine::RefPath(v.m_ContentWarp));
    });
  });
}

}  // namespace login
