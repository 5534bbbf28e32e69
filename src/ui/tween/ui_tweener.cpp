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

UiTweener::UiTweener() : slot_(TweenTable::Get().Acquire(this)) {}
UiTweener::~UiTweener() { TweenTable::Get().Release(slot_); }

std::uint8_t UiTweener::SlotStepper() {
  static const std::uint8_t n = engine::detail::RegisterSlotStepper(&UiTweener::StepSlot);
  return n;
}

const UiTweener::Action& UiTweener::NoAction() {
  static const Action none;
  return none;
}

void UiTweener::set_onUpdate(Action a) {
  onUpdate_ = a ? std::allocate_shared<Action>(engine::detail::ObjectAllocator<Action>{}, std::move(a)) : nullptr;
  state().hasOnUpdate = static_cast<bool>(onUpdate_);
}

namespace {
// The fastest rate: one over a duration shorter than 1e-30 s would pass
// every float, and an infinite rate makes no number of the factor (times a
// frame of no time, or wrapped by a loop).
constexpr float kMaxAmountPerDelta = 1e30f;

float AmountPerDelta(TweenState& s) {
  if (s.duration != s.cachedDuration) {
    s.cachedDuration = s.duration;
    const float m = s.duration > 0.0f ? std::min(1.0f / s.duration, kMaxAmountPerDelta) : 1000.0f;
    s.stepSize = m * (s.stepSize < 0.0f ? -1.0f : 1.0f);
  }
  return s.stepSize;
}
}  // namespace

float UiTweener::amountPerDelta() { return AmountPerDelta(state()); }

void UiTweener::set_ignoreTimeScale(bool on) {
  TweenState& s = state();
  // The game's clock runs behind the real one by every pause and slow
  // frame (and ahead of it when sped up): a start fixed on one clock and
  // read on the other would hold the run until the clocks met.
  if (s.started && on != s.ignoreTimeScale) {
    const float was = s.ignoreTimeScale ? engine::Time::unscaledTime() : engine::Time::time();
    const float now = on ? engine::Time::unscaledTime() : engine::Time::time();
    s.startTime += now - was;
  }
  s.ignoreTimeScale = on;
}

void UiTweener::set_tweenFactor(float f) { state().factor = std::clamp(f, 0.0f, 1.0f); }

void UiTweener::Play(bool forward) {
  TweenState& s = state();
  s.stepSize = std::abs(AmountPerDelta(s));
  if (!forward) s.stepSize = -s.stepSize;
  SetEnabled(true);
  Step();
}

void UiTweener::Play(bool forward, bool reset) {
  if (reset) ResetToBeginning();
  Play(forward);
}

void UiTweener::Toggle() {
  TweenState& s = state();
  if (s.factor > 0.0f) {
    s.stepSize = -AmountPerDelta(s);
  } else {
    s.stepSize = std::abs(AmountPerDelta(s));
  }
  SetEnabled(true);
}

void UiTweener::ResetToBeginning() {
  TweenState& s = state();
  s.started = false;
  s.factor = AmountPerDelta(s) < 0.0f ? 1.0f : 0.0f;
  Sample(s.factor, false);
}

void UiTweener::Sample(float factor, bool isFinished) { SampleSlot(slot_, factor, isFinished); }

void UiTweener::SampleSlot(std::uint32_t slot, float factor, bool isFinished) {
  TweenTable& table = TweenTable::Get();
  TweenState* s = &table.at(slot);
  const float t = std::clamp(factor, 0.0f, 1.0f);
  float v;
  if (s->method != EaseType::none) {
    v = EaseManager::EasingFromType(0.0f, 1.0f, t, s->method);
  } else {
    const engine::AnimationCurve& curve = s->owner->animationCurve;
    v = curve.Evaluate(curve.Evaluate(t));
  }
  if (s->plainValue) {
    s->value = Blend(s->from, s->to, v);
  } else {
    const TweenHandle h = table.handle(slot);
    s->owner->ApplyFactor(v, isFinished);
    if (!(s = table.Find(h))) return;
  }
  if (s->hasOnUpdate) s->owner->RunOnUpdate();
}

