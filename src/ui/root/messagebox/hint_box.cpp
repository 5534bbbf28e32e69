/*
 * Shows a localised hint whose OK handler closes the box itself.
 */
#include "ui/root/messagebox/hint_box.h"

#include <string>
#include <utility>

#include "config/language_service.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"

namespace ui {

void ShowHintBox(int hintId, std::function<void()> onOk) {
  const std::string text = config::LanguageService::Instance().GetFromFileWithParam(config::TextType::HINT, hintId, {});
  UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(
      "", text,
      [onOk = std::move(onOk)] {
        // Closed before onOk runs, or CloseUI would take down a box that onOk had just opened.
        UI_MessageBox_Manager::GetInst()->CloseUI();
        if (onOk) onOk();
      },
      "", "", true, true, true);
}

}  // namespace ui
