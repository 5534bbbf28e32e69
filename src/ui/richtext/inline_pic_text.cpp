#include "ui/richtext/inline_pic_text.h"

#include <algorithm>
#include <string_view>

#include "engine/objects/component_registry.h"
#include "engine/text/text_layout.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui_fields.h"

namespace ui {
namespace {

constexpr std::string_view kLinkOpen = "<a href=";
constexpr std::string_view kLinkClose = "</a>";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

bool InlinePicText::FindLink(std::string_view t, std::size_t at, std::size_t& end, std::size_t& close) {
  if (t.substr(at, kLinkOpen.size()) != kLinkOpen) return false;
  const std::size_t target = at + kLinkOpen.size();
  end = target;
  while (end < t.size() && t[end] != '>' && !IsBlank(t[end])) ++end;
  close = end > target && end < t.size() && t[end] == '>' ? t.find(kLinkClose, end + 1) : std::string_view::npos;
  return close != std::string_view::npos;
}

// The link markup is found by a plain scan rather than a regular expression:
// the text comes from downloaded files, and the standard library's regular
// expressions recurse once per character of a match.
std::string InlinePicText::BuildDisplayText() const {
  const std::string& t = text();
  std::string out;
  out.reserve(t.size());
  m_Hrefs.clear();
  std::size_t copied = 0;
  std::int32_t units = 0;
  std::size_t at = t.find(kLinkOpen);
  while (at != std::string::npos) {
    const std::size_t target = at + kLinkOpen.size();
    std::size_t end = 0, close = 0;
    if (!FindLink(t, at, end, close)) {
      at = t.find(kLinkOpen, at + 1);
      continue;
    }
    const std::string_view before(t.data() + copied, at - copied);
    const std::string_view linkText(t.data() + end + 1, close - end - 1);
    out.append(before);
    units += engine::TextLayout::Utf16Length(before);
    const std::int32_t linkUnits = engine::TextLayout::Utf16Length(linkText);
    HrefInfo info;
    info.startIndex = 4 * units;
    info.endIndex = 4 * (units + linkUnits) - 1;
    info.name = t.substr(target, end - target);
    m_Hrefs.push_back(std::move(info));
    out.append(linkText);
    units += linkUnits;
    copied = close + kLinkClose.size();
    at = t.find(kLinkOpen, copied);
  }
  out.append(t, copied, std::string::npos);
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
  const auto count = static_cast<std::int64_t>(vertices_.size());
  for (HrefInfo& h : m_Hrefs) {
    h.boxes.clear();
    if (h.startIndex >= count) continue;
    engine::Vector2 lo(vertices_[static_cast<std::size_t>(h.startIndex)]);
    engine::Vector2 hi = lo;
    // A vertex left of the box starts the next line's box.
    for (std::int64_t j = h.startIndex; j < h.endIndex && j < count; ++j) {
      const engine::Vector2 p(vertices_[static_cast<std::size_t>(j)]);
      if (p.x < lo.x) {
        h.boxes.push_back(engine::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
        lo = hi = p;
      } else {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
    }
    h.boxes.push_back(engine::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
  }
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

void RegisterRichTextComponents() {
  static const bool once = [] {
    engine::RegisterUiComponents();
    // The text's own fields, as the plain text carries them.
    engine::ComponentRegistry::Register<InlinePicText>("InlinePicText",
                                                       [](auto& f, auto& t) { engine::TextFields(f, t); });
    return true;
  }();
  (void)once;
}

}  // namespace ui
