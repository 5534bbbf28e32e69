#pragma once
// A number drawn as sprites: one image per character of its decimal form,
// each the sprite (character code - 48 + _zeroSpriteId) of the widget's
// atlas, laid out left to right with _spacing between them; the widget's
// width follows. Or one picture of the atlas at its native size.
//
// The atlas is a folder of the built-in resources: sprite id N is the sprite
// "<_atlas>/<N>". Sprites are looked up once per widget and id and kept.
// The images are the Image components of the widget's children, in child
// order; when a number needs more, copies of the last one (or new children
// "Img_<n>") are added. Images past the shown length are disabled.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/asset.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/graphics.h"

namespace ui {

class UIImageText : public engine::Behaviour {
 public:
  std::string _atlas;
  int _zeroSpriteId = 0;
  float _spacing = 0.0f;

  // The number's decimal form, a minus sign first when negative.
  void SetValue(std::int32_t value);
  // Any run of characters, each shown by its sprite (digits and the sign
  // are what atlases hold).
  void SetChars(std::string_view chars);
  // The first image shows that sprite at its native size; the others are
  // disabled.
  void SetSprite(int spriteId);

  // The images in use order (the widget's children's, plus those added).
  const std::vector<engine::Ref<engine::Image>>& Images();
  // How many images the last SetValue / SetChars / SetSprite showed.
  int ShownCount() const { return shown_; }
  // The atlas's sprite of that id, or null (an error line the first time).
  std::shared_ptr<engine::Sprite> SpriteOf(int spriteId);

  static void Register();

 private:
  engine::Image* ImageAt(std::size_t index);
  void Show(engine::Image* image, int spriteId);
  void HideFrom(std::size_t index);

  std::vector<engine::Ref<engine::Image>> images_;
  bool collected_ = false;
  std::map<int, std::shared_ptr<engine::Sprite>> sprites_;
  std::string path_;  // reused for sprite paths
  int shown_ = 0;
};

}  // namespace ui
