#pragma once
// Sizes its object's rect from what the object holds: the summed sizes of
// the images and the summed preferred sizes of the texts below it (found
// when it is created or on ForceUpdate), or the size of its first child
// when it looks for neither. Each axis follows that measure or keeps
// DefaultSize; Offset is added to both. A pass runs when it is enabled
// (and once more on the next frame with DelayUpdate), and every frame with
// NeedUpdate. Main thread only.
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/component.h"

namespace engine {
class Image;
class Text;
class RectTransform;
}  // namespace engine

namespace ui {

class PreferredAutoSize : public engine::Behaviour {
 public:
  bool FindImage = false;
  bool FindText = false;
  engine::Vector2 DefaultSize{0.0f};
  engine::Vector2 Offset{0.0f};
  bool ApplyWidth = false;
  bool ApplyHeight = false;
  bool NeedUpdate = false;
  bool DelayUpdate = true;

  // One fitting pass now.
  void UpdateSize();
  // Collects anew, then runs the enable step.
  void ForceUpdate();

  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void Collect();
  engine::Ref<engine::RectTransform> selfRect_;
  std::vector<engine::Ref<engine::Image>> images_;
  std::vector<engine::Ref<engine::Text>> texts_;
  bool collected_ = false;
};

}  // namespace ui
