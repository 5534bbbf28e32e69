#pragma once
// Shapes a sideways strip of scroll items around an anchor every frame: an
// item at the anchor is full size at the anchor's height; the further it
// lies (heights aside), the smaller (down to half size from 2 units on) and
// the lower (0.1 per unit) it is, at the depth it had on the first frame.
// It never moves items along the strip; the scroll view does.
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/ui/ui.h"

namespace ui {

class BottomScrollViewLayout : public engine::Behaviour {
 public:
  engine::UiRef<engine::ScrollRect> scrollRect;
  engine::UiRef<engine::Transform> anchorObject;
  // The object whose children are the items: a scene may fill it; the
  // first frame replaces it by the scroll rectangle's content when
  // scrollRect is set.
  engine::UiRef<engine::Transform> content;

  void Start() override;
  void Update() override;

 private:
  std::vector<engine::Vector3> startPositions_;
  bool started_ = false;
};

}  // namespace ui
