#pragma once
// A UI text whose text may hold links, written as
//   <a href=TARGET>link text</a>
// (TARGET: one or more characters that are neither ">" nor white space; no
// quotes are recognised, a quote is part of the target). The markup is not
// shown: the display text keeps only the link text, and the sizes measure
// the display text. A press that lands on a link's text raises onHrefClick
// with the link's target.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/event.h"
#include "engine/math/math.h"
#include "engine/input/pointer.h"
#include "engine/ui/ui.h"
#include "ui/richtext/href_info.h"

namespace ui {

class InlinePicText : public engine::Text, public engine::IPointerClickHandler {
 public:
  // Raised with a pressed link's target.
  using HrefClickEvent = engine::Event<const std::string&>;

  // Makes the display text and the link records anew from the text now
  // (they are also made anew whenever the text has changed).
  void SetVerticesDirty();
  // Measures of the display text.
  float preferredWidth() const override;
  float preferredHeight() const override;
  // The link under the press, if any, raises onHrefClick.
  void OnPointerClick(engine::PointerEventData& e) override;

  HrefClickEvent& onHrefClick() { return m_OnHrefClick; }

  // Whether a link opens at `at`: then `end` is the position of its opening
  // tag's ">" and `close` that of its "</a>".
  static bool FindLink(std::string_view text, std::size_t at, std::size_t& end, std::size_t& close) {
    return links::FindLink(text, at, end, close);
  }
  static constexpr std::string_view kLinkCloseTag = links::kCloseTag;

  // ---- what is shown (tests, diagnostics) ----
  const std::string& displayText() const;
  // The link records with their rectangles as the text is laid out now.
  const std::vector<HrefInfo>& hrefs() const;

  void CopyFrom(const engine::Component& other) override;

 private:
  // The display text of the current text, refilling m_Hrefs (without
  // rectangles).
  std::string BuildDisplayText() const;
  // Rebuilds the display text when the text has changed since.
  void Refresh() const;
  // The rectangles of every link from the display text's vertices.
  void FillLinkBoxes() const;

  mutable std::string m_DisplayText;
  mutable std::vector<HrefInfo> m_Hrefs;
  HrefClickEvent m_OnHrefClick;
  mutable std::string processedText_;
  mutable bool processed_ = false;
  mutable std::vector<engine::Vector3> vertices_;
};

// Makes the rich text kinds known to templates (idempotent; registers the
// engine's UI kinds first, since a rich text carries the text's properties).
void RegisterRichTextComponents();

}  // namespace ui
