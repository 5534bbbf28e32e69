#pragma once
// The notice panel: the component on the root of the notice panel templates
// ("UIPrefab/UI_ServerNotice_Panel" among the built-in resources and
// "UI_ServerNotice2_Panel" in the bundles). The notice manager shows notices
// in it and finds it on a created panel as a NoticePanel, so that a fuller
// panel of the login screens can take its place by deriving from it.
#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/transform.h"
#include "engine/ui.h"

namespace launch {

class NoticeInfo;

// A button callback; it receives the pressed button's object (none when the
// notice was answered in a message box).
using NoticeClick = std::function<void(engine::GameObject*)>;

class NoticePanel : public engine::Behaviour {
 public:
  // Shows one notice entry: the caller's button text and link win over the
  // entry's own when they are not empty.
  virtual void ShowByNoticeInfo(const NoticeInfo& info, NoticeClick onClick, const std::string& btnText,
                                const std::string& url) = 0;
  virtual void ShowByCustom(const std::string& title, const std::string& content, const std::string& btnText,
                            const std::string& url, NoticeClick onClick, bool skip) = 0;
  // Closes the panel through the panel manager, which destroys it.
  virtual void CloseUI() = 0;
};

// The launcher's notice panel. The template sets its references (objects as
// the path of their transform below the root, texts as the path of their
// object).
class UI_LoginNotice_Panel_Update : public NoticePanel {
 public:
  static constexpr int kForceUpdateTitleId = 302;
  static constexpr int kForceUpdateContentId = 303;  // {0} client, {1} lowest, {2} highest version
  static constexpr int kForceUpdateButtonId = 304;

  // ---- set in the template ----
  engine::UiRef<engine::Text> text_title;
  engine::UiRef<engine::Text> text_content;
  engine::UiRef<engine::Transform> btn_ok;
  engine::UiRef<engine::Text> text_btn_ok;

  // Binds the button.
  void Awake() override;

  void ShowByNoticeInfo(const NoticeInfo& info, NoticeClick onClick, const std::string& btnText,
                        const std::string& url) override;
  void ShowByCustom(const std::string& title, const std::string& content, const std::string& btnText,
                    const std::string& url, NoticeClick onClick, bool skip) override;
  void CloseUI() override;

  // ---- what is shown (tests, diagnostics) ----
  const std::string& Title() const noexcept { return m_Title; }
  const std::string& Content() const noexcept { return m_Content; }
  const std::string& ButtonText() const noexcept { return m_BtnText; }
  const std::string& Url() const noexcept { return m_Url; }
  bool Skip() const noexcept { return m_Skip; }
  engine::GameObject* ButtonObject() const;
  // What the button does when pressed (the template's button calls it).
  void OnButtonClick();

 private:
  std::string m_Title, m_Content, m_BtnText, m_Url;
  NoticeClick m_OnClick;
  bool m_Skip = false;
  bool m_Closed = false;  // closing twice (callback, then skip) closes once
};

// Makes the panel's component kind known to templates (idempotent).
void RegisterNoticePanelComponents();

}  // namespace launch
