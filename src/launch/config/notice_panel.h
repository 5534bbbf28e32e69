#pragma once
// What the notice manager needs of the notice window: the component on the
// root of the notice templates ("UIPrefab/UI_ServerNotice_Panel" among the
// built-in resources and "UI_ServerNotice2_Panel" in the bundles). The window
// itself belongs to the login screens, which stand above the launcher; the
// manager finds it on a created panel as a NoticePanel.
#include <functional>
#include <string>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"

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
  // Shows exactly these texts; skip: a press of the button closes the panel.
  virtual void ShowByCustom(const std::string& title, const std::string& content, const std::string& btnText,
                            const std::string& url, NoticeClick onClick, bool skip) = 0;
  // Closes the panel through the panel manager, which destroys it.
  virtual void CloseUI() = 0;
};

}  // namespace launch
