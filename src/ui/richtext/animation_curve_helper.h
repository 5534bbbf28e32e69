#pragma once
// Bends a vertical list along a curve: on SetAnimationCurveData the active
// children of the object become the items, stacked one below the other
// around the reference object's height; then every frame each item is pushed
// sideways by positionCurve, sampled from its vertical distance to that
// height (time 0.5 at the height, 0 from 5 world units away). The component
// never moves an item up or down after the set-up; whatever scrolls the list
// changes the offsets. World positions throughout, depth 0. Main thread only.
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"

namespace ui {

class AnimationCurveHelper : public engine::Behaviour {
 public:
  engine::AnimationCurve positionCurve;

  // Captures the active children, lays them out and starts the per-frame
  // step. Without an active child nothing changes (logged).
  void SetAnimationCurveData(engine::GameObject* reference);
  void OpenDebugMode(bool on) { debugMode_ = on; }

  // Screens of aspect 4:3 or narrower.
  static bool IsNarrowScreen();
  // The curve's value at a vertical distance from the reference height.
  float SampleCurveAtDistance(float d) const;

  bool isRunning() const { return isRunning_; }
  const std::vector<engine::Ref<engine::GameObject>>& items() const { return itemObjects_; }
  float referenceY() const { return referenceY_; }

  void Update() override;
  void OnDisable() override { isRunning_ = false; }

 private:
  void SpreadItemsVertically();
  void RecordBasePositions();
  void ApplyCurveOffsets();

  std::vector<engine::Ref<engine::GameObject>> itemObjects_;
  std::vector<engine::Vector2> basePositions_;
  float referenceY_ = 0.0f;
  bool debugMode_ = false;
  bool isRunning_ = false;
  bool narrowScreen_ = false;
};

}  // namespace ui
