#pragma once
// The icon fly effect: PlayEffect shows the icon ("Image_Icon") with the hold
// effect and the object's animator for holdTime seconds, then the move effect
// flies the object along a quadratic Bezier curve of 20 points (from where it
// woke, through intervalTrans, to toTrans, all read once at wake-up), one
// linear tween of moveTime / 20 per point, then the highlight effect shows
// for highlightTime (timed by its DelayTimeRemove), and the object hides and
// goes back to where it woke. Disabling cuts a run short: the effects hide,
// the flight stops, the object goes back, and the highlight's end step does
// nothing when it comes. A new PlayEffect cancels the run under way before it starts its own.
// A highlight that is missing, or has no timer, ends the run with its flight;
// one destroyed while it shows ends the run as it goes.
// Scripts see "EffectPlayer" with PlayEffect only.
#include <memory>
#include <vector>

#include "engine/core/routine.h"
#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/canvas.h"

namespace ui {
class Tween;
}

namespace effects {

class EffectPlayer : public engine::Behaviour {
 public:
  static constexpr int kPathPoints = 20;

  engine::UiRef<engine::Transform> holdEffect;
  engine::UiRef<engine::Transform> moveEffect;
  engine::UiRef<engine::Transform> highlightEffect;
  engine::UiRef<engine::Transform> intervalTrans;
  engine::UiRef<engine::Transform> toTrans;

  // x, y and z have no effect.
  void PlayEffect(float x, float y, float z, float moveTime, float holdTime, float highlightTime);

  void Awake() override;
  void OnDisable() override;

  const std::vector<engine::Vector3>& pathPoints() const { return pathPoints_; }
  const engine::Vector3& startPosition() const { return startPosition_; }
  bool finished() const { return finished_; }
  bool interrupted() const { return interrupted_; }
  static engine::Vector3 QuadraticBezierPoint(float t, const engine::Vector3& p0, const engine::Vector3& p1,
                                              const engine::Vector3& p2);

 private:
  engine::GameObject* Obj(const engine::UiRef<engine::Transform>& ref) const;
  void BuildPath();
  void ResetEffects();
  void StopHold();
  void Cancel();
  void StartMove(float moveTime);
  void MoveToPoint(float segmentTime, int index);
  void OnSegmentDone(int index, float segmentTime, int run);
  void OnHighlightDone(int run);
  engine::Routine PlayRoutine(float moveTime, float holdTime, int run);
  engine::Routine WatchHighlight(engine::Ref<engine::GameObject> highlight, int run);

  engine::Vector3 startPosition_{0.0f};
  std::vector<engine::Vector3> pathPoints_;
  float highlightTime_ = 0.5f;
  bool finished_ = false;
  bool interrupted_ = false;
  int run_ = 0;  // the run under way; earlier runs' steps see another number and stop
  engine::RoutineHandle routine_;
  std::shared_ptr<ui::Tween> segment_;
};

}  // namespace effects
