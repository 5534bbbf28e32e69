/*
 * Turns requests to move a value into Tween objects, keeps them in one shared list and advances
 * that list once per frame. The functions in Tweens check their input, build a tween from the pool
 * and append it through Add, which first sees that the runner exists. Runner::Update hands each
 * tween its frame time through Step, where Begin captures the start value, Apply writes the eased
 * one and Complete finishes. A tween ends by clearing its active flag; the list is swept after the
 * pass, so a callback may add or kill tweens meanwhile.
 */
#include "ui/tween/tween.h"

#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/core/pool_allocator.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/render/material.h"
#include "engine/objects/transform.h"

namespace ui {

float Evaluate(Ease ease, float t) {
  t = engine::Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
    // Runs past 1 before settling: at t = 0.5, u is -0.5 and the result is 0.25 * (2.70158 * -0.5
    // + 1.70158) + 1, about 1.088. The vector tweens use LerpUnclamped so that this overshoot
    // shows.
    case Ease::OutBack: {
      constexpr float s = 1.70158f;
      const float u = t - 1.0f;
      return u * u * ((s + 1.0f) * u + s) + 1.0f;
    }
  }
  return t;
}

namespace {

// The same tolerance as the frame timers and the UI tweens, so that a tween
// and a timer of equal length end in the same frame.
constexpr float kEndTolerance = 0.00001f;

struct Runner;

// Shares ownership of the tweens with whoever kept the returned pointer, so a caller can still
// query one after it has been swept out.
struct Registry {
  std::vector<TweenPtr> tweens;
  engine::Ref<Runner> runner;
  bool stepping = false;
};
Registry& Reg() {
  static Registry r;
  return r;
}

// Steps the tweens in its update; made on first use, kept across scene loads.
struct Runner final : engine::Behaviour {
  void Update() override;
};

void EnsureRunner() {
  Registry& r = Reg();
  if (r.runner) return;
  engine::GameObject* go = engine::GameObject::Create("[Tweens]");
  engine::Object::DontDestroyOnLoad(go);
  r.runner = go->AddComponent<Runner>();
}

TweenPtr Add(TweenPtr t) {
  EnsureRunner();
  Reg().tweens.push_back(t);
  return t;
}

// The tweens' own pool: a tween and its control block take a block that an
// ended tween of the same size gave back.
struct TweenBlocks : engine::BlockPoolOf<TweenBlocks> {};

template <class T, class... A>
std::shared_ptr<T> Make(A&&... args) {
  return std::allocate_shared<T>(engine::PoolAllocator<T, TweenBlocks>{}, std::forward<A>(args)...);
}

class MoveTween final : public Tween {
 public:
  MoveTween(engine::Transform* t, const engine::Vector3& to, float d) : Tween(d, t), target(t), to(to) {}

 private:
  void Begin() override { from = target->position(); }
  void Apply(float e) override { target->SetPosition(engine::LerpUnclamped(from, to, e)); }
  engine::Transform* target;  // read only while the tween's own check says it lives
  engine::Vector3 from{0.0f}, to;
};

class RotateTween final : public Tween {
 public:
  RotateTween(engine::Transform* t, const engine::Quaternion& to, float d) : Tween(d, t), target(t), to(to) {}

 private:
  void Begin() override { from = target->rotation(); }
  void Apply(float e) override { target->SetRotation(engine::Slerp(from, to, e)); }
  engine::Transform* target;
  engine::Quaternion from = engine::kIdentity, to;
};

class VectorTween final : public Tween {
 public:
  // Passes no transform to the base, so the destroyed-target check does not drop this tween; both
  // callbacks must stay callable until it ends or is killed.
  VectorTween(std::function<engine::Vector3()> get, std::function<void(const engine::Vector3&)> set,
              const engine::Vector3& to, float d)
      : Tween(d, nullptr), get(std::move(get)), set(std::move(set)), to(to) {}

 private:
  void Begin() override { from = get(); }
  void Apply(float e) override { set(engine::LerpUnclamped(from, to, e)); }
  std::function<engine::Vector3()> get;
  std::function<void(const engine::Vector3&)> set;
  engine::Vector3 from{0.0f}, to;
};

class FloatTween final : public Tween {
 public:
  FloatTween(std::function<float()> get, std::function<void(float)> set, float to, float d)
      : Tween(d, nullptr), get(std::move(get)), set(std::move(set)), to(to) {}

 private:
  void Begin() override { from = get(); }
  void Apply(float e) override { set(from + (to - from) * e); }
  std::function<float()> get;
  std::function<void(float)> set;
  float from = 0.0f, to;
};

// A colour property of a material, held while the tween runs (the
// renderer that owns the material may go; the material stays valid).
class MaterialColorTween final : public Tween {
 public:
  MaterialColorTween(std::shared_ptr<engine::Material> m, std::string property, const engine::Color& to, float d)
      : Tween(d, nullptr), material(std::move(m)), property(std::move(property)), to(to) {}

 private:
  void Begin() override { from = material->GetColor(property); }
  void Apply(float e) override { material->SetColor(property, from + (to - from) * e); }
  std::shared_ptr<engine::Material> material;
  std::string property;
  engine::Color from{0.0f}, to;
};

class DelayTween final : public Tween {
 public:
  explicit DelayTween(float d) : Tween(d, nullptr) {}
};

}  // namespace

// Bridges to Tween's private members: the header can befriend this name but not Runner, which
// lives in an unnamed namespace.
struct TweenRunnerAccess {
  static bool Step(Tween& t, float dt) { return t.Step(dt); }
  static bool IgnoresTimeScale(const Tween& t) { return t.ignoreTimeScale_; }
};

