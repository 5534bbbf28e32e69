#pragma once
// The first timeline commands: an animation type played on the owner (or
// the target) for the command's span, the owner frozen in its idle for the
// span, and the whole game slowed or sped up for the span (ramped in from
// the game's base time scale, held, ramped back).
#include "battle/timeline/kyrel_cmt_base.h"
#include "characters/animation_ctrl.h"

namespace battle {

using characters::AnimType;

class KyrelCmtAnimation : public KyrelCmtBase {
 public:
  AnimType m_Anim = AnimType::IDLE;
  bool FadeToNone = false;
  bool PlayForTarget = false;

  void Play() override;
  void Stop(bool immediate) override;

 private:
  KyrelActorCtrl& Actor() const;
};

class KyrelCmtPauseAnimation : public KyrelCmtBase {
 public:
  // Authored with the command; the command itself always holds the idle.
  AnimType m_Anim = AnimType::IDLE;

  void Play() override;
  void Stop(bool immediate) override;
  void Show(bool show) override;
  void OnDestroy() override;

 private:
  // Another hold still playing keeps the owner frozen.
  bool HeldByAnother(const KyrelActorCtrl* owner) const;

  // Hidden (its timeline started hidden or hidden since), it freezes nothing.
  bool shown_ = true;
};

class KyrelCmtTimeScale : public KyrelCmtBase {
 public:
  float TimeScaleRate = 0.0f;
  float FirstTime = 0.0f;
  float ThirdTime = 0.0f;

  void Play() override;
  void Stop(bool immediate) override;
  void OnPause(bool pause) override;
  void Update() override;
  void OnDestroy() override;

  float ElapsedTime() const { return elapsedTime_; }

 private:
  // Sets the game's scale for this frame's place on the ramp (false: the
  // place sets none); `advance` moves the place on by the frame's time.
  bool Steer(bool advance);
  // Leaves the list of those playing; the latest still playing (and not
  // paused) sets the scale it holds, or the game gets its base scale back.
  void HandOver();

  float elapsedTime_ = 0.0f;
  float savedTimeScale_ = 0.0f;
};

}  // namespace battle
