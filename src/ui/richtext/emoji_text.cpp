#include "ui/richtext/emoji_text.h"

#include <cmath>
#include <span>

#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"

namespace ui {
namespace {

bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Every "[name]" of ASCII letters and digits that is a key of the index,
// left to right, without overlap, by its first UTF-16 unit.
void FindEmoji(const std::string& s, const EmojiConfigUtils::Index& index, std::vector<EmojiLineWalker::Name>& out) {
  out.clear();
  if (index.empty()) return;
  // Units as the layout counts them (a four-byte character takes two, a
  // broken byte is one U+FFFD), up to `counted`.
  std::int32_t unit = 0;
  std::size_t counted = 0;
  for (std::size_t i = s.find('['); i != std::string::npos; i = s.find('[', i + 1)) {
    std::size_t j = i + 1;
    while (j < s.size() && IsNameChar(s[j])) ++j;
    if (j == i + 1 || j >= s.size() || s[j] != ']') continue;
    const auto it = index.find(s.substr(i, j + 1 - i));
    if (it == index.end()) continue;
    unit += engine::TextLayout::Utf16Length(std::string_view(s).substr(counted, i - counted));
    EmojiInfo e = it->second;
    e.len = static_cast<std::int32_t>(j + 1 - i);  // ASCII: one unit per byte
    out.push_back({unit, e});
    unit += e.len;
    counted = j + 1;
    i = j;
  }
}

}  // namespace

void EmojiText::SetVerticesDirty() {
  engine::Text::SetVerticesDirty();
  if (IsHandleHref) links::BuildDisplayText(text(), displayText_, hrefs_);
  else displayText_ = text();
}

void EmojiText::OnEnable() {
  engine::Text::OnEnable();
  SetVerticesDirty();
}

void EmojiText::LateUpdate() {
  if (builtIndex_ != EmojiConfigUtils::Version()) engine::Graphic::SetVerticesDirty();
}

const void* EmojiText::MeshSource() const {
  displayLayout_ = engine::TextLayout::Get(displayText_, generationSettings());
  return displayLayout_.get();
}

const std::vector<HrefInfo>& EmojiText::hrefs() {
  mesh();
  return hrefs_;
}

int EmojiText::quadCount() { return mesh().currentVertCount() / 4; }

bool EmojiText::IsEmojiQuad(int quad) {
  mesh();
  const auto& quads = walker_.quads();
  return quad >= 0 && static_cast<std::size_t>(quad) < quads.size() && quads[static_cast<std::size_t>(quad)].emoji;
}

void EmojiText::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  const engine::TextGeneration g = generationSettings();
  if (!displayLayout_) MeshSource();
  const engine::TextLayout& layout = *displayLayout_;
  if (supportRichText) FindEmoji(displayText_, EmojiConfigUtils::EmojiIndex(), names_);
  else names_.clear();
  builtIndex_ = EmojiConfigUtils::Version();
  const std::span<const engine::Vector3> shown(layout.vertices().data(),
                                               4 * static_cast<std::size_t>(layout.visibleCharacterCount()));
  walker_.Walk(shown, names_);

  // The pixel grid's rounding of the alignment's reference point, applied to
  // every quad (emoji included) on a pixel-perfect canvas.
  engine::Vector3 offset(0.0f);
  if (const engine::Canvas* c = canvas(); c && c->pixelPerfect) {
    const float px = static_cast<float>(g.horizontal) * 0.5f, py = 1.0f - static_cast<float>(g.vertical) * 0.5f;
    const engine::Vector2 ref(g.rect.x + g.rect.width * px, g.rect.y + g.rect.height * py);
    offset = engine::Vector3(std::round(ref.x) - ref.x, std::round(ref.y) - ref.y, 0.0f);
  }
  const engine::Color32 tint = engine::Color32::FromColor(color);
  engine::UIVertex quad[4];
  for (const EmojiLineWalker::Quad& q : walker_.quads()) {
    for (int k = 0; k < 4; ++k) {
      quad[k] = engine::UIVertex::simpleVert;
      quad[k].position = q.corners[k] + offset;
      quad[k].color = tint;
      quad[k].uv0 = engine::Vector4(q.uv0[k], 0.0f, 0.0f);
      quad[k].uv1 = engine::Vector4(q.uv1[k], 0.0f, 0.0f);
    }
    // A character's quad draws its glyph (in its <color> tag's colour).
    if (!q.emoji) GlyphQuad(layout, q.unit, tint, quad);
    vh.AddUIVertexQuad(quad);
  }
  if (IsHandleHref) FillLinkBoxes(vh, layout);
}

