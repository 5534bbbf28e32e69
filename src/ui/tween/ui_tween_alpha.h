#pragma once
// Fades the alpha of a UI object: of its graphics (with includeChildren, of
// those of its active descendants too), or of its canvas group when it has
// one (once the group is destroyed with none in its place, of its graphics
// again). Reading `value` gives the alpha last set.
#include <vector>

#include "engine/objects/object.h"
#include "ui/tween/ui_tween.h"

namespace engine {
class CanvasGroup;
class Graphic;
}  // namespace engine

namespace ui {

class UiTweenAlpha : public UiTween<float> {
 public:
  static constexpr const char* kTypeName = "UiTweenAlpha";
  bool includeChildren = false;
  bool useCanvasGroup = false;

  static UiTweenAlpha* Begin(engine::GameObject* go, float from, float to, float duration = 1.0f,
                             float delay = 0.0f);

  float value() const override { return alpha_; }
  void set_value(const float& a) override;

 protected:
  void ApplyFactor(float factor, bool isFinished) override;

 private:
  // Looked up at first need and kept: the canvas group decides, from the
  // first value on, whether alphas go to it or to the graphics. Looked up
  // again when includeChildren has changed since: a script can set it only
  // on the tween its Begin gave, after Begin's first value.
  void Gather();
  bool gathered_ = false;
  bool gatheredChildren_ = false;  // the includeChildren the graphics were gathered for
  float alpha_ = 1.0f;
  std::vector<engine::Ref<engine::Graphic>> graphics_;
  engine::Ref<engine::CanvasGroup> group_;
};

}  // namespace ui
