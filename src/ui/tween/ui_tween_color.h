#pragma once
// Tweens the colour of the UI graphics (images, texts...) on one object.
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "ui/tween/ui_tweener.h"

namespace engine {
class GameObject;
class Graphic;
}  // namespace engine

namespace ui {

class UiTweenColor : public UiTweener {
 public:
  engine::Color from{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Color to{1.0f, 1.0f, 1.0f, 1.0f};

  // Takes the colour tween of the target (adding one when it has none), sets
  // its colours, duration and delay and starts it. Null for a missing target.
  static UiTweenColor* Begin(engine::GameObject* target, const engine::Color& from, const engine::Color& to,
                             float duration, float delay);

  // The colour at the current point of the tween.
  engine::Color value() const;

 protected:
  void Sample(float factor) override;
  void OnPlay() override;

 private:
  // The graphics of the object when the tween was started.
  std::vector<engine::Ref<engine::Graphic>> graphics_;
};

}  // namespace ui