void EmojiText::FillLinkBoxes(const engine::VertexHelper& vh, const engine::TextLayout& layout) {
  const std::vector<std::int32_t>& quadOf = walker_.quadOfUnit();
  const auto units = static_cast<std::int32_t>(quadOf.size());
  for (HrefInfo& h : hrefs_) {
    h.boxes.clear();
    const std::int32_t first = h.startIndex / 4;
    const std::int32_t count = (h.endIndex - h.startIndex + 1) / 4;
    // An empty link text: one box of no size where a character follows it,
    // which no press can hit; none at the end of the text.
    if (count <= 0) {
      if (first < units && quadOf[static_cast<std::size_t>(first)] >= 0) {
        const engine::Vector3& p = vh.vertices()[static_cast<std::size_t>(quadOf[static_cast<std::size_t>(first)]) * 4].position;
        h.boxes.push_back(engine::Rect{p.x, p.y, 0.0f, 0.0f});
      }
      continue;
    }
    // The vertices of the quads drawn for the link's characters, each quad
    // once, and the line each stands on.
    linkVertices_.clear();
    linkLines_.clear();
    std::int32_t last = -1;
    for (std::int32_t u = first; u < first + count && u < units; ++u) {
      const std::int32_t q = quadOf[static_cast<std::size_t>(u)];
      if (q < 0 || q == last) continue;
      last = q;
      linkLines_.push_back(layout.LineOfUnit(u));
      for (int k = 0; k < 4; ++k)
        linkVertices_.push_back(vh.vertices()[static_cast<std::size_t>(q) * 4 + static_cast<std::size_t>(k)].position);
    }
    if (linkVertices_.empty()) continue;
    // A plain text's rule over the gathered quads: a vertex left of the box,
    // or a quad on another line, starts the next line's box.
    // The rule fills a kept record in the link's own room for its boxes,
    // so a mesh built every frame (a fading line) builds them in place.
    linkScratch_.resize(1);
    HrefInfo& one = linkScratch_.front();
    one.startIndex = 0;
    one.endIndex = static_cast<std::int32_t>(linkVertices_.size()) - 1;
    one.boxes.swap(h.boxes);
    links::FillBoxes(linkScratch_, linkVertices_, linkLines_);
    h.boxes.swap(one.boxes);
  }
}

const HrefInfo* EmojiText::LinkAt(const engine::Vector2& local) {
  for (const HrefInfo& h : hrefs())
    for (const engine::Rect& r : h.boxes)
      if (r.Contains(local)) return &h;
  return nullptr;
}

void EmojiText::OnPointerClick(engine::PointerEventData& e) {
  if (!gameObject()->goingAway()) OpenLinkAt(e);
}

void EmojiText::OpenLinkAt(engine::PointerEventData& e) {
  engine::Vector2 local(0.0f);
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), e.position, nullptr, local);
  const HrefInfo* h = LinkAt(local);
  if (!h || !HrefClickAction) return;
  const std::string target = h->name;
  const auto fn = HrefClickAction;
  fn(target);
}

// The display text under the component's own settings (font, size, line
// spacing, rich text), as the layout measures a text: without best fit or
// truncation.
engine::TextGeneration EmojiText::MeasureSettings() const {
  engine::TextGeneration g = generationSettings();
  g.bestFit = false;
  g.truncate = false;
  return g;
}

float EmojiText::preferredWidth() const {
  engine::TextGeneration g = MeasureSettings();
  g.wrapWidth = 0.0f;  // unbounded: one line per line break
  return engine::TextLayout::Get(displayText_, g)->preferredWidth();
}

float EmojiText::preferredHeight() const {
  // Wrapped at the rectangle's width when the text wraps.
  return engine::TextLayout::Get(displayText_, MeasureSettings())->preferredHeight();
}

}  // namespace ui
