#include "ui/richtext/emoji_text.h"

#include <cmath>

#include "engine/objects/transform.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"

namespace ui {
namespace {

bool SameSettings(const engine::TextGeneration& a, const engine::TextGeneration& b) {
  return a.fontSize == b.fontSize && a.lineSpacing == b.lineSpacing && a.richText == b.richText &&
         a.wrapWidth == b.wrapWidth && a.rect == b.rect && a.horizontal == b.horizontal && a.vertical == b.vertical;
}

bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// One known emoji name of the display text: its first UTF-16 unit and its cell.
struct Found {
  std::int32_t unit;
  EmojiInfo info;
};

// Every "[name]" of ASCII letters and digits that is a key of the index,
// left to right, without overlap.
void FindEmoji(const std::string& s, const EmojiConfigUtils::Index& index, std::vector<Found>& out) {
  out.clear();
  if (index.empty()) return;
  std::int32_t unit = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == '[') {
      std::size_t j = i + 1;
      while (j < s.size() && IsNameChar(s[j])) ++j;
      if (j > i + 1 && j < s.size() && s[j] == ']') {
        const auto it = index.find(s.substr(i, j + 1 - i));
        if (it != index.end()) {
          EmojiInfo e = it->second;
          e.len = static_cast<std::int32_t>(j + 1 - i);  // ASCII: one unit per byte
          out.push_back({unit, e});
          unit += e.len;
          i = j + 1;
          continue;
        }
      }
    }
    // Units as the layout counts them: a four-byte character takes two.
    if ((b & 0xC0) != 0x80) unit += b >= 0xF0 ? 2 : 1;
    ++i;
  }
}

}  // namespace

void EmojiText::Refresh() const {
  const engine::TextGeneration g = generationSettings();
  const EmojiConfigUtils::Index& index = EmojiConfigUtils::EmojiIndex();
  if (built_ && builtText_ == text() && builtHandleHref_ == IsHandleHref && SameSettings(builtSettings_, g) &&
      builtIndex_ == &index && builtIndexSize_ == index.size())
    return;
  builtText_ = text();
  builtHandleHref_ = IsHandleHref;
  builtSettings_ = g;
  builtIndex_ = &index;
  builtIndexSize_ = index.size();
  built_ = true;
  if (IsHandleHref) {
    links::BuildDisplayText(text(), displayText_, hrefs_);
  } else {
    displayText_ = text();
  }
  const_cast<EmojiText*>(this)->engine::Graphic::SetVerticesDirty();
}

const engine::VertexHelper& EmojiText::Built() const {
  Refresh();
  return const_cast<EmojiText*>(this)->engine::Graphic::mesh();
}

void EmojiText::OnPopulateMesh(engine::VertexHelper& vh) {
  Refresh();
  BuildMesh(vh);
}

const std::string& EmojiText::displayText() const {
  Refresh();
  return displayText_;
}
const std::vector<HrefInfo>& EmojiText::hrefs() const {
  Built();
  return hrefs_;
}
const std::vector<EmojiText::Vertex>& EmojiText::mesh() const {
  const engine::VertexHelper& vh = Built();
  if (meshReadAt_ != meshBuilds()) {
    meshReadAt_ = meshBuilds();
    mesh_.clear();
    for (const engine::UIVertex& v : vh.vertices())
      mesh_.push_back(Vertex{v.position, engine::Vector2(v.uv0.x, v.uv0.y), engine::Vector2(v.uv1.x, v.uv1.y)});
  }
  return mesh_;
}
bool EmojiText::IsEmojiQuad(int quad) const {
  Built();
  return quad >= 0 && static_cast<std::size_t>(quad) < emojiQuads_.size() && emojiQuads_[static_cast<std::size_t>(quad)];
}

namespace {

void Emit(engine::VertexHelper& vh, const engine::Vector3* corners, engine::Color32 color) {
  engine::UIVertex quad[4];
  for (int k = 0; k < 4; ++k) {
    quad[k] = engine::UIVertex::simpleVert;
    quad[k].position = corners[k];
    quad[k].color = color;
  }
  vh.AddUIVertexQuad(quad);
}

}  // namespace

