#pragma once
// The base of the UI tween family: a component that moves one property of
// its object over `duration` seconds after `delay`, with an easing, a loop
// style (once, loop, ping-pong) and a finish sequence (the `onFinished`
// listeners, then each finish action, then the by-name message to
// `eventReceiver`). The engine steps it every frame while it is enabled (and
// once more in its start routine); a `Once` run disables it when it ends.
// What the step reads (the settings behind `method` ... `duration`, the
// run's state, a float tween's ends and value) lives in the tweens' table
// (tween_table.h), which the update pass walks in update order.
//
// Concrete tweens derive from UiTween<T> (ui_tween.h), supply ApplyFactor and
// start through a static Begin that calls Begin<T> below.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/core/debug.h"
#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/message_receiver.h"
#include "engine/objects/object.h"
#include "engine/ui/event.h"
#include "ui/tween/ease_manager.h"
#include "ui/tween/tween_table.h"

namespace ui {

// The value tweens' blend of their ends, from + (to - from) * f. Two ends
// further apart than a float reaches (their difference endless) are blended
// in double precision and held to a float's reach, which an overshooting
// easing may pass; any other blend is the float one, to the last bit.
inline float Blend(float from, float to, float f) {
  const float v = from + (to - from) * f;
  if (std::isfinite(v) || !std::isfinite(from) || !std::isfinite(to) || !std::isfinite(f)) return v;
  constexpr double kMost = std::numeric_limits<float>::max();
  const double d = static_cast<double>(from) + (static_cast<double>(to) - static_cast<double>(from)) * f;
  return static_cast<float>(std::clamp(d, -kMost, kMost));
}
template <glm::length_t N, glm::qualifier Q>
glm::vec<N, float, Q> Blend(const glm::vec<N, float, Q>& from, const glm::vec<N, float, Q>& to, float f) {
  glm::vec<N, float, Q> v;
  for (glm::length_t i = 0; i < N; ++i) v[i] = Blend(from[i], to[i], f);
  return v;
}

class UiTweener : public engine::Behaviour {
 public:
  enum class Style { Once = 0, Loop = 1, PingPong = 2 };
  enum class Direction { Reverse = -1, Toggle = 0, Forward = 1 };
  using FinishedEvent = engine::Event<>;
  using Action = std::function<void()>;

  engine::AnimationCurve animationCurve = engine::AnimationCurve::Identity01();
  bool steeperCurves = false;  // kept for templates and scripts only
  int tweenGroup = 0;
  // Listeners run when a Once run finishes; none after SetOnFinished(nullptr).
  std::shared_ptr<FinishedEvent> onFinished = MakeFinishedEvent();
  engine::Ref<engine::GameObject> eventReceiver;
  std::string callWhenFinished;
  // Run one after another when a Once run finishes (an error in one is
  // logged and the next still runs). While they run, replace them through
  // SetActionsOnFinished (or SetActionOnFinished): the finish goes on with
  // the list it started with. Changing the list itself while it runs (a
  // push or an erase on it) is not supported: the finish walks this list.
  std::vector<Action> onActionWhenFinished;
  void SetActionsOnFinished(std::vector<Action> actions);

  // The tween whose finish sequence is running (none outside one).
  static UiTweener* current();
  // A new listener list, its shared block from the engine objects' free
  // lists (a tween is added on many first touches and fades).
  static std::shared_ptr<FinishedEvent> MakeFinishedEvent() {
    return std::allocate_shared<FinishedEvent>(engine::detail::ObjectAllocator<FinishedEvent>{});
  }

  // Finds the object's T of group 0 not about to be destroyed (or adds one)
  // and arms it for `duration`: not started, factor 0, forward, style Once,
  // a fresh identity curve, no receiver or message; enabled. Null (logged)
  // when none can be added.
  template <class T>
  static T* Begin(engine::GameObject* go, float duration);

  UiTweener();
  ~UiTweener() override;
  UiTweener(const UiTweener&) = delete;
  UiTweener& operator=(const UiTweener&) = delete;

  // The settings the step reads, kept in the tweens' table.
  EaseType method() const { return state().method; }
  void set_method(EaseType m) { state().method = m; }
  Style style() const { return static_cast<Style>(state().style); }
  void set_style(Style s) { state().style = static_cast<std::uint8_t>(s); }
  bool ignoreTimeScale() const { return state().ignoreTimeScale; }  // advance on unscaled time
  // A run under way moves its start onto the clock it follows from now on,
  // as far from now as it was on the other one.
  void set_ignoreTimeScale(bool on);
  float delay() const { return state().delay; }
  void set_delay(float d) { state().delay = d; }
  float duration() const { return state().duration; }
  void set_duration(float d) { state().duration = d; }
  // After every sample.
  const Action& onUpdate() const { return onUpdate_ ? *onUpdate_ : NoAction(); }
  void set_onUpdate(Action a);

  // Signed factor change per second (1 / duration, at most 1e30; 1000 for none).
  float amountPerDelta();
  float tweenFactor() const { return state().factor; }
  void set_tweenFactor(float f);
  Direction direction() { return amountPerDelta() < 0.0f ? Direction::Reverse : Direction::Forward; }
  bool started() const { return state().started; }
  float startTime() const { return state().startTime; }

