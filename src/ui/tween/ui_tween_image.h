#pragma once
// Moves the fill amount of its object's image (a filled image; another kind
// is warned about when first looked up).
#include "engine/core/debug.h"
#include "engine/ui/graphics.h"
#include "ui/tween/ui_tweener.h"

namespace ui {

class UiTweenImage : public UiTweener {
 public:
  static constexpr const char* kTypeName = "UiTweenImage";
  float from = 0.0f;
  float to = 1.0f;

  static UiTweenImage* Begin(engine::Image* image, float from, float to, float duration = 1.0f,
                             float delay = 0.0f) {
    UiTweenImage* t = UiTweener::Begin<UiTweenImage>(image ? image->gameObject() : nullptr, duration);
    if (!t) return nullptr;
    t->value_ = from;
    t->from = from;
    t->to = to;
    t->set_delay(delay);
    t->ArmEnd(duration);
    return t;
  }
  float value() const { return value_; }
  void set_value(float v) { value_ = v; }
  engine::Image* cacheImage() {
    if (!image_) {
      image_ = engine::Ref<engine::Image>(gameObject()->GetComponent<engine::Image>());
      if (image_ && image_->type != engine::Image::Type::Filled)
        engine::Debug::LogWarning("[UiTweenImage] To use tween the image type must be [Image.Type.Filled]");
    }
    return image_.get();
  }

 protected:
  void ApplyFactor(float f, bool) override {
    value_ = Blend(from, to, f);
    if (engine::Image* img = cacheImage()) img->set_fillAmount(value_);
  }

 private:
  float value_ = 0.0f;
  engine::Ref<engine::Image> image_;
};

}  // namespace ui
