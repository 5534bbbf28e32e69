#pragma once
// The login notice window: one server notice at a time over the launcher,
// update and login screens (a title, a content text, at most one action
// button). It is the behaviour of both notice templates, the built-in
// "UIPrefab/UI_ServerNotice_Panel" and the bundles' "UI_ServerNotice2_Panel";
// the notice manager creates it, holds it as its notice panel and calls the
// show operations. A template may carry a line list for the content: the
// content is then cut into lines at every "\n|", each measured once with the
// hidden content text and shown as an item of the recycling list.
//
// Links in the content open when pressed (only without a line list: the
// content text is hidden then), the button opens the window's link when the
// caller gave no action; only web and store addresses are handed to the
// platform. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/ui/event.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "launch/config/notice_info.h"
#include "launch/config/notice_panel.h"
#include "ui/lists/ui_diff_size_warp_content.h"
#include "ui/richtext/inline_pic_text.h"

namespace login {

class UI_LoginNotice_Panel_Update : public launch::NoticePanel {
 public:
  static constexpr int kForceUpdateTitleId = 302;
  static constexpr int kForceUpdateContentId = 303;  // {0} client, {1} lowest, {2} highest version
  static constexpr int kForceUpdateButtonId = 304;
  // Where the content is cut into lines: a line feed followed by "|".
  static inline const std::array<std::string, 1> ContentLineSeparators{std::string("\n|")};

  // ---- set in the template ----
  engine::UiRef<engine::Transform> m_ObjBlackBG;
  engine::UiRef<engine::Transform> m_ObjBG0;
  engine::UiRef<engine::Transform> m_ObjBG;
  engine::UiRef<engine::Text> m_TextTitle;
  // The content; with a line list, the hidden text every line is measured with.
  engine::UiRef<ui::InlinePicText> m_TextContent;
  engine::UiRef<engine::Text> m_TextBtn;
  engine::UiRef<engine::Button> m_ButtonGoto;
  // ---- state ----
  std::string m_Url;  // opened by the button when the caller gave no action
  bool m_CloseOnClick = false;
  launch::NoticeInfoType m_NoticeType = launch::NoticeInfoType::None;
  engine::UiRef<ui::UIDiffSizeWarpContent> m_ContentWarp;  // the line list, when the template has one
  std::vector<std::string> m_ContentLines;

  // A configured notice: the caller's caption and link win over the
  // notice's own when they are not empty; a forced-update notice without
  // its own texts ("stringconst" 0) shows the launcher's texts.
  void ShowByNoticeInfo(const launch::NoticeInfo& info, launch::NoticeClick onClick, const std::string& buttonText,
                        const std::string& linkUrl) override;
  // Exactly these texts. With an action the button runs it (and then closes
  // the window when closeOnClick is set) and opens no link; without one it
  // closes the window when closeOnClick is set and opens the link. A later
  // show replaces the title, the lines, the caption and the button's action.
  void ShowByCustom(const std::string& titleText, const std::string& contentText, const std::string& buttonText,
                    const std::string& linkUrl, launch::NoticeClick onClick, bool closeOnClick) override;
  // Closes the window through the panel manager (its template stays loaded).
  void CloseUI() override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // ---- what is shown (tests, diagnostics) ----
  std::string Title() const;
  std::string ButtonText() const;
  std::string ContentText() const;
  const std::string& Url() const noexcept { return m_Url; }
  bool CloseOnClick() const noexcept { return m_CloseOnClick; }
  engine::GameObject* ButtonObject() const;
  ui::UIDiffSizeWarpContent* LineList() const { return m_ContentWarp.get(this); }
  // How many notices this window has shown; each show counts one.
  std::uint64_t ShowCount() const noexcept { return showCount_; }

  // Registers the component kind (and the list and rich text kinds its
  // templates carry). Idempotent.
  static void Register();

 private:
  void OnInitContentItem(engine::GameObject* item, std::int32_t index);
  void OnClickGoto(engine::GameObject* pressed);
  void OnClickHref(const std::string& target);

  engine::Ref<ui::InlinePicText> hrefSource_;
  engine::ListenerId hrefListener_ = 0;
  std::uint64_t showCount_ = 0;
};

}  // namespace login
