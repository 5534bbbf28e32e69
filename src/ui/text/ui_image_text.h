#pragma once
// A number or a short string drawn as sprites: one UI image (a glyph) per
// UTF-16 unit, each showing the sprite (unit's code - 48 + _zeroSpriteId)
// of the UI picture table _atlasType, so a set that holds the ten digits in
// order (and signs at the ids around them) draws any decimal number.
// Sprites come through the UI helper library's sprite setter: at once when
// they are loaded, else later (a glyph is laid out with the sprite it shows
// when asked).
//
// RawImg is the template glyph: it is glyph 0 once the widget is woken (or
// first shown), and further glyphs are copies of it under the widget. The
// glyphs run left to right from the widget's left edge, _spacing apart; the
// widget's width follows, with its own anchors and pivot. Glyphs a shorter
// value does not need are disabled, never destroyed. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "config/language_service.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

namespace ui {

class UIImageText : public engine::Behaviour {
 public:
  // The character whose glyph is the sprite _zeroSpriteId.
  static constexpr char16_t Zero = u'0';
  // The most glyphs one text shows: each stands as an image object of its
  // own, and a script's text may be any length. Units past it show no glyph,
  // with an error line.
  static constexpr std::size_t kMaxGlyphs = 256;

  engine::UiRef<engine::Image> RawImg;
  std::int32_t _zeroSpriteId = 0;
  config::UIConfigTypeEnum _atlasType = config::UIConfigTypeEnum::UIOther;
  float _spacing = 0.0f;

  // The value's decimal form (a minus sign first when negative).
  void SetValue(std::int32_t value);
  // The text's glyphs, one per UTF-16 unit up to kMaxGlyphs, laid out anew.
  void SetValue(std::string_view text);
  // RawImg shows that sprite of _atlasType at its native size; the other
  // glyphs and the widget's width stay.
  void SetSprite(std::int32_t spriteId);
  // Once: RawImg becomes glyph 0 (when set) and the widget's rect is kept.
  void EnsureInit();
  // A template glyph "Num" under the widget, its pivot on its left edge.
  void CreateDefaultTemplate();

  // The glyphs in display order.
  const std::vector<engine::Ref<engine::Image>>& images() const { return _images; }
  // Glyphs shown by the last SetValue.
  int shownCount() const { return shown_; }

  void Awake() override { EnsureInit(); }

  static void Register();

 private:
  std::vector<engine::Ref<engine::Image>> _images;
  engine::Ref<engine::RectTransform> _rectTrans;
  int shown_ = 0;
};

}  // namespace ui
