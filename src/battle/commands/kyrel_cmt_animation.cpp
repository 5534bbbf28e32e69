#include "battle/commands/kyrel_cmt_animation.h"

#include <algorithm>

#include "battle/commands/playing_commands.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "core/game_manager.h"
#include "engine/core/time.h"

namespace battle {

namespace {

float Lerp(float a, float b, float f) { return a + (b - a) * std::clamp(f, 0.0f, 1.0f); }
bool IsShow(AnimType t) { return t == AnimType::SHOW1 || t == AnimType::SHOW2 || t == AnimType::SHOW3; }

// The time-scale commands playing now. Two skills may slow the game at
// once: the one that ends first hands the scale to the other, not to the base
// for the frame before the other sets it again.
PlayingCommands<KyrelCmtTimeScale> gScalers{"battle::KyrelCmtTimeScale"};

// The holds playing now. Two skills may hold one creature at once: the one
// that ends first leaves it frozen while another still holds it.
PlayingCommands<KyrelCmtPauseAnimation> gHolds{"battle::KyrelCmtPauseAnimation"};

}  // namespace

// ---- KyrelCmtAnimation -------------------------------------------------------

KyrelActorCtrl& KyrelCmtAnimation::Actor() const {
  return PlayForTarget ? Require(TargetCtrl, "target") : Require(OwnerCtrl, "owner");
}

void KyrelCmtAnimation::Play() {
  Playing = true;
  KyrelActorCtrl& a = Actor();
  if (a.IsPlayingAnim(AnimType::HURT)) a.StopAnim(AnimType::HURT);
  a.PlayAnim(m_Anim);
}

void KyrelCmtAnimation::Stop(bool) {
  Playing = false;
  if (!IsShow(m_Anim) && !FadeToNone) return;
  KyrelActorCtrl& a = Actor();
  if (IsShow(m_Anim)) a.StopAnim(m_Anim);
  if (FadeToNone) a.PlayAnim(AnimType::NONE);
}

// ---- KyrelCmtPauseAnimation ----------------------------------------------------

void KyrelCmtPauseAnimation::Play() {
  Playing = true;
  KyrelActorCtrl& a = Require(OwnerCtrl, "owner");
  // An owner that falls goes back to its pool and may come out again as
  // another creature, which starts unpaused: this hold is then not its own.
  WatchOwnerRelease();
  a.PlayAnim(AnimType::IDLE);
  a.PauseAnime(true);
  shown_ = true;
  gHolds.Add(this);
}

bool KyrelCmtPauseAnimation::HeldByAnother(const KyrelActorCtrl* owner) const {
  for (const engine::Ref<KyrelCmtPauseAnimation>& h : gHolds.list()) {
    const KyrelCmtPauseAnimation* c = h.get();
    // Those gone without a stop (their timeline back in its pool) hold nothing.
    // A hidden one holds nothing until it is shown again.
    if (!c || c == this || !c->Playing || !c->shown_ || c->OwnerReleased() || !c->gameObject()->activeInHierarchy())
      continue;
    if (c->Owner() == owner) return true;
  }
  return false;
}

void KyrelCmtPauseAnimation::Stop(bool) {
  Playing = false;
  gHolds.Remove(this);
  if (OwnerReleased()) return;
  KyrelActorCtrl& a = Require(OwnerCtrl, "owner");
  if (!HeldByAnother(&a)) a.PauseAnime(false);
}

void KyrelCmtPauseAnimation::OnDestroy() {
  // Its timeline's pool cleared mid-span: no Stop comes, and the pooled
  // actor would stay frozen for every later timeline. An actor gone already
  // has nothing to let go.
  if (!Playing) return;
  Playing = false;
  gHolds.Remove(this);
  if (OwnerReleased()) return;
  if (KyrelActorCtrl* owner = Owner(); owner && !HeldByAnother(owner)) owner->PauseAnime(false);
}

void KyrelCmtPauseAnimation::Show(bool show) {
  KyrelActorCtrl& a = Require(OwnerCtrl, "owner");
  shown_ = show;
  // An owner gone back to its pool is another creature's now: this hold
  // neither freezes it nor lets it go. Hidden, it lets go only when no other
  // hold still freezes the owner.
  if (OwnerReleased()) return;
  if (show || !HeldByAnother(&a)) a.PauseAnime(show);
}

// ---- KyrelCmtTimeScale ---------------------------------------------------------

void KyrelCmtTimeScale::Play() {
  Playing = true;
  elapsedTime_ = 0.0f;
  gScalers.Add(this);
}

void KyrelCmtTimeScale::Stop(bool) {
  Playing = false;
  HandOver();
}

void KyrelCmtTimeScale::HandOver() {
  PlayingCommands<KyrelCmtTimeScale>::List& players = gScalers.list();
  // Those gone without a stop (destroyed, their timeline put back in its
  // pool) play no more.
  std::erase_if(players, [this](const engine::Ref<KyrelCmtTimeScale>& p) {
    return !p || p.raw() == this || !p->IsPlaying() || !p->gameObject()->activeInHierarchy();
  });
  // One at a place that sets no scale (its first frame without a ramp in,
  // or past its span) would leave the game at its base: so does its turn.
  for (auto it = players.rbegin(); it != players.rend(); ++it)
    if (!(*it)->IsPause()) {
      if ((*it)->Steer(false)) return;
      break;
    }
  engine::Time::SetTimeScale(core::GameManager::timeScale);
}

void KyrelCmtTimeScale::OnDestroy() {
  // Its timeline's pool cleared mid-span: no Stop comes, and the whole game
  // would stay at the slowed (or paused-at-1) scale.
  if (Playing) Stop(true);
}

void KyrelCmtTimeScale::OnPause(bool pause) {
  if (pause == Paused) return;
  Paused = pause;
  if (pause) {
    // Another one paused before this one has set the pause's 1 already: the
    // scale to go on at is the one that one kept.
    savedTimeScale_ = engine::Time::timeScale();
    for (const engine::Ref<KyrelCmtTimeScale>& p : gScalers.list())
      if (p && p.raw() != this && p->IsPlaying() && p->IsPause()) savedTimeScale_ = p->savedTimeScale_;
    engine::Time::SetTimeScale(1.0f);
  } else {
    engine::Time::SetTimeScale(savedTimeScale_);
  }
}

void KyrelCmtTimeScale::Update() {
  if (!Playing || Paused) return;
  Steer(true);
}

bool KyrelCmtTimeScale::Steer(bool advance) {
  const float base = core::GameManager::timeScale;
  const float rate = base * TimeScaleRate;
  // A target the engine holds at 0 (0, below it, or no number) stops the
  // scaled time this command and its timeline count in, and so does one so
  // large that the engine drops its frames' scaled time (the last frame
  // passed none, though real time passed): neither would move again, and the
  // game would stay stopped for good. Such a freeze of a running game lasts
  // its seconds of real time, to its end or its timeline's, whichever comes
  // first, and gives the base scale back then; the timeline plays the rest of
  // the span at that scale. A game the scripts paused themselves (a base of
  // 0) is left as it is.
  const bool dropped = engine::Time::deltaTime() == 0.0f && engine::Time::unscaledDeltaTime() > 0.0f &&
                       engine::Time::timeScale() > 0.0f;
  const bool freeze = (!(rate > 0.0f) || dropped) && base > 0.0f;
  float span = EndTime - StartTime;
  if (const KyrelCmtTimeLineCtrl* ctrl = Ctrl(); freeze && ctrl)
    span = std::min(span, static_cast<float>(ctrl->Length) / KyrelCmtTimeLineCtrl::FRAME_RATE - StartTime);
  const float t = elapsedTime_;
  bool set = true;
  if (freeze && t >= span) {
    engine::Time::SetTimeScale(base);
  } else if (FirstTime != 0.0f && t <= FirstTime) {
    engine::Time::SetTimeScale(Lerp(base, rate, t / FirstTime));
  } else if (FirstTime < t && t < span - ThirdTime) {
    engine::Time::SetTimeScale(rate);
  } else if (ThirdTime != 0.0f && t > span - ThirdTime) {
    engine::Time::SetTimeScale(Lerp(rate, base, (t - (span - ThirdTime)) / ThirdTime));
  } else {
    set = false;
  }
  if (advance) elapsedTime_ += freeze ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
  return set;
}

}  // namespace battle
