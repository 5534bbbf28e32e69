#include "effects/ui/effect_player.h"

#include "engine/animation/animation.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "script/delay_time_remove.h"
#include "ui/tween/tween.h"

namespace effects {

engine::Vector3 EffectPlayer::QuadraticBezierPoint(float t, const engine::Vector3& p0, const engine::Vector3& p1,
                                                   const engine::Vector3& p2) {
  const float u = 1.0f - t;
  return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}

engine::GameObject* EffectPlayer::Obj(const engine::UiRef<engine::Transform>& ref) const {
  engine::Transform* t = ref.get(this);
  return t ? t->gameObject() : nullptr;
}

void EffectPlayer::Awake() {
  startPosition_ = transform()->position();
  BuildPath();
  ResetEffects();
}

void EffectPlayer::BuildPath() {
  engine::Transform* mid = intervalTrans.get(this);
  engine::Transform* to = toTrans.get(this);
  const engine::Vector3 p1 = mid ? mid->position() : startPosition_, p2 = to ? to->position() : startPosition_;
  pathPoints_.clear();
  for (int i = 1; i <= kPathPoints; ++i)
    pathPoints_.push_back(QuadraticBezierPoint(static_cast<float>(i) / kPathPoints, startPosition_, p1, p2));
}

void EffectPlayer::StopHold() {
  if (auto* anim = GetComponent<engine::Animator>(); anim && anim->enabled()) anim->SetEnabled(false);
  if (engine::GameObject* hold = Obj(holdEffect)) hold->SetActive(false);
}

void EffectPlayer::ResetEffects() {
  if (engine::GameObject* hold = Obj(holdEffect); hold && hold->activeSelf()) StopHold();
  if (engine::GameObject* move = Obj(moveEffect); move && move->activeSelf()) move->SetActive(false);
  if (engine::GameObject* hl = Obj(highlightEffect); hl && hl->activeSelf()) hl->SetActive(false);
}

// Ends the run under way: its routine and its segment's tween. Its delayed
// end step is a plain callback of the highlight's DelayTimeRemove, which
// cannot be withdrawn: it carries the run's number and does nothing when it
// comes for a run that is over.
void EffectPlayer::Cancel() {
  ++run_;
  StopRoutine(routine_);
  routine_ = {};
  if (segment_) segment_->Kill(false);
  segment_.reset();
}

void EffectPlayer::PlayEffect(float, float, float, float moveTime, float holdTime, float highlightTime) {
  Cancel();
  highlightTime_ = highlightTime;
  interrupted_ = false;
  ResetEffects();
  gameObject()->SetActive(true);
  routine_ = StartRoutine(PlayRoutine(moveTime, holdTime, run_));
}

engine::Routine EffectPlayer::PlayRoutine(float moveTime, float holdTime, int run) {
  finished_ = false;
  // Held across the wait: a script may take the icon away meanwhile.
  engine::Ref<engine::GameObject> icon;
  if (engine::Transform* t = transform()->Find("Image_Icon")) icon = engine::Ref<engine::GameObject>(t->gameObject());
  if (auto* anim = GetComponent<engine::Animator>()) anim->SetEnabled(true);
  if (engine::GameObject* hold = Obj(holdEffect)) hold->SetActive(true);
  if (icon) icon->SetActive(true);
  co_await engine::WaitForSeconds{holdTime};
  if (interrupted_ || run != run_) co_return;
  StopHold();
  if (engine::GameObject* shown = icon.get()) shown->SetActive(false);
  if (engine::GameObject* move = Obj(moveEffect)) move->SetActive(true);
  StartMove(moveTime);
}

void EffectPlayer::StartMove(float moveTime) { MoveToPoint(moveTime / static_cast<float>(pathPoints_.size()), 0); }

void EffectPlayer::MoveToPoint(float segmentTime, int index) {
  const int run = run_;
  engine::Ref<EffectPlayer> self(this);
  segment_ = ui::Tweens::DOMove(transform(), pathPoints_[static_cast<std::size_t>(index)], segmentTime);
  segment_->SetEase(ui::Ease::Linear).OnComplete([self, index, segmentTime, run] {
    if (EffectPlayer* p = self.get()) p->OnSegmentDone(index, segmentTime, run);
  });
}

void EffectPlayer::OnSegmentDone(int index, float segmentTime, int run) {
  if (run != run_) return;
  segment_.reset();
  if (interrupted_) {
    if (startPosition_ != engine::Vector3(0.0f)) transform()->SetPosition(startPosition_);
    return;
  }
  if (index < static_cast<int>(pathPoints_.size()) - 1) {
    MoveToPoint(segmentTime, index + 1);
    return;
  }
  if (engine::GameObject* move = Obj(moveEffect)) move->SetActive(false);
  engine::GameObject* hl = Obj(highlightEffect);
  auto* delay = hl ? hl->GetComponent<script::DelayTimeRemove>() : nullptr;
  // A highlight that is not there, or has no timer to end it, would leave
  // the run showing at its target for good: the run ends with its flight.
  if (!delay) {
    OnHighlightDone(run);
    return;
  }
  hl->SetActive(true);
  engine::Ref<EffectPlayer> self(this);
  delay->SetDelayCallBack(highlightTime_, [self, run] {
    if (EffectPlayer* p = self.get()) p->OnHighlightDone(run);
  });
  routine_ = StartRoutine(WatchHighlight(engine::Ref<engine::GameObject>(hl), run));
}

// The highlight's timer holds the run's end step: a highlight destroyed
// while it shows takes that step with it, and the run ends as it goes.
engine::Routine EffectPlayer::WatchHighlight(engine::Ref<engine::GameObject> highlight, int run) {
  co_await engine::WaitUntil{[highlight] { return !highlight; }};
  if (!finished_) OnHighlightDone(run);
}

void EffectPlayer::OnHighlightDone(int run) {
  if (run != run_) return;
  if (engine::GameObject* hl = Obj(highlightEffect)) hl->SetActive(false);
  finished_ = true;
  gameObject()->SetActive(false);
  transform()->SetPosition(startPosition_);
}

void EffectPlayer::OnDisable() {
  if (finished_) return;
  interrupted_ = true;
  // The run is over: its flight stops where it is and its end step will find it over.
  Cancel();
  ResetEffects();
  gameObject()->SetActive(false);
  if (startPosition_ != engine::Vector3(0.0f)) transform()->SetPosition(startPosition_);
}

}  // namespace effects
