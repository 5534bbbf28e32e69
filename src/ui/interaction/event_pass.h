#pragma once
// Hands a completed click on its own object on to what lies beneath it, so
// that a layer on top takes the click and the buttons and scene objects
// under it still receive it. Each object under the pointer (front-most
// first, the widget's own object skipped) gets the click through the
// hierarchy dispatch, with UITools.IsPassedEvent raised around it; the walk
// stops after the first UI graphic that takes raycasts. A pass-through that
// is already handing the click on is skipped as a hit (its object, and a
// child of it whose click would reach it), so the click of two stacked
// pass-throughs reaches what lies beneath both, and no click bounces
// between them for ever. Main thread only.
#include <vector>

#include "engine/input/pointer.h"
#include "engine/objects/component.h"

namespace ui {

class EventPass final : public engine::Behaviour, public engine::IPointerClickHandler {
 public:
  // The scripts' "IsPassedEvent" flag of the UI helper library: true only
  // while a passed click is being delivered. The library's binding reads
  // and writes this one flag.
  static inline bool IsPassedEvent = false;

  void OnPointerClick(engine::PointerEventData& e) override;
  // Whether it is handing a click on now.
  bool passing() const { return passing_; }

  // Every object under a screen point, front-most first: the UI graphics
  // that take raycasts, then the nearest scene object of each physics
  // raycaster. `out` is refilled.
  static void RaycastAll(const engine::Vector2& screen, std::vector<engine::GameObject*>& out);

 private:
  bool passing_ = false;
  std::vector<engine::GameObject*> hits_;
};

}  // namespace ui