void EmojiText::BuildMesh(engine::VertexHelper& vh) const {
  vh.Clear();
  emojiQuads_.clear();
  const engine::Color32 tint = engine::Color32::FromColor(color);
  const engine::TextGeneration g = builtSettings_;
  engine::TextLayout::Generate(displayText_, g, generated_);
  const std::size_t count = generated_.size();
  quadOfUnit_.assign(count / 4, -1);
  static thread_local std::vector<Found> found;
  if (supportRichText) FindEmoji(displayText_, *builtIndex_, found);
  else found.clear();

  // The pixel grid's rounding of the alignment's reference point, applied to
  // every quad (emoji included) on a pixel-perfect canvas.
  engine::Vector3 offset(0.0f);
  if (const engine::Canvas* c = canvas(); c && c->pixelPerfect) {
    const float px = static_cast<float>(g.horizontal) * 0.5f, py = 1.0f - static_cast<float>(g.vertical) * 0.5f;
    const engine::Vector2 ref(g.rect.x + g.rect.width * px, g.rect.y + g.rect.height * py);
    offset = engine::Vector3(std::round(ref.x) - ref.x, std::round(ref.y) - ref.y, 0.0f);
  }
  const auto x = [&](std::size_t j) { return generated_[j].x; };
  const auto y = [&](std::size_t j) { return generated_[j].y; };
  if (count < 4) return;
  float lineBottom = y(3), lineShift = 0.0f, carry = 0.0f;
  std::size_t next = 0;  // the next known name in `found`
  engine::Vector3 q[4];
  for (std::size_t i = 0; i + 3 < count;) {
    const auto unit = static_cast<std::int32_t>(i / 4);
    const auto quad = static_cast<std::int32_t>(vh.currentVertCount() / 4);
    if (next < found.size() && found[next].unit == unit) {
      const EmojiInfo e = found[next++].info;
      // Lower left, lower right, upper right, upper left of the bracket's quad,
      // made square on its height.
      q[0] = generated_[i + 3];
      q[1] = generated_[i + 2];
      q[2] = generated_[i + 1];
      q[3] = generated_[i];
      const float right = q[3].x + (q[2].y - q[1].y);
      q[1].x = q[2].x = right;
      float s = lineShift, carryAfter = carry;
      if (y(i) < lineBottom) {
        lineBottom = y(i + 3);
        s = carry;
        carryAfter = 0.0f;
      }
      // The rest of the line closes up to the emoji's right edge; a name
      // that the layout wrapped leaves its wrapped width to the next line.
      std::size_t wrapped = 0;
      bool stopped = false;
      for (std::int32_t j = e.len - 1; j >= 1; --j) {
        const std::size_t f = i + 4 * static_cast<std::size_t>(j);
        if (f + 1 >= count) continue;
        if (y(f) < y(i + 3)) {
          wrapped = f;
          continue;
        }
        lineShift = s + (x(f + 1) - right);
        stopped = true;
        break;
      }
      if (!stopped) lineShift = s;
      const std::size_t after = i + 4 * static_cast<std::size_t>(e.len);
      if (wrapped && after < count) carryAfter = x(after) - x(wrapped);
      for (engine::Vector3& c : q) c = c - engine::Vector3(s, 0.0f, 0.0f) + offset;
      Emit(vh, q, tint);
      const float inset = e.size * 0.03125f * 0.5f;
      const engine::Vector2 uv1[4] = {{e.x + inset, e.y + inset},
                                      {e.x + e.size - inset, e.y + inset},
                                      {e.x + e.size - inset, e.y + e.size - inset},
                                      {e.x + inset, e.y + e.size - inset}};
      engine::UIVertex v;
      for (int k = 0; k < 4; ++k) {
        const int at = vh.currentVertCount() - 4 + k;
        vh.PopulateUIVertex(v, at);
        v.uv1 = engine::Vector4(uv1[k], 0.0f, 0.0f);
        vh.SetUIVertex(v, at);
      }
      emojiQuads_.push_back(true);
      for (std::int32_t k = 0; k < e.len && unit + k < static_cast<std::int32_t>(quadOfUnit_.size()); ++k)
        quadOfUnit_[static_cast<std::size_t>(unit + k)] = quad;
      carry = carryAfter;
      i = after;
      continue;
    }
    if (y(i) < lineBottom) {
      lineBottom = y(i + 3);
      lineShift = carry;
      carry = 0.0f;
    }
    for (int k = 0; k < 4; ++k) q[k] = generated_[i + static_cast<std::size_t>(k)] - engine::Vector3(lineShift, 0.0f, 0.0f) + offset;
    Emit(vh, q, tint);
    emojiQuads_.push_back(false);
    quadOfUnit_[static_cast<std::size_t>(unit)] = quad;
    i += 4;
  }

  // Link rectangles on the quads drawn for each link's characters.
  if (!IsHandleHref) return;
  static thread_local std::vector<engine::Vector3> linkVerts;
  for (HrefInfo& h : hrefs_) {
    linkVerts.clear();
    std::int32_t last = -1;
    for (std::int32_t u = h.startIndex / 4; u <= h.endIndex / 4 && u < static_cast<std::int32_t>(quadOfUnit_.size());
         ++u) {
      const std::int32_t quadIndex = quadOfUnit_[static_cast<std::size_t>(u)];
      if (quadIndex < 0 || quadIndex == last) continue;
      last = quadIndex;
      for (int k = 0; k < 4; ++k)
        linkVerts.push_back(vh.vertices()[static_cast<std::size_t>(quadIndex) * 4 + static_cast<std::size_t>(k)].position);
    }
    h.boxes.clear();
    if (linkVerts.empty()) continue;
    // The records' own ranges over the gathered quads: the same rule as a
    // plain text's (a vertex left of the box starts the next line's box).
    HrefInfo local{0, static_cast<std::int32_t>(linkVerts.size()) - 1, {}, {}};
    std::vector<HrefInfo> one{local};
    links::FillBoxes(one, linkVerts);
    h.boxes = std::move(one.front().boxes);
  }
}

const HrefInfo* EmojiText::LinkAt(const engine::Vector2& local) const {
  for (const HrefInfo& h : hrefs())
    for (const engine::Rect& r : h.boxes)
      if (r.Contains(local)) return &h;
  return nullptr;
}

void EmojiText::OnPointerClick(engine::PointerEventData& e) {
  engine::Vector2 local(0.0f);
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), e.position, nullptr, local);
  const HrefInfo* h = LinkAt(local);
  if (!h || !HrefClickAction) return;
  const std::string target = h->name;
  const auto fn = HrefClickAction;
  fn(target);
}

float EmojiText::preferredWidth() const {
  const std::string& shown = displayText();
  return engine::TextLayout::PreferredWidth(supportRichText ? engine::TextLayout::StripRichText(shown) : shown,
                                            static_cast<float>(fontSize));
}

float EmojiText::preferredHeight() const {
  const std::string& shown = displayText();
  float wrap = 0.0f;
  if (horizontalOverflow == engine::HorizontalWrapMode::Wrap)
    if (const engine::RectTransform* rt = rectTransform()) wrap = rt->rect().width;
  return engine::TextLayout::PreferredHeight(supportRichText ? engine::TextLayout::StripRichText(shown) : shown,
                                             static_cast<float>(fontSize), lineSpacing, wrap);
}

}  // namespace ui
