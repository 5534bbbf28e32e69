#pragma once
// Keeps a UI rectangle at the aspect ratio of a design size: each time the
// component is enabled, one side stays as the layout made it and the other
// is set from the ratio. Templates carry it with its design size; no code
// calls it, and size changes between enables are not followed.
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/transform.h"

namespace ui {

class RectFixedScale : public engine::Behaviour {
 public:
  engine::Vector2 StandSize{0.0f, 0.0f};  // design width and height
  // True: the width stays and the height follows; false: the other way round.
  bool BaseOnWidth = true;

  void Awake() override;
  void OnEnable() override;
  void CopyFrom(const engine::Component& other) override;

  engine::RectTransform* rect() const { return rect_.get(); }

 private:
  engine::Ref<engine::RectTransform> rect_;
};

}  // namespace ui
