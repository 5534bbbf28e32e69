#include "ui/richtext/inline_pic_text.h"

#include <algorithm>
#include <string_view>

#include "engine/text/text_layout.h"
#include "engine/objects/transform.h"

namespace ui {

std::string InlinePicText::BuildDisplayText() const {
  std::string out;
  links::BuildDisplayText(text(), out, m_Hrefs);
  return out;
}

void InlinePicText::Refresh() const {
  if (processed_ && processedText_ == text()) return;
  m_DisplayText = BuildDisplayText();
  processedText_ = text();
  processed_ = true;
}

void InlinePicText::SetVerticesDirty() {
  processed_ = false;
  Refresh();
}

const std::string& InlinePicText::displayText() const {
  Refresh();
  return m_DisplayText;
}

const std::vector<HrefInfo>& InlinePicText::hrefs() const {
  Refresh();
  FillLinkBoxes();
  return m_Hrefs;
}

void InlinePicText::FillLinkBoxes() const {
  engine::TextLayout::Generate(m_DisplayText, generationSettings(), vertices_);
  links::FillBoxes(m_Hrefs, vertices_);
}

float InlinePicText::preferredWidth() const {
  Refresh();
  const std::string shown = supportRichText ? engine::TextLayout::StripRichText(m_DisplayText) : m_DisplayText;
  return engine::TextLayout::PreferredWidth(shown, static_cast<float>(fontSize));
}

float InlinePicText::preferredHeight() const {
  Refresh();
  const std::string shown = supportRichText ? engine::TextLayout::StripRichText(m_DisplayText) : m_DisplayText;
  return engine::TextLayout::PreferredHeight(shown, static_cast<float>(fontSize), lineSpacing,
                                             generationSettings().wrapWidth);
}

void InlinePicText::OnPointerClick(engine::PointerEventData& e) {
  engine::Vector2 local(0.0f);
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), e.position, nullptr, local))
    return;
  for (const HrefInfo& h : hrefs()) {
    for (const engine::Rect& box : h.boxes) {
      if (!box.Contains(local)) continue;
      // Copied: a listener may change the text, which remakes the records.
      const std::string target = h.name;
      m_OnHrefClick.Invoke(target);
      return;
    }
  }
}

void InlinePicText::CopyFrom(const engine::Component& other) {
  engine::Text::CopyFrom(other);
  m_OnHrefClick.CopyPersistentFrom(static_cast<const InlinePicText&>(other).m_OnHrefClick);
}

}  // namespace ui
