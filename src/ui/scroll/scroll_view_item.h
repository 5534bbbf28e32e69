#pragma once
// A page of the ring carousel: it knows its two ring neighbours and, on
// StartMove, glides in 0.3 s (linear, on unscaled time, the carousel's
// clock) to the pose its neighbour on the side of the turn had at that
// moment: world position, world rotation and the "_EmissionColor" colour
// of its renderer's material (the tween library's position, rotation and
// material-colour tweens). Every page records its target before any page
// moves, so the ring advances by one slot.
#include <string>

#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "ui/scroll/slide_type.h"
#include "ui/tween/tween.h"

namespace ui {

class ScrollViewItem : public engine::Behaviour {
 public:
  struct Neighbor {
    engine::Ref<engine::GameObject> left;
    engine::Ref<engine::GameObject> right;
  };
  struct State {
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation = engine::kIdentity;
    engine::Color color{0.0f};
  };
  static constexpr const char* kColorKey = "_EmissionColor";

  Neighbor neighbor;

  // Starts the glide towards the neighbour on that side (Up and Down turn
  // nothing). A page still gliding from an earlier turn first ends that
  // glide on its target, so that no two pages ever share a slot.
  void StartMove(SlideType direction);
  bool isMoving() const { return isMoving_; }
  engine::GameObject* moveTarget() const { return moveTarget_.get(); }
  // Ends a glide under way on its target at once.
  void FinishMove();

  // A page's pose as the carousel reads and writes it.
  static State PoseOf(engine::GameObject* page);
  static void SetPose(engine::GameObject* page, const State& pose);

  void OnDestroy() override;

 private:
  engine::Ref<engine::GameObject> moveTarget_;
  bool isMoving_ = false;
  State targetState_;
  TweenPtr position_, rotation_, color_;
};

}  // namespace ui
