/*
 * Draws a text as a row of sprite images and fits the widget's width to it. The integer SetValue
 * formats its number and passes it to the text one, which calls EnsureInit, then walks _images: it
 * reuses the glyphs already there, copies RawImg for those lacking and disables those left over. A
 * running x places each glyph after the last and finally gives the width.
 */
#include "ui/text/ui_image_text.h"

#include <algorithm>
#include <charconv>

#include "assets/asset_bundle_module.h"
#include "engine/core/debug.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/text/utf16.h"
#include "ui/root/tools/ui_tools.h"

namespace ui {

namespace {

// The glyph's width in UI units: its sprite's, 0 without one.
float PreferredWidth(const engine::Image& img) {
  const auto s = img.overrideSprite();
  return s ? s->rect.value().z : 0.0f;
}

// Whether the picture table the sprite setter loads from has the sprite (a
// missing row is logged there).
bool HasSprite(int atlas, int id) { return assets::AssetBundleModule::HasUIConfig(atlas, id); }

}  // namespace

void UIImageText::EnsureInit() {
  // _rectTrans doubles as the mark that this has run. A RawImg set later does not become glyph 0;
  // it only serves as the source of copies.
  if (_rectTrans) return;
  if (engine::Image* raw = RawImg.get(this)) _images.emplace_back(raw);
  _rectTrans = engine::Ref<engine::RectTransform>(gameObject()->rectTransform());
}

void UIImageText::SetValue(std::int32_t value) {
  // The longest value, -2147483648, takes 11 characters. to_chars writes no terminator, so the
  // length comes from r.ptr.
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  SetValue(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void UIImageText::SetValue(std::string_view text) {
  EnsureInit();
  const std::u16string units = engine::ToUtf16(text);
  const std::size_t n = std::min(units.size(), kMaxGlyphs);
  if (units.size() > kMaxGlyphs)
    engine::Debug::LogError("[UIImageText] " + name() + " was given " + std::to_string(units.size()) +
                            " units, more than the " + std::to_string(kMaxGlyphs) +
                            " glyphs a text shows; the rest show none");
  // Goes on past the text to the glyphs made for earlier values, so that the rest of a longer one
  // is switched off.
  const std::size_t total = std::max(n, _images.size());
  const int atlas = static_cast<int>(_atlasType);
  float x = 0.0f;
  for (std::size_t i = 0; i < total; ++i) {
    if (i >= n) {
      if (engine::Image* img = _images[i].get(); img && img->enabled()) img->SetEnabled(false);
      continue;
    }
    if (i == _images.size()) {
      engine::Image* raw = RawImg.get(this);
      if (!raw) {
        engine::Debug::LogError("[UIImageText] " + name() + " has no RawImg to copy for glyph " + std::to_string(i));
        // The glyphs placed so far stay, and the widget keeps its former width.
        shown_ = static_cast<int>(i);
        return;
      }
      engine::GameObject* copy = engine::Object::Instantiate(raw->gameObject(), transform());
      _images.emplace_back(copy->GetComponent<engine::Image>());
    }
    engine::Image* glyph = _images[i].get();
    if (!glyph) continue;  // destroyed by someone else: its place stays
    // With _zeroSpriteId 100, '7' (code 55) gives 107 and '-' (code 45) gives 97.
    const int id = static_cast<int>(units[i]) - Zero + _zeroSpriteId;
    // A unit the set has no sprite for would leave the glyph showing what it
    // showed before (an old digit in the new number): it shows nothing and
    // takes no room, its place and spacing kept.
    if (!HasSprite(atlas, id)) {
      if (glyph->enabled()) glyph->SetEnabled(false);
      if (engine::RectTransform* rt = glyph->rectTransform())
        rt->SetInsetAndSizeFromParentEdge(engine::RectTransform::Edge::Left, x, 0.0f);
      x += _spacing;
      continue;
    }
    // The glyph may be off from a shorter value or a unit without a sprite, and a copy starts in
    // the state of its template, which may be off too.
    if (!glyph->enabled()) glyph->SetEnabled(true);
    UITools::SetImageSprite(glyph, atlas, id);
    // Placed only after the sprite is set, since the width is read from the sprite the glyph shows
    // now.
    if (engine::RectTransform* rt = glyph->rectTransform())
      rt->SetInsetAndSizeFromParentEdge(engine::RectTransform::Edge::Left, x, PreferredWidth(*glyph));
    x += PreferredWidth(*glyph) + _spacing;
  }
  shown_ = static_cast<int>(n);
  // Each glyph added _spacing after itself, so the last one is taken off: three glyphs 20 wide, 2
  // apart, leave x at 66 and the width at 64.
  if (engine::RectTransform* own = _rectTrans.get())
    own->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, x - _spacing);
}

void UIImageText::SetSprite(std::int32_t spriteId) {
  engine::Image* raw = RawImg.get(this);
  UITools::SetImageSprite(raw, static_cast<int>(_atlasType), spriteId);
  if (raw) raw->SetNativeSize();
}

// To have this template as glyph 0, call it before EnsureInit has run.
void UIImageText::CreateDefaultTemplate() {
  engine::GameObject* go = engine::GameObject::Create("Num", true);
  go->transform()->SetParent(transform(), false);
  auto* img = go->AddComponent<engine::Image>();
  img->preserveAspect = true;
  img->raycastTarget = false;
  go->rectTransform()->SetPivot(engine::Vector2(0.0f, 0.5f));
  RawImg.set(img);
}

void UIImageText::Register() {
  engine::ComponentRegistry::Register<UIImageText>("UIImageText", [](auto& f, auto& c) {
    f("RawImg", engine::RefPathOrNull(c.RawImg));
    f("_zeroSpriteId", engine::IntegerOnly(c._zeroSpriteId));
    f("_atlasType", c._atlasType);
    f("_spacing", c._spacing);
  });
}

}  // namespace ui
