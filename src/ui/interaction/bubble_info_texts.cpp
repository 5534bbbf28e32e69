// BubbleInfo's texts (given or looked up by id) and its grey state.
#include "config/language_service.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text_effects.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/bubble_info_shared.h"

namespace ui {

using namespace bubble_detail;

void BubbleInfo::SetTextTitle(engine::Text* text) {
  TextTitle = engine::Ref<engine::Text>(text);
  if (!text) {
    TitleOutline.reset();
    return;
  }
  auto* outline = text->gameObject()->GetComponent<engine::Outline>();
  TitleOutline = engine::Ref<engine::Outline>(outline);
  for (engine::Shadow* s : text->gameObject()->GetComponents<engine::Shadow>()) {
    if (s == outline) continue;
    TitleShadow = engine::Ref<engine::Shadow>(s);
    break;
  }
}

void BubbleInfo::SetText(const std::string& title, const std::string& message) {
  m_Title = title;
  m_Message = message;
  RefreshContent();
}

void BubbleInfo::SetTextID(int titleId, int messageId) {
  m_TitleID = titleId;
  m_MessageID = messageId;
  RefreshContent();
}

void BubbleInfo::SetTitleGray(bool gray) {
  if (gray == IsTitleGray) return;
  IsTitleGray = gray;
  RefreshContent();
}

void BubbleInfo::RefreshContent() {
  if (!ui_) return;
  const bool grey = IsTitleGray;
  if (IsTitleGray != TitleGrayApplied) {
    TitleGrayApplied = IsTitleGray;
    if (ImageBG && ImageBGGray) {
      if (EBubbleType == Kind::BUBBLE_ORBELTTITLE) {
        SetParentActive(ImageBG.get(), !grey);
        SetParentActive(ImageBGGray.get(), grey);
      } else {
        SetActive(ImageBG.get(), !grey);
        SetActive(ImageBGGray.get(), grey);
      }
    } else if (ImageBG) {
      if (hooks().setGrayImage) hooks().setGrayImage(ImageBG.get(), grey);
    }
    if (TitleOutline && TitleShadow) {
      TitleOutline->SetEnabled(!grey);
      TitleShadow->SetEnabled(!grey);
    }
  }
  if (engine::Text* target = grey && TextTitleGray ? TextTitleGray.get() : TextTitle.get()) {
    if (m_TitleID >= 1)
      m_Title = config::LanguageService::Instance().GetFromFile(m_TitleIDType, m_TitleID).value_or(std::string());
    if (m_Title.empty()) {
      SetActive(target, false);
      SetActive(ImageBG.get(), false);
    } else {
      SetActive(target, true);
      target->set_text(m_Title);
      // The background that an empty title hid comes back with a title (the
      // texts of an info bubble lie inside it). A grey plate keeps its own.
      if (ImageBG && !(grey && ImageBGGray)) SetActive(ImageBG.get(), true);
    }
  }
  engine::Text* msg = grey && TextMessageGray ? TextMessageGray.get() : TextMessage.get();
  if (!msg) return;
  // Each message element looks its id up in its own text category.
  if (m_MessageID >= 1)
    m_Message = config::LanguageService::Instance().GetFromFile(m_MessageIDType, m_MessageID).value_or(std::string());
  if (m_Message.empty()) {
    SetActive(msg, false);
  } else {
    SetActive(msg, true);
    msg->set_text(m_Message);
  }
}

}  // namespace ui