void UiTweener::RunOnUpdate() {
  if (!onUpdate_ || !IsAlive()) return;
  // Held while it runs: the callback may replace itself.
  const std::shared_ptr<Action> update = onUpdate_;
  (*update)();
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

void UiTweener::SetOnFinished(std::shared_ptr<FinishedEvent> event) {
  onFinished = std::move(event);
  DropStaleTags();
}

void UiTweener::DropStaleTags() {
  // A tag left from a list the tween no longer has would be found first by
  // RemoveOnFinished, which would then take off nothing of the list it has.
  std::erase_if(tagged_, [this](const Tagged& t) { return !onFinished || !onFinished->Contains(t.id); });
}

void UiTweener::RemoveOnFinished(std::uintptr_t tag) {
  DropStaleTags();
  auto it = std::find_if(tagged_.begin(), tagged_.end(), [tag](const Tagged& t) { return t.tag == tag; });
  if (it == tagged_.end()) return;
  if (onFinished) onFinished->RemoveListener(it->id);
  tagged_.erase(it);
}

void UiTweener::KeepFinishingList() {
  // The outermost finish walking the member list outlives the others that
  // walk it, so the list moves there and all of them go on with it; the
  // storage moves with its actions, so the one that runs stays in place.
  Finishing* keeper = nullptr;
  for (Finishing* f = finishing_; f; f = f->outer)
    if (f->list == &onActionWhenFinished) keeper = f;
  if (!keeper) return;
  keeper->replaced = std::move(onActionWhenFinished);
  onActionWhenFinished.clear();
  for (Finishing* f = finishing_; f; f = f->outer)
    if (f->list == &onActionWhenFinished) f->list = &keeper->replaced;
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
  state().factor = 1.0f;
}

void UiTweener::Start() { Step(); }
void UiTweener::Update() { Step(); }
void UiTweener::OnDisable() { state().started = false; }

void UiTweener::StepSlot(std::uint32_t slot) {
  TweenState& s = TweenTable::Get().at(slot);
  const float delta = s.ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
  const float time = s.ignoreTimeScale ? engine::Time::unscaledTime() : engine::Time::time();
  if (!s.started) {
    s.started = true;
    s.startTime = time + s.delay;
  }
  if (time < s.startTime) return;
  float& factor = s.factor;
  factor += delta * AmountPerDelta(s);
  const auto style = static_cast<Style>(s.style);
  if (style == Style::Loop) {
    if (factor > 1.0f) factor -= std::floor(factor);
  } else if (style == Style::PingPong) {
    if (factor > 1.0f) {
      factor = 1.0f - (factor - std::floor(factor));
      s.stepSize = -s.stepSize;
    } else if (factor < 0.0f) {
      factor = -factor;
      factor -= std::floor(factor);
      s.stepSize = -s.stepSize;
    }
  }
  // A duration not above 0 finishes at the first step, whatever the frame's length.
  if (style == Style::Once && (!(s.duration > 0.0f) || factor > 1.0f || factor < 0.0f)) {
    s.owner->Finish();
  } else {
    SampleSlot(slot, factor, false);
  }
}

void UiTweener::Finish() {
  const TweenHandle h = handle();
  TweenState& s = state();
  s.factor = std::clamp(s.factor, 0.0f, 1.0f);
  Sample(s.factor, true);
  if (!TweenTable::Get().Find(h)) return;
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
    // A finish of this tween reached again from inside these actions walks
    // its own list as its own finish and hands this one back its place.
    Finishing frame{&onActionWhenFinished, {}, finishing_};
    finishing_ = &frame;
    struct Done {
      UiTweener* t;
      engine::Ref<UiTweener>& self;
      Finishing& frame;
      ~Done() {
        if (self) t->finishing_ = frame.outer;
      }
    } done{this, self, frame};
    // Actions added during the finish wait for the next one, as before.
    const std::size_t count = frame.list->size();
    for (std::size_t i = 0; i < count && i < frame.list->size(); ++i) {
      if (!self) return;
      const Action& a = (*frame.list)[i];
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
