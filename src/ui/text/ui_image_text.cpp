#include "ui/text/ui_image_text.h"

#include <charconv>

#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/resources.h"
#include "engine/objects/transform.h"

namespace ui {

namespace {
engine::RectTransform* RectOf(engine::Component* c) {
  return dynamic_cast<engine::RectTransform*>(c->transform());
}
}  // namespace

const std::vector<engine::Ref<engine::Image>>& UIImageText::Images() {
  if (!collected_) {
    collected_ = true;
    engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i)
      if (auto* img = t->GetChild(i)->gameObject()->GetComponent<engine::Image>())
        images_.emplace_back(img);
  }
  // Images someone else destroyed leave the list.
  std::erase_if(images_, [](const engine::Ref<engine::Image>& r) { return !r; });
  return images_;
}

engine::Image* UIImageText::ImageAt(std::size_t index) {
  Images();
  while (images_.size() <= index) {
    engine::GameObject* go = nullptr;
    if (!images_.empty()) {
      go = engine::Object::Instantiate(images_.back()->gameObject(), transform());
    } else {
      go = engine::GameObject::Create("Img_" + std::to_string(images_.size()), true);
      go->transform()->SetParent(transform(), false);
      go->AddComponent<engine::Image>();
    }
    engine::Image* img = go->GetComponent<engine::Image>();
    if (!img) return nullptr;
    images_.emplace_back(img);
  }
  return images_[index].get();
}

std::shared_ptr<engine::Sprite> UIImageText::SpriteOf(int spriteId) {
  if (auto it = sprites_.find(spriteId); it != sprites_.end()) return it->second;
  path_.assign(_atlas);
  path_ += '/';
  path_ += std::to_string(spriteId);
  auto sprite = engine::Resources::Load<engine::Sprite>(path_);
  if (!sprite) engine::Debug::LogError("[UIImageText] no sprite " + path_ + " on " + name());
  sprites_.emplace(spriteId, sprite);
  return sprite;
}

void UIImageText::Show(engine::Image* image, int spriteId) {
  // Image::set_sprite copies the name into the image's own string, so a
  // sprite shown again reuses its room.
  auto sprite = SpriteOf(spriteId);
  if (image->sprite() != sprite) image->set_sprite(std::move(sprite));
  image->SetNativeSize();
  if (!image->enabled()) image->SetEnabled(true);
}

void UIImageText::HideFrom(std::size_t index) {
  for (std::size_t i = index; i < images_.size(); ++i)
    if (images_[i] && images_[i]->enabled()) images_[i]->SetEnabled(false);
}

void UIImageText::SetValue(std::int32_t value) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  SetChars(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void UIImageText::SetChars(std::string_view chars) {
  float x = 0.0f;
  std::size_t n = 0;
  for (char ch : chars) {
    engine::Image* img = ImageAt(n);
    if (!img) break;
    Show(img, static_cast<unsigned char>(ch) - 48 + _zeroSpriteId);
    float width = 0.0f;
    if (engine::RectTransform* rt = RectOf(img)) {
      width = rt->sizeDelta().x;
      // Left edges at the running position, whatever the image's pivot.
      rt->SetAnchoredPosition(engine::Vector2(x + width * rt->pivot().x, rt->anchoredPosition().y));
    }
    x += width + _spacing;
    ++n;
  }
  HideFrom(n);
  shown_ = static_cast<int>(n);
  const float width = n ? x - _spacing : 0.0f;
  if (engine::RectTransform* rt = RectOf(this))
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
}

void UIImageText::SetSprite(int spriteId) {
  engine::Image* img = ImageAt(0);
  if (!img) return;
  Show(img, spriteId);
  HideFrom(1);
  shown_ = 1;
}

void UIImageText::Register() {
  engine::ComponentRegistry::Register<UIImageText>("UIImageText", [](auto& f, auto& c) {
    f("_atlas", c._atlas);
    f("_zeroSpriteId", engine::IntegerOnly(c._zeroSpriteId));
    f("_spacing", c._spacing);
  });
}

}  // namespace ui