  // This tween in the table, for as long as the component lives.
  TweenHandle handle() const { return TweenTable::Get().handle(slot_); }
  // The engine's update steps the tween through these (detail::SlotStepped).
  std::uint32_t stepSlot() const { return slot_; }
  static std::uint8_t SlotStepper();

  void Play(bool forward);
  void Play(bool forward, bool reset);
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  void Toggle();
  void ResetToBeginning();
  // Eases the factor (clamped to 0..1) and applies it; then onUpdate.
  void Sample(float factor, bool isFinished);

  // Replaces the listener list; the tags of listeners it does not hold go.
  void SetOnFinished(std::shared_ptr<FinishedEvent> event);
  // A listener of onFinished; `tag` names it for RemoveOnFinished (scripts
  // tag theirs with their function's identity).
  engine::ListenerId AddOnFinished(Action listener, std::uintptr_t tag = 0);
  // Removes the first listener of the list the tween has now added with `tag`.
  void RemoveOnFinished(std::uintptr_t tag);
  // Replaces every finish action with this one (none when empty).
  void SetActionOnFinished(Action action);

  virtual void SetStartToCurrentValue() {}
  virtual void SetEndToCurrentValue() {}
  virtual void SetCurrentValueToStart() {}
  virtual void SetCurrentValueToEnd() {}

  void Start() override;
  // The per-frame step when called directly (the engine's update steps the
  // table's slot instead, the same step).
  void Update() override;
  void OnDisable() override;

 protected:
  // Applies the eased factor (it may leave 0..1) to the driven property.
  virtual void ApplyFactor(float factor, bool isFinished) = 0;
  // One step of the run (the per-frame step).
  void Step() { StepSlot(slot_); }
  void set_amountPerDelta(float v) { state().stepSize = v; }
  // A float tween whose ApplyFactor only sets its stored value to
  // from + (to - from) * factor: the step does that in the table.
  void MarkPlainValue() { state().plainValue = true; }
  TweenState& state() { return TweenTable::Get().at(slot_); }
  const TweenState& state() const { return TweenTable::Get().at(slot_); }
  // The end of every concrete Begin: a duration not above 0 applies the end
  // value at once and leaves the tween to finish (listeners and all) at its
  // first step, so that what the caller adds after Begin still runs.
  void ArmEnd(float duration);

 private:
  // A finish under way and the list it walks: the member itself, or the
  // list it had when a listener replaced it (moved into the outermost finish
  // that walked it, so that every finish walking it goes on with it and no
  // action is copied). Finishes of one tween nest when a callback of its
  // finish leads, through another tween's finish, to this one finishing
  // again; each lives on the stack of its Finish.
  struct Finishing {
    const std::vector<Action>* list;
    std::vector<Action> replaced;
    Finishing* outer;
  };
  Finishing* finishing_ = nullptr;  // the innermost; null outside a finish
  // Called before the member list changes: the finishes under way keep their list.
  void KeepFinishingList();

  void Finish();
  // The step and the sample of the tween in `slot`. Both re-read its state
  // after any call out (an ApplyFactor or a callback may make tweens, which
  // moves the table), and stop once the tween has gone.
  static void StepSlot(std::uint32_t slot);
  static void SampleSlot(std::uint32_t slot, float factor, bool isFinished);
  void RunOnUpdate();

  struct Tagged {
    engine::ListenerId id;
    std::uintptr_t tag;
  };
  std::vector<Tagged> tagged_;
  // Forgets the tags of listeners that onFinished no longer holds (a list
  // replaced, a listener taken off through the list itself).
  void DropStaleTags();
  static const Action& NoAction();
  // Shared, so that a sample holds the callback it runs (which may replace
  // itself) without a copy: copying a script's function allocates.
  std::shared_ptr<Action> onUpdate_;
  std::uint32_t slot_;
};

template <class T>
T* UiTweener::Begin(engine::GameObject* go, float duration) {
  if (!engine::Ref<engine::GameObject>(go)) {
    engine::Debug::LogError(std::string("Unable to add ") + T::kTypeName + " to null");
    return nullptr;
  }
  // One whose destroy waits for the frame's end is going: none to arm.
  T* comp = go->GetComponent<T>();
  if (comp && (comp->tweenGroup != 0 || comp->destroyQueued())) {
    comp = nullptr;
    for (T* c : go->GetComponents<T>()) {
      if (c->tweenGroup == 0 && !c->destroyQueued()) {
        comp = c;
        break;
      }
    }
  }
  if (!comp) {
    comp = go->AddComponent<T>();
    if (!comp) {
      engine::Debug::LogError(std::string("Unable to add ") + T::kTypeName + " to " + go->name());
      return nullptr;
    }
  }
  TweenState& st = comp->state();
  st.started = false;
  st.duration = duration;
  st.factor = 0.0f;
  st.stepSize = std::abs(comp->amountPerDelta());
  st.style = static_cast<std::uint8_t>(Style::Once);
  comp->animationCurve.AssignIdentity01();
  comp->eventReceiver.reset();
  comp->callWhenFinished.clear();
  comp->SetEnabled(true);
  return comp;
}

}  // namespace ui
