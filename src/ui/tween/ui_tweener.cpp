#include "ui/tween/ui_tweener.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/time.h"

namespace ui {

namespace {
engine::Ref<UiTweener>& Current() {
  static engine::Ref<UiTweener> current;
  return current;
}
}  // namespace

UiTweener* UiTweener::current() { return Current().get(); }

float UiTweener::amountPerDelta() {
  if (duration != cachedDuration_) {
    cachedDuration_ = duration;
    const float m = duration > 0.0f ? 1.0f / duration : 1000.0f;
    amountPerDelta_ = m * (amountPerDelta_ < 0.0f ? -1.0f : 1.0f);
  }
  return amountPerDelta_;
}

void UiTweener::set_tweenFactor(float f) { factor_ = std::clamp(f, 0.0f, 1.0f); }

void UiTweener::Play(bool forward) {
  amountPerDelta_ = std::abs(amountPerDelta());
  if (!forward) amountPerDelta_ = -amountPerDelta_;
  SetEnabled(true);
  Step();
}

void UiTweener::Play(bool forward, bool reset) {
  if (reset) ResetToBeginning();
  Play(forward);
}

void UiTweener::Toggle() {
  if (factor_ > 0.0f) {
    amountPerDelta_ = -amountPerDelta();
  } else {
    amountPerDelta_ = std::abs(amountPerDelta());
  }
  SetEnabled(true);
}

void UiTweener::ResetToBeginning() {
  started_ = false;
  factor_ = amountPerDelta() < 0.0f ? 1.0f : 0.0f;
  Sample(factor_, false);
}

void UiTweener::Sample(float factor, bool isFinished) {
  const float t = std::clamp(factor, 0.0f, 1.0f);
  float v;
  if (method != EaseType::none) {
    v = EaseManager::EasingFromType(0.0f, 1.0f, t, method);
  } else {
    v = animationCurve.Evaluate(animationCurve.Evaluate(t));
  }
  ApplyFactor(v, isFinished);
  if (onUpdate && IsAlive()) {
    Action update = onUpdate;  // the callback may replace itself
    update();
  }
}

engine::ListenerId UiTweener::AddOnFinished(Action listener, std::uintptr_t tag) {
  if (!onFinished) onFinished = MakeFinishedEvent();
  // A listener never runs once the tween is gone (an earlier listener may
  // destroy its object).
  engine::Ref<UiTweener> self(this);
  const engine::ListenerId id = onFinished->AddListener([self, fn = std::move(listener)] {
    if (self && fn) fn();
  });
  if (tag) tagged_.push_back({id, tag});
  return id;
}

void UiTweener::RemoveOnFinished(std::uintptr_t tag) {
  auto it = std::find_if(tagged_.begin(), tagged_.end(), [tag](const Tagged& t) { return t.tag == tag; });
  if (it == tagged_.end()) return;
  if (onFinished) onFinished->RemoveListener(it->id);
  tagged_.erase(it);
}

void UiTweener::KeepFinishingList() {
  if (finishing_ != &onActionWhenFinished) return;
  // The storage moves with its actions, so the one that runs stays in place.
  replacedWhileFinishing_ = std::move(onActionWhenFinished);
  onActionWhenFinished.clear();
  finishing_ = &replacedWhileFinishing_;
}

void UiTweener::SetActionOnFinished(Action action) {
  KeepFinishingList();
  onActionWhenFinished.clear();
  if (action) onActionWhenFinished.push_back(std::move(action));
}

void UiTweener::SetActionsOnFinished(std::vector<Action> actions) {
  KeepFinishingList();
  onActionWhenFinished = std::move(actions);
}

void UiTweener::ArmEnd(float duration) {
  if (duration > 0.0f) return;
  Sample(1.0f, true);
  factor_ = 1.0f;
}

void UiTweener::Start() { Step(); }
void UiTweener::Update() { Step(); }
void UiTweener::OnDisable() { started_ = false; }

void UiTweener::Step() {
  const float delta = ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
  const float time = ignoreTimeScale ? engine::Time::unscaledTime() : engine::Time::time();
  if (!started_) {
    started_ = true;
    startTime_ = time + delay;
  }
  if (time < startTime_) return;
  factor_ += delta * amountPerDelta();
  if (style == Style::Loop) {
    if (factor_ > 1.0f) factor_ -= std::floor(factor_);
  } else if (style == Style::PingPong) {
    if (factor_ > 1.0f) {
      factor_ = 1.0f - (factor_ - std::floor(factor_));
      amountPerDelta_ = -amountPerDelta_;
    } else if (factor_ < 0.0f) {
      factor_ = -factor_;
      factor_ -= std::floor(factor_);
      amountPerDelta_ = -amountPerDelta_;
    }
  }
  // A duration not above 0 finishes at the first step, whatever the frame's length.
  if (style == Style::Once && (!(duration > 0.0f) || factor_ > 1.0f || factor_ < 0.0f)) {
    Finish();
  } else {
    Sample(factor_, false);
  }
}

void UiTweener::Finish() {
  factor_ = std::clamp(factor_, 0.0f, 1.0f);
  Sample(factor_, true);
  SetEnabled(false);
  if (Current().get() == this) return;
  // Nothing runs for a tween whose object went while a callback ran.
  if (!IsAlive()) return;
  engine::Ref<UiTweener> self(this);
  engine::Ref<UiTweener> previous = Current();
  Current() = self;
  struct Restore {
    engine::Ref<UiTweener>& slot;
    engine::Ref<UiTweener> previous;
    ~Restore() { slot = previous; }
  } restore{Current(), previous};

  // Copies: a listener may replace the event or the actions.
  if (std::shared_ptr<FinishedEvent> event = onFinished) event->Invoke();
  if (!self) return;
  if (!onActionWhenFinished.empty()) {
    // The actions run from their own list, not a copy (a copy allocates for
    // each action that holds more than a pointer or two); a listener that
    // replaces the list moves it aside first (KeepFinishingList).
    finishing_ = &onActionWhenFinished;
    struct Done {
      UiTweener* t;
      engine::Ref<UiTweener>& self;
      ~Done() {
        if (!self) return;
        t->finishing_ = nullptr;
        t->replacedWhileFinishing_.clear();
      }
    } done{this, self};
    // Actions added during the finish wait for the next one, as before.
    const std::size_t count = finishing_->size();
    for (std::size_t i = 0; i < count && i < finishing_->size(); ++i) {
      if (!self) return;
      const Action& a = (*finishing_)[i];
      if (!a) continue;
      try {
        a();
      } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("[UiTweener] finish action failed: ") + e.what());
      }
    }
  }
  if (!self) return;
  if (eventReceiver && !callWhenFinished.empty())
    engine::SendMessage(*eventReceiver, callWhenFinished, this);
}

}  // namespace ui
