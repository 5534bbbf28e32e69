#include "engine/ui/graphics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/objects/gameobject.h"
#include "engine/text/text_layout.h"
#include "engine/objects/transform.h"

namespace engine {

namespace {
std::vector<Graphic*>& LiveGraphics() {
  static std::vector<Graphic*> v;
  return v;
}
std::vector<Mask*>& LiveMasks() {
  static std::vector<Mask*> v;
  return v;
}
std::vector<RectMask2D*>& LiveRectMasks() {
  static std::vector<RectMask2D*> v;
  return v;
}
}  // namespace

// ---- graphics --------------------------------------------------------------

RectTransform* Graphic::rectTransform() const { return gameObject()->rectTransform(); }

std::shared_ptr<Material> Graphic::material() const {
  if (material_) return material_;
  static const auto kDefault = std::make_shared<Material>("Default UI Material", "UI/Default");
  return kDefault;
}

void Graphic::SetNativeSize() {
  const Vector2 n = NativeSize();
  if (n.x < 0.0f) return;
  if (RectTransform* rt = rectTransform()) {
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(n);
  }
}

void Graphic::OnEnable() { LiveGraphics().push_back(this); }
void Graphic::OnDisable() { std::erase(LiveGraphics(), this); }
Graphic::~Graphic() { std::erase(LiveGraphics(), this); }
const std::vector<Graphic*>& Graphic::liveGraphics() { return LiveGraphics(); }

void Graphic::CopyFrom(const Component& other) {
  Behaviour::CopyFrom(other);
  material_ = static_cast<const Graphic&>(other).material_;
  if (auto* img = dynamic_cast<Image*>(this)) {
    const auto& o = static_cast<const Image&>(other);
    img->set_sprite(o.sprite());
    img->set_spriteName(o.spriteName());
    img->set_overrideSprite(o.overrideSprite() == o.sprite() ? nullptr : o.overrideSprite());
  } else if (auto* raw = dynamic_cast<RawImage*>(this)) {
    raw->texture = static_cast<const RawImage&>(other).texture;
  }
}

void Image::set_spriteName(std::string n) {
  if (sprite_ && sprite_->name() != n) sprite_.reset();
  spriteName_ = std::move(n);
}
void Image::set_sprite(std::shared_ptr<Sprite> s) {
  sprite_ = std::move(s);
  spriteName_ = sprite_ ? sprite_->name() : std::string();
}
void Image::set_fillAmount(float f) { fill_ = std::clamp(f, 0.0f, 1.0f); }
Vector2 Image::NativeSize() const {
  auto s = overrideSprite();
  if (!s) return Vector2(-1.0f);
  return {s->rect.z, s->rect.w};
}

Vector2 RawImage::NativeSize() const {
  if (!texture) return Vector2(-1.0f);
  return {static_cast<float>(texture->width()) * uvRect.z, static_cast<float>(texture->height()) * uvRect.w};
}

// ---- masks -----------------------------------------------------------------

void Mask::OnEnable() { LiveMasks().push_back(this); }
void Mask::OnDisable() { std::erase(LiveMasks(), this); }
// The engine's reset deletes objects without OnDisable.
Mask::~Mask() { std::erase(LiveMasks(), this); }
const std::vector<Mask*>& Mask::liveMasks() { return LiveMasks(); }
void RectMask2D::OnEnable() { LiveRectMasks().push_back(this); }
void RectMask2D::OnDisable() { std::erase(LiveRectMasks(), this); }
RectMask2D::~RectMask2D() { std::erase(LiveRectMasks(), this); }
const std::vector<RectMask2D*>& RectMask2D::liveMasks() { return LiveRectMasks(); }

// ---- texts -------------------------------------------------------------------

std::string Text::visibleText() const { return supportRichText ? TextLayout::StripRichText(text_) : text_; }

float Text::preferredWidth() const {
  return TextLayout::PreferredWidth(visibleText(), static_cast<float>(fontSize));
}

float Text::preferredHeight() const {
  float wrapWidth = 0.0f;
  if (horizontalOverflow == HorizontalWrapMode::Wrap) {
    if (const RectTransform* rt = gameObject()->rectTransform()) wrapWidth = rt->rect().width;
  }
  return TextLayout::PreferredHeight(visibleText(), static_cast<float>(fontSize), lineSpacing, wrapWidth);
}

TextGeneration Text::generationSettings() const {
  TextGeneration g;
  g.fontSize = static_cast<float>(fontSize);
  g.lineSpacing = lineSpacing;
  g.richText = supportRichText;
  if (const RectTransform* rt = gameObject()->rectTransform()) g.rect = rt->rect();
  if (horizontalOverflow == HorizontalWrapMode::Wrap) g.wrapWidth = g.rect.width;
  const int a = static_cast<int>(alignment);
  g.horizontal = a % 3;
  g.vertical = a / 3;
  return g;
}

}  // namespace engine
