#pragma once
// Keeps the listed (rotated) UI elements in step with their container's
// size: each element of horObjs gets its height scaled with the container's
// width, each of verObjs its width scaled with the container's height. Both
// scale their own initial size by the container's size over its size at
// creation, and both axes are followed in the same frame. Sizes are size
// deltas throughout.
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/ui/canvas.h"

namespace effects {

struct UIRotateObj {
  engine::UiRef<engine::RectTransform> uiRt;
  engine::Vector2 initSize{0.0f};
};

class AdjustRotateUIObj : public engine::Behaviour {
 public:
  std::vector<UIRotateObj> horObjs;
  std::vector<UIRotateObj> verObjs;

  void Awake() override;
  void Update() override;

 private:
  engine::RectTransform* selfRt_ = nullptr;
  engine::Vector2 initSize_{0.0f};
  engine::Vector2 lastSize_{0.0f};
};

}  // namespace effects