namespace {

void Runner::Update() {
  Registry& r = Reg();
  r.stepping = true;
  const float scaled = engine::Time::deltaTime();
  const float unscaled = engine::Time::unscaledDeltaTime();
  // By index: completion actions may add tweens (they wait for the next frame).
  for (std::size_t i = 0; i < r.tweens.size(); ++i) {
    // The copied pointer keeps the tween reachable if a callback makes another tween and push_back
    // reallocates the vector.
    const TweenPtr t = r.tweens[i];
    TweenRunnerAccess::Step(*t, TweenRunnerAccess::IgnoresTimeScale(*t) ? unscaled : scaled);
  }
  // Sweeping after the loop keeps the indices steady during it and removes finished, killed and
  // dropped tweens alike, which is why Step's result is not needed above.
  std::erase_if(r.tweens, [](const TweenPtr& t) { return !t->IsActive(); });
  r.stepping = false;
}

}  // namespace

// hasTarget_ remembers that a transform was given, since an empty target_ alone could mean either
// none or a destroyed one. The default easing is read here, so changing it later leaves existing
// tweens alone.
Tween::Tween(float duration, engine::Transform* target)
    : target_(target),
      hasTarget_(target != nullptr),
      duration_(duration),
      ease_(TweenSettings::defaultEaseType),
      madeInFrame_(engine::Time::frameCount()) {}

bool Tween::Step(float dt) {
  if (!active_) return false;
  // The runner's loop rereads the list's size and so reaches tweens made during the same pass;
  // without this test they would be charged for time that passed before they existed.
  if (engine::Time::frameCount() == madeInFrame_) return true;  // begins next frame
  if (hasTarget_ && !target_) {
    active_ = false;  // its transform is gone: dropped quietly
    return false;
  }
  if (!begun_) {
    begun_ = true;
    Begin();
  }
  elapsed_ += dt;
  // With a duration of 0.5 and steps of 0.25, the first step applies Evaluate(ease_, 0.5) and the
  // second completes. With a duration of 0 and a time step not below 0, the first step goes
  // straight to Complete, without the division.
  if (elapsed_ + kEndTolerance < duration_) {
    Apply(Evaluate(ease_, elapsed_ / duration_));
    return true;
  }
  Complete();
  return false;
}

void Tween::Complete() {
  if (!active_) return;
  // Kill(true) can arrive before the first step, so the start value is captured here if it has not
  // been yet.
  if (!begun_) {
    begun_ = true;
    Begin();
  }
  if (!hasTarget_ || target_) Apply(Evaluate(ease_, 1.0f));
  active_ = false;
  complete_ = true;
  if (onComplete_) {
    // Moved to a local so that the callable outlives its own call even if it sets a new completion
    // action on this tween.
    const engine::PoolFunction<void()> action = std::move(onComplete_);
    action();
  }
}

// Asking for completion after the transform has been destroyed ends the tween without its action,
// as Step does.
void Tween::Kill(bool complete) {
  if (!active_) return;
  if (complete && (!hasTarget_ || target_)) {
    Complete();
    return;
  }
  active_ = false;
}

namespace Tweens {

TweenPtr DOMove(engine::Transform* target, const engine::Vector3& to, float duration) {
  // A null target would leave hasTarget_ false and let Begin dereference it. The caller gets null
  // back and must check for it before chaining settings.
  if (!target) return nullptr;
  return Add(Make<MoveTween>(target, to, duration));
}

TweenPtr DORotateQuaternion(engine::Transform* target, const engine::Quaternion& to, float duration) {
  if (!target) return nullptr;
  return Add(Make<RotateTween>(target, to, duration));
}

TweenPtr DOVector(std::function<engine::Vector3()> getter, std::function<void(const engine::Vector3&)> setter,
                  const engine::Vector3& to, float duration) {
  if (!getter || !setter) return nullptr;
  return Add(Make<VectorTween>(std::move(getter), std::move(setter), to, duration));
}

TweenPtr DOFloat(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
  if (!getter || !setter) return nullptr;
  return Add(Make<FloatTween>(std::move(getter), std::move(setter), to, duration));
}

TweenPtr DOColor(std::shared_ptr<engine::Material> material, const engine::Color& to, float duration,
                 std::string property) {
  if (!material) return nullptr;
  return Add(Make<MaterialColorTween>(std::move(material), std::move(property), to, duration));
}

TweenPtr DelayedCall(float delay, std::function<void()> action, bool ignoreTimeScale) {
  TweenPtr t = Add(Make<DelayTween>(delay));
  // Setting these after Add is in time because the first step waits for a later frame.
  t->OnComplete(std::move(action)).SetUpdate(ignoreTimeScale);
  return t;
}

int ActiveCount() {
  int n = 0;
  for (const TweenPtr& t : Reg().tweens) n += t->IsActive() ? 1 : 0;
  return n;
}

void KillAll() {
  Registry& r = Reg();
  // Kill(false) only clears flags and runs no action, so the vector does not change under this
  // loop. During the runner's pass the entries stay in place for its own sweep.
  for (const TweenPtr& t : r.tweens) t->Kill(false);
  if (!r.stepping) r.tweens.clear();
}

}  // namespace Tweens

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"ui::Tweens", engine::reset_rank::kUi, [] {
  Tweens::KillAll();
  // With the reference empty, the next Add creates a new runner object.
  Reg().runner.reset();
}};
}  // namespace

}  // namespace ui
