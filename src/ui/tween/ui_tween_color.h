#pragma once
// Moves the colour of the graphics of `target` (the tween's own object when
// none; with includeChildren, its active descendants' too). The colour stops
// at the ends where an easing overshoots. The fade overlay of the UI root
// runs one on its full-screen image.
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "ui/tween/ui_tween.h"

namespace engine {
class Graphic;
}  // namespace engine

namespace ui {

class UiTweenColor : public UiTween<engine::Color> {
 public:
  static constexpr const char* kTypeName = "UiTweenColor";
  engine::Ref<engine::GameObject> target;
  bool includeChildren = false;

  UiTweenColor() {
    set_from(engine::Color(1.0f));
    set_to(engine::Color(1.0f));
  }

  static UiTweenColor* Begin(engine::GameObject* go, const engine::Color& from, const engine::Color& to,
                             float duration = 1.0f, float delay = 0.0f);

  engine::Color value() const override { return color_; }
  void set_value(const engine::Color& c) override;

 protected:
  void ApplyFactor(float factor, bool isFinished) override;

 private:
  void Gather();
  bool gathered_ = false;
  // The tween's own list: its room from the engine objects' free lists.
  std::vector<engine::Ref<engine::Graphic>, engine::detail::ObjectAllocator<engine::Ref<engine::Graphic>>> graphics_;
  engine::Color color_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace ui
