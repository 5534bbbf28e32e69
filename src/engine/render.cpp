/*
 * Keeps the play state of particle systems, animations, animators and audio sources, and the
 * material slots of renderers; nothing here draws or outputs sound. OnEnable puts a component on
 * the list of its type and installs one frame hook, which then calls Advance on the listed
 * components each frame; OnDisable and the destructors take it off again. Play, Stop and their kin
 * only set flags and times, and Advance turns those into progress, events and endings. The last
 * part registers the component types with functions that write their settings to JSON and read
 * them back.
 */
#include "engine/render.h"

#include <algorithm>
#include <cmath>

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/live_list.h"
#include "engine/time.h"
#include "engine/ui.h"

namespace engine {
namespace {
// Templates name the built-in types before any code refers to them.
const bool kTypesRegistered = (RegisterUiComponents(), true);
}  // namespace

namespace {

// The lists are statics inside functions, built at the first call, so a component enabled early
// never meets a list that is not constructed yet.
detail::LiveList<ParticleSystem>& Particles() {
  static detail::LiveList<ParticleSystem> l;
  return l;
}
detail::LiveList<Animation>& Animations() {
  static detail::LiveList<Animation> l;
  return l;
}
detail::LiveList<Animator>& Animators() {
  static detail::LiveList<Animator> l;
  return l;
}
detail::LiveList<AudioSource>& AudioSources() {
  static detail::LiveList<AudioSource> l;
  return l;
}

// State holders advance after the frame's Updates, before LateUpdates, as
// the engine animates between the two.
void EnsureFrameHook() {
  // One hook serves all four lists, so the flag is shared: whichever component is enabled first
  // installs it, and later calls return at once.
  static bool installed = false;
  if (installed) return;
  installed = true;
  Engine::Get().AddFrameHook(FramePhase::AfterUpdate, [] {
    // Both times are read inside the hook, afresh each frame. Animations take scaled time;
    // particles and animators choose by their own setting.
    const float dt = Time::deltaTime();
    const float udt = Time::unscaledDeltaTime();
    Particles().ForEach([&](ParticleSystem& p) { p.Advance(p.useUnscaledTime ? udt : dt); });
    Animations().ForEach([&](Animation& a) { a.Advance(dt); });
    Animators().ForEach([&](Animator& a) { a.Advance(dt, udt); });
    // Audio runs on unscaled time, so slowing or stopping the game's clock does not slow or stop a
    // clip.
    AudioSources().ForEach([&](AudioSource& s) { s.Advance(udt); });
  });
}

}  // namespace

// ---- renderers -------------------------------------------------------------

bool Renderer::isVisible() const { return enabled_ && gameObject() && gameObject()->activeInHierarchy(); }

// Sets slot 0 only and leaves further slots alone. shared_ and instanced_ run in parallel and must
// keep the same length. The cleared flag says that the material may belong to others too, so
// material() will copy it before handing it out.
void Renderer::set_sharedMaterial(std::shared_ptr<Material> m) {
  if (shared_.empty()) {
    shared_.push_back(std::move(m));
    instanced_.push_back(false);
  } else {
    shared_[0] = std::move(m);
    instanced_[0] = false;
  }
}

// Copies on first access: the shared material in slot 0 is replaced by an instance of this
// renderer's own, so the caller's changes stay here. Later calls return that same instance. An
// empty or null slot gets a new default material, so a first access to a shared slot never yields
// null.
std::shared_ptr<Material> Renderer::material() {
  if (shared_.empty()) {
    shared_.push_back(nullptr);
    instanced_.push_back(false);
  }
  if (!instanced_[0]) {
    shared_[0] = shared_[0] ? Material::Instance(*shared_[0]) : std::make_shared<Material>("Default-Material (Instance)");
    instanced_[0] = true;
  }
  return shared_[0];
}

void Renderer::set_material(std::shared_ptr<Material> m) {
  set_sharedMaterial(std::move(m));
  // Must come after set_sharedMaterial, which creates slot 0 if there is none and clears its flag.
  // Without the flag the next material() would return a copy and not the object the caller gave.
  instanced_[0] = true;  // what the caller gave is this renderer's own now
}

void Renderer::set_sharedMaterials(std::vector<std::shared_ptr<Material>> ms) {
  shared_ = std::move(ms);
  // One flag per slot, all cleared: the whole new set counts as shared, and materials() can index
  // both vectors with the same i.
  instanced_.assign(shared_.size(), false);
}

// The same copy on first access as material(), for every slot; slots already instanced are kept,
// so repeated calls return the same objects. The reference is to the renderer's own vector and
// shows later changes to it.
const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  for (std::size_t i = 0; i < shared_.size(); ++i) {
    if (instanced_[i]) continue;
    shared_[i] = shared_[i] ? Material::Instance(*shared_[i]) : std::make_shared<Material>("Default-Material (Instance)");
    instanced_[i] = true;
  }
  return shared_;
}

// Looked up from the name at each call, so a change of sortingLayerName shows at once.
int Renderer::sortingLayerID() const { return SortingLayer::GetLayerValueFromName(sortingLayerName); }

void Renderer::CopyFrom(const Component& other) {
  Component::CopyFrom(other);
  // The cast is unchecked: other must be a Renderer, and a SpriteRenderer whenever this one is.
  const auto& o = static_cast<const Renderer&>(other);
  enabled_ = o.enabled_;
  sortingLayerName = o.sortingLayerName;
  sortingOrder = o.sortingOrder;
  receiveShadows = o.receiveShadows;
  shadowCastingMode = o.shadowCastingMode;
  // A clone shares the materials; an instance the source made is copied, so
  // that the clone's changes never reach the source.
  shared_ = o.shared_;
  // The flags are copied before the loop because they tell which slots to duplicate. A slot with
  // its flag set but no material stays null.
  instanced_ = o.instanced_;
  for (std::size_t i = 0; i < shared_.size(); ++i) {
    if (instanced_[i] && shared_[i]) shared_[i] = Material::Instance(*shared_[i]);
  }
  // The sprite fields are copied here, in the base class, so the concrete type has to be found at
  // run time; for other renderers the cast gives null and the block is skipped.
  if (auto* s = dynamic_cast<SpriteRenderer*>(this)) {
    const auto& os = static_cast<const SpriteRenderer&>(other);
    s->sprite = os.sprite;
    s->color = os.color;
    s->flipX = os.flipX;
    s->flipY = os.flipY;
  }
}

// ---- particles -------------------------------------------------------------

template <class Fn>
void ParticleSystem::ForTree(bool withChildren, Fn fn) {
  // Runs fn on this system alone or on each one GetComponentsInChildren finds. Callbacks therefore
  // touch only the system they are given and must not walk the tree again.
  if (!withChildren) {
    fn(*this);
    return;
  }
  for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

// Three cases: a paused system just resumes with its times intact; one that is playing and
// emitting is left alone; anything else, including one whose last particles are still living out,
// starts again from zero with its full start delay.
void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    if (p.paused_) {
      p.paused_ = false;
      return;
    }
    if (p.playing_ && p.emitting_) return;
    p.playing_ = true;
    p.emitting_ = true;
    p.time_ = 0.0f;
    p.delayLeft_ = p.startDelay;
    p.sinceEmitStop_ = 0.0f;
    p.emittedFor_ = 0.0f;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    if (p.playing_) p.paused_ = true;
  });
}

// A plain stop ends emission but leaves playing_ set, so Advance can count out the last particles'
// lifetime and IsAlive stays true until then. Clearing the pause lets that countdown run. With
// StopEmittingAndClear the system is dead at once.
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior how) {
  ForTree(withChildren, [how](ParticleSystem& p) {
    p.emitting_ = false;
    p.paused_ = false;
    p.sinceEmitStop_ = 0.0f;
    if (how == ParticleSystemStopBehavior::StopEmittingAndClear) {
      p.playing_ = false;
      p.time_ = 0.0f;
      p.emittedFor_ = 0.0f;
    }
  });
}

// An emitting system goes on and its count builds up from zero again; one that had stopped
// emitting has nothing left to wait for and ends.
void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    p.emittedFor_ = 0.0f;
    if (!p.emitting_) p.playing_ = false;
  });
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
  ForTree(withChildren, [t, restart](ParticleSystem& p) {
    if (restart) {
      // The flags are cleared first, since Play would otherwise take its resume or already playing
      // path and not reset the times. Play(false) is enough because ForTree already visits the
      // children.
      p.playing_ = false;
      p.paused_ = false;
      p.emitting_ = false;
      p.Play(false);
    }
    p.Advance(t);
    p.paused_ = true;  // Simulate leaves the system paused, as the engine does
  });
}

// Also true during the start delay and while paused, as playing_ is set in both.
bool ParticleSystem::IsAlive(bool withChildren) const {
  if (!withChildren) return playing_;
  for (const ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true))
    if (p->playing_) return true;
  return false;
}

// An estimate from rate and time, not a count of real particles. With a rate of 10 and a lifetime
// of 5, it gives 20 after 2 seconds of emission and 50 from 5 seconds on, as older particles have
// died by then; maxParticles caps it.
int ParticleSystem::particleCount() const {
  if (!playing_) return 0;
  const float alive = std::min(emittedFor_, startLifetime);
  return std::min(maxParticles, static_cast<int>(alive * emissionRate));
}

void ParticleSystem::Advance(float dt) {
  if (!playing_ || paused_ || dt <= 0.0f) return;
  dt *= simulationSpeed;
  // The delay eats its share of the step and the rest is still simulated: with 0.3 left and a step
  // of 0.5, 0.2 goes to emission in the same call.
  if (delayLeft_ > 0.0f) {
    const float used = std::min(delayLeft_, dt);
    delayLeft_ -= used;
    dt -= used;
    if (dt <= 0.0f) return;
  }
  if (emitting_) {
    time_ += dt;
    emittedFor_ += dt;
    if (time_ >= duration) {
      // A loop keeps the overshoot: with a duration of 5, a time of 5.2 becomes 0.2. emittedFor_
      // is not wrapped, since particleCount needs the whole emission time. A zero duration takes
      // the other branch, as fmod by zero gives NaN.
      if (loop && duration > 0.0f) {
        time_ = std::fmod(time_, duration);
      } else {
        time_ = duration;
        emitting_ = false;
        sinceEmitStop_ = 0.0f;
      }
    }
    return;
  }
  // Not emitting: the last particles live out their lifetime.
  sinceEmitStop_ += dt;
  if (sinceEmitStop_ >= startLifetime) {
    playing_ = false;
    emittedFor_ = 0.0f;
  }
}

void ParticleSystem::OnEnable() {
  Particles().Add(this);
  EnsureFrameHook();
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  Particles().Remove(this);
  // Clearing also drops the pause and the playing flag, so a Play on the next OnEnable starts
  // afresh and does not resume.
  Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
}

// ---- animation -------------------------------------------------------------

void AnimationClip::AddEvent(AnimationEvent e) {
  auto it = std::upper_bound(events.begin(), events.end(), e.time,
                             [](float t, const AnimationEvent& x) { return t < x.time; });
  // upper_bound finds the place after events of the same time, so the list stays sorted and events
  // that share a time fire in the order they were added.
  events.insert(it, std::move(e));
}

void Animation::set_clip(std::shared_ptr<AnimationClip> c) {
  // The default is set even when null, after which Play() without a name returns false. A new clip
  // gets a state under its own name only if that name is still free.
  default_ = c;
  if (c && !(*this)[c->name()]) AddClip(c, c->name());
}

void Animation::AddClip(std::shared_ptr<AnimationClip> clip, std::string name) {
  if (!clip) return;
  // A known name keeps its state object, with its time, weight and wrap mode, and only the clip is
  // swapped.
  if (AnimationState* s = (*this)[name]) {
    s->clip = std::move(clip);
    return;
  }
  auto s = std::make_unique<AnimationState>();
  s->name = std::move(name);
  s->clip = std::move(clip);
  s->wrapMode = s->clip->wrapMode;
  // States are held by pointer, so an AnimationState handed out by operator[] or being advanced
  // keeps its address when the vector grows.
  states_.push_back(std::move(s));
  if (!default_) default_ = states_.back()->clip;
}

// Destroys the state, so pointers to it from operator[] end here.
void Animation::RemoveClip(std::string_view name) {
  std::erase_if(states_, [&](const auto& s) { return s->name == name; });
}

// Unlike a map's operator, it adds nothing for an unknown name and returns null.
AnimationState* Animation::operator[](std::string_view name) {
  for (auto& s : states_)
    if (s->name == name) return s.get();
  return nullptr;
}

bool Animation::Play(PlayMode mode) {
  if (!default_) return false;
  // The default is known by clip, not by name, so the state that holds the same clip object is
  // searched for and played by its name.
  for (auto& s : states_)
    if (s->clip == default_) return Play(s->name, mode);
  return false;
}

// Fails without touching anything if the name is unknown or the component is inactive. Otherwise
// the other states are switched off but keep their time, which goes back to zero only when they
// are next played.
bool Animation::Play(std::string_view name, PlayMode) {
  AnimationState* target = (*this)[name];
  if (!target || !isActiveAndEnabled()) return false;
  for (auto& s : states_) {
    if (s.get() == target) continue;
    s->enabled = false;
    s->weight = 0.0f;
  }
  // Playing the clip that already plays keeps its time, as the engine does.
  if (!target->enabled) target->time = 0.0f;
  target->enabled = true;
  target->weight = 1.0f;
  return true;
}

void Animation::Stop() {
  for (auto& s : states_) {
    s->enabled = false;
    s->time = 0.0f;
  }
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = (*this)[name]) {
    s->enabled = false;
    s->time = 0.0f;
  }
}

// Only the time changes: a playing state goes on from the start, whereas Stop also switches it
// off.
void Animation::Rewind() {
  for (auto& s : states_) s->time = 0.0f;
}
void Animation::Rewind(std::string_view name) {
  if (AnimationState* s = (*this)[name]) s->time = 0.0f;
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled; });
}

bool Animation::IsPlaying(std::string_view name) const {
  for (const auto& s : states_)
    if (s->name == name) return s->enabled;
  return false;
}

// Calls every receiver component on the object and then onAnimationEvent, for each event hit.
// Handlers run in the middle of the advance and may destroy this component, so callers must check
// that it still exists before they touch it or its states.
void Animation::FireEvents(const AnimationClip& clip, float from, float to) {
  // Events in (from, to]; an event at 0 fires when a play starts from 0.
  for (const AnimationEvent& e : clip.events) {
    // A backward pass takes [to, from), the mirror of the forward rule. Since the start is left
    // out, passes 0.5 to 1 and 1 to 1.5 fire an event at 1 once. Equal ends hit nothing, so a
    // state held at its last frame does not repeat that frame's event.
    const bool hit = from < to ? (e.time > from && e.time <= to) || (from == 0.0f && e.time == 0.0f)
                               : (e.time < from && e.time >= to);
    if (!hit) continue;
    const Ref<Animation> self(this);
    // The count is read again on each turn, because a receiver may add or remove components.
    for (std::size_t i = 0; i < gameObject()->componentCount(); ++i) {
      if (auto* r = dynamic_cast<IAnimationEventReceiver*>(gameObject()->GetComponentAt(i))) r->OnAnimationEvent(e);
      // Nothing of this object may be read once it is gone, not even the loop condition, so the
      // test follows each call.
      if (!self) return;
    }
    onAnimationEvent.Invoke(e);
    if (!self) return;
  }
}

// Moves one state by dt times its speed; a negative speed plays backwards. Loop and PingPong have
// their own branches, and the other modes, including a Default that the component's wrapMode does
// not resolve either, run once to an end.
void Animation::AdvanceState(AnimationState& s, float dt) {
  const float len = s.length();
  const float step = dt * s.speed;
  if (step == 0.0f) return;
  const WrapMode mode = s.wrapMode == WrapMode::Default ? wrapMode : s.wrapMode;
  // An empty clip has no time to pass through, so a state that plays once ends here, while the
  // modes without an end stay enabled. Returning also keeps the zero length out of the fmod and
  // the loop below.
  if (len <= 0.0f) {
    s.enabled = mode == WrapMode::Loop || mode == WrapMode::PingPong || mode == WrapMode::ClampForever;
    return;
  }
  const Ref<Animation> self(this);
  float t = s.time;
  float left = std::abs(step);
  const bool forward = step > 0.0f;
  // Walk the clip cycle by cycle so that events of every pass are fired;
  // a huge step is cut to a few cycles.
  left = std::min(left, len * 8.0f);
  if (mode == WrapMode::Loop) {
    // self is tested before s, which this component owns and which dies with it. s.enabled ends
    // the walk when a handler stopped the state.
    while (left > 0.0f && self && s.enabled) {
      // room is the way left to the end of this pass. Length 2, time 1.5 and a step of 1: room is
      // 0.5, so events in (1.5, 2] fire, 0.5 remains and t returns to 0; the second turn fires 0
      // to 0.5, with an event at 0, and leaves the time at 0.5.
      const float room = forward ? len - t : t;
      if (left < room) {
        const float to = forward ? t + left : t - left;
        if (s.clip) FireEvents(*s.clip, t, to);
        t = to;
        break;
      }
      if (s.clip) FireEvents(*s.clip, t, forward ? len : 0.0f);
      left -= room;
      t = forward ? 0.0f : len;
    }
    if (self) s.time = t;
    return;
  }
  if (mode == WrapMode::PingPong) {
    // The time keeps growing; the sampled place bounces (events fire on the way out).
    const float to = s.time + step;
    // A full cycle is out and back, twice the length. With length 2, going from 1 to 1.5 lies on
    // the way out and fires events; a place of 2.5 is on the way back and fires none.
    const float cycle = std::fmod(std::max(to, 0.0f), 2.0f * len);
    if (s.clip && cycle <= len && std::fmod(std::max(s.time, 0.0f), 2.0f * len) <= cycle)
      FireEvents(*s.clip, std::fmod(std::max(s.time, 0.0f), 2.0f * len), cycle);
    if (self) s.time = to;
    return;
  }
  // A step past the end is cut to it: length 1, time 0.9 and a step of 0.3 fire (0.9, 1]. The
  // state then stops and returns to 0, or stays enabled at 1 with ClampForever.
  const float to = std::clamp(t + step, 0.0f, len);
  if (s.clip) FireEvents(*s.clip, t, to);
  if (!self) return;
  s.time = to;
  const bool ended = forward ? to >= len : to <= 0.0f;
  if (ended && mode != WrapMode::ClampForever) {
    // Once: the clip stops and rewinds.
    s.enabled = false;
    s.time = 0.0f;
  }
}

void Animation::Advance(float dt) {
  if (dt <= 0.0f) return;
  const Ref<Animation> self(this);
  // The index and the size are checked afresh on each turn because event handlers may add or
  // remove clips, or destroy the component, which self detects.
  for (std::size_t i = 0; i < states_.size() && self; ++i) {
    if (states_[i]->enabled) AdvanceState(*states_[i], dt);
  }
}

void Animation::OnEnable() {
  Animations().Add(this);
  EnsureFrameHook();
  if (playAutomatically && default_) Play();
}

void Animation::OnDisable() {
  Animations().Remove(this);
  Stop();
}

void Animation::CopyFrom(const Component& other) {
  Behaviour::CopyFrom(other);
  const auto& o = static_cast<const Animation&>(other);
  playAutomatically = o.playAutomatically;
  wrapMode = o.wrapMode;
  states_.clear();
  for (const auto& s : o.states_) {
    // Each clone gets its own states, stopped and at zero, but shares the clips. The shared clip
    // objects also let the copied default_ find its state, as Play() compares pointers.
    auto c = std::make_unique<AnimationState>(*s);
    c->enabled = false;
    c->time = 0.0f;
    states_.push_back(std::move(c));
  }
  default_ = o.default_;
  onAnimationEvent.CopyPersistentFrom(o.onAnimationEvent);
}

// ---- animator --------------------------------------------------------------

void Animator::AddState(std::string name, float length, bool loop) { states_[std::move(name)] = {length, loop}; }
bool Animator::HasState(std::string_view name) const { return states_.find(name) != states_.end(); }
// Transitions are tried in the order they were added and the first that fits wins. An empty from
// fits any state.
void Animator::AddTriggerTransition(std::string from, std::string trigger, std::string to) {
  transitions_.push_back({std::move(from), std::move(trigger), std::move(to)});
}

namespace {
// Looks the name up as a view and builds a string only when the parameter is new, so setting a
// known one needs no key allocation.
template <class Map, class V>
void PutParam(Map& m, std::string_view name, V v) {
  if (auto it = m.find(name); it != m.end()) {
    it->second = v;
  } else {
    m.emplace(std::string(name), v);
  }
}
// A missing name gives the default and is not added, so reading never makes HasParameter true.
template <class Map, class V>
V GetParam(const Map& m, std::string_view name, V def) {
  auto it = m.find(name);
  return it == m.end() ? def : it->second;
}
}  // namespace

void Animator::SetFloat(std::string_view n, float v) { PutParam(floats_, n, v); }
float Animator::GetFloat(std::string_view n) const { return GetParam(floats_, n, 0.0f); }
void Animator::SetInteger(std::string_view n, int v) { PutParam(ints_, n, v); }
int Animator::GetInteger(std::string_view n) const { return GetParam(ints_, n, 0); }
void Animator::SetBool(std::string_view n, bool v) { PutParam(bools_, n, v); }
bool Animator::GetBool(std::string_view n) const { return GetParam(bools_, n, false); }
// A trigger is a flag that stays set until a transition uses it or ResetTrigger clears it, however
// many frames that takes.
void Animator::SetTrigger(std::string_view n) { PutParam(triggers_, n, true); }
void Animator::ResetTrigger(std::string_view n) { PutParam(triggers_, n, false); }
bool Animator::IsTriggerSet(std::string_view n) const { return GetParam(triggers_, n, false); }
// A parameter exists once it has been set; even ResetTrigger creates it. Each kind has its own
// map, so one name can exist in several.
bool Animator::HasParameter(std::string_view n) const {
  return floats_.count(n) || ints_.count(n) || bools_.count(n) || triggers_.count(n);
}

// An unknown state is still entered by name, with length 0, so Advance never moves it. A negative
// start time counts as 0, and the layer plays no part, as there is one current state.
void Animator::Play(std::string_view state, int, float normalizedTime) {
  state_.name = std::string(state);
  auto it = states_.find(state);
  state_.length = it == states_.end() ? 0.0f : it->second.length;
  state_.loop = it != states_.end() && it->second.loop;
  state_.normalizedTime = normalizedTime < 0.0f ? 0.0f : normalizedTime;
  state_.speed = speed;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const { return state_; }

void Animator::Advance(float dt, float unscaledDt) {
  const float step = updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledDt : dt;
  // Transitions come before the check of the step, so triggers work even while time stands still.
  // At most one fires per call; other set triggers wait for the next, and the new state already
  // advances by this step.
  for (const Transition& t : transitions_) {
    auto trig = triggers_.find(t.trigger);
    if (trig == triggers_.end() || !trig->second) continue;
    if (!t.from.empty() && t.from != state_.name) continue;
    trig->second = false;  // a trigger is used up by the transition it fires
    Play(t.to);
    break;
  }
  if (state_.name.empty() || state_.length <= 0.0f || step <= 0.0f) return;
  // Speed is taken over each frame so that changes reach a running state. With length 2 and speed
  // 1, a step of 0.5 adds 0.25; a looping state at 2.25 is a quarter into its third pass.
  state_.speed = speed;
  // The normalised time keeps growing past 1 (its whole part counts loops).
  state_.normalizedTime += step * speed / state_.length;
  if (!state_.loop && state_.normalizedTime > 1.0f) state_.normalizedTime = std::max(state_.normalizedTime, 1.0f);
}

void Animator::OnEnable() {
  Animators().Add(this);
  EnsureFrameHook();
  // OnDisable keeps the current state, so an animator enabled again goes on where it was; the
  // default is only for one that has no state yet.
  if (state_.name.empty() && !defaultState.empty()) Play(defaultState);
}

void Animator::OnDisable() { Animators().Remove(this); }

// ---- audio -----------------------------------------------------------------

namespace {
// Volume and pause are held once for the whole process, shared by all listeners and sources.
float& ListenerVolume() {
  static float v = 1.0f;
  return v;
}
bool& ListenerPause() {
  static bool p = false;
  return p;
}
}  // namespace

float AudioListener::volume() { return ListenerVolume(); }
void AudioListener::set_volume(float v) { ListenerVolume() = std::clamp(v, 0.0f, 1.0f); }
bool AudioListener::pause() { return ListenerPause(); }
void AudioListener::set_pause(bool p) { ListenerPause() = p; }

// Always restarts from zero, even from a pause; UnPause is the way to go on. Without a clip the
// source ends up not playing.
void AudioSource::Play() {
  if (!isActiveAndEnabled()) return;
  playing_ = clip != nullptr;
  paused_ = false;
  time_ = 0.0f;
  delay_ = 0.0f;
}

void AudioSource::PlayDelayed(float delay) {
  Play();
  // Set after Play, which resets the delay to zero.
  delay_ = std::max(0.0f, delay);
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0f;
  delay_ = 0.0f;
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}
void AudioSource::UnPause() { paused_ = false; }

// The range ends at the clip's length, so without a clip the time is 0.
void AudioSource::set_time(float t) {
  const float len = clip ? clip->length : 0.0f;
  time_ = std::clamp(t, 0.0f, len);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float) {
  if (!c || !isActiveAndEnabled()) return;
  // The time left is fixed at the start, so later pitch changes do not affect it: a 2 second clip
  // at pitch 2 lasts 1 second. The floor of 0.001 avoids a division by zero at pitch 0. It must be
  // computed before c is moved from.
  const float len = c->length / std::max(std::abs(pitch), 1e-3f);
  oneShots_.push_back({std::move(c), len});
}

std::vector<std::string> AudioSource::oneShotNames() const {
  std::vector<std::string> out;
  for (const auto& o : oneShots_) out.push_back(o.clip->name());
  return out;
}

void AudioSource::Advance(float dt) {
  if (dt <= 0.0f) return;
  if (AudioListener::pause() && !ignoreListenerPause) return;
  // One-shots count down before the check of playing and paused, so they run on while the main
  // clip is stopped or paused. Only a listener pause holds them, and OnDisable drops them.
  std::erase_if(oneShots_, [dt](OneShot& o) { return (o.left -= dt) <= 0.0f; });
  if (!playing_ || paused_) return;
  float step = dt;
  if (delay_ > 0.0f) {
    const float used = std::min(delay_, step);
    delay_ -= used;
    step -= used;
    if (step <= 0.0f) return;
  }
  const float len = clip ? clip->length : 0.0f;
  // Without a length there is nothing to play, and fmod below would divide by zero.
  if (len <= 0.0f) {
    playing_ = false;
    return;
  }
  // Pitch scales how fast the clip's time runs. A loop keeps the overshoot: at length 3, a time of
  // 3.1 becomes 0.1; otherwise the source stops and rewinds.
  time_ += step * pitch;
  if (time_ >= len) {
    if (loop) {
      time_ = std::fmod(time_, len);
    } else {
      playing_ = false;
      time_ = 0.0f;
    }
  }
}

void AudioSource::OnEnable() {
  AudioSources().Add(this);
  EnsureFrameHook();
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  AudioSources().Remove(this);
  Stop();
  oneShots_.clear();
}

// The engine's reset deletes objects without OnDisable: leave the frame lists.
ParticleSystem::~ParticleSystem() { Particles().Remove(this); }
Animation::~Animation() { Animations().Remove(this); }
Animator::~Animator() { Animators().Remove(this); }
AudioSource::~AudioSource() { AudioSources().Remove(this); }

// ---- registration ----------------------------------------------------------

namespace {
using nlohmann::json;

// The writer and reader shared by the renderer types. The reader takes a key only if it is there
// with the expected type, so a partial object changes only the fields it names.
template <class T>
void RegisterRenderer(const char* name) {
  ComponentRegistry::Register<T>(
      name,
      [](const T& r, json& j) {
        j["enabled"] = r.enabled();
        j["sortingLayerName"] = r.sortingLayerName;
        j["sortingOrder"] = r.sortingOrder;
        if (auto m = r.sharedMaterial()) {
          j["material"] = m->name();
          j["shader"] = m->shaderName();
        }
      },
      [](T& r, const json& j) {
        if (auto it = j.find("enabled"); it != j.end() && it->is_boolean()) r.SetEnabled(it->get<bool>());
        if (auto it = j.find("sortingLayerName"); it != j.end() && it->is_string()) r.sortingLayerName = it->get<std::string>();
        if (auto it = j.find("sortingOrder"); it != j.end() && it->is_number_integer()) r.sortingOrder = it->get<int>();
        if (auto it = j.find("material"); it != j.end() && it->is_string()) {
          const std::string shader = j.value("shader", std::string("Standard"));
          auto cur = r.sharedMaterial();
          // A material of the same name is kept, so loading settings again does not replace the
          // object in use and lose what was changed on it.
          if (!cur || cur->name() != it->get<std::string>()) r.set_sharedMaterial(std::make_shared<Material>(it->get<std::string>(), shader));
        }
      });
}

// A missing key or a value that is not a number leaves out as it was, so the component's defaults
// hold. Any JSON number is converted: 2.7 read as an int gives 2.
template <class T, class F>
void Num(const json& j, const char* key, F& out) {
  if (auto it = j.find(key); it != j.end() && it->is_number()) out = it->get<F>();
}
void Flag(const json& j, const char* key, bool& out) {
  if (auto it = j.find(key); it != j.end() && it->is_boolean()) out = it->get<bool>();
}
}  // namespace

void RegisterRenderComponents() {
  RegisterRenderer<MeshRenderer>("MeshRenderer");
  RegisterRenderer<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  RegisterRenderer<SpriteRenderer>("SpriteRenderer");
  RegisterRenderer<LineRenderer>("LineRenderer");
  RegisterRenderer<TrailRenderer>("TrailRenderer");
  ComponentRegistry::Register<ParticleSystem>(
      "ParticleSystem",
      [](const ParticleSystem& p, json& j) {
        j["duration"] = p.duration;
        j["loop"] = p.loop;
        j["playOnAwake"] = p.playOnAwake;
        j["startDelay"] = p.startDelay;
        j["startLifetime"] = p.startLifetime;
        j["simulationSpeed"] = p.simulationSpeed;
        j["useUnscaledTime"] = p.useUnscaledTime;
        j["maxParticles"] = p.maxParticles;
        j["emissionRate"] = p.emissionRate;
      },
      [](ParticleSystem& p, const json& j) {
        Num<float>(j, "duration", p.duration);
        Flag(j, "loop", p.loop);
        Flag(j, "playOnAwake", p.playOnAwake);
        Num<float>(j, "startDelay", p.startDelay);
        Num<float>(j, "startLifetime", p.startLifetime);
        Num<float>(j, "simulationSpeed", p.simulationSpeed);
        Flag(j, "useUnscaledTime", p.useUnscaledTime);
        Num<int>(j, "maxParticles", p.maxParticles);
        Num<float>(j, "emissionRate", p.emissionRate);
      });
  ComponentRegistry::Register<Animation>(
      "Animation",
      [](const Animation& a, json& j) {
        j["playAutomatically"] = a.playAutomatically;
        j["wrapMode"] = static_cast<int>(a.wrapMode);
        json clips = json::array();
        for (const auto& st : a.states()) {
          // A state can be without a clip; it has no length or events to write.
          if (!st->clip) continue;
          json events = json::array();
          for (const auto& e : st->clip->events)
            events.push_back({{"time", e.time}, {"functionName", e.functionName}, {"stringParameter", e.stringParameter},
                              {"floatParameter", e.floatParameter}, {"intParameter", e.intParameter}});
          clips.push_back({{"name", st->name}, {"length", st->clip->length},
                           {"wrapMode", static_cast<int>(st->clip->wrapMode)}, {"events", std::move(events)}});
        }
        j["clips"] = std::move(clips);
        for (const auto& st : a.states())
          if (st->clip == a.clip()) j["clip"] = st->name;
      },
      [](Animation& a, const json& j) {
        Flag(j, "playAutomatically", a.playAutomatically);
        if (auto it = j.find("wrapMode"); it != j.end() && it->is_number_integer()) a.wrapMode = static_cast<WrapMode>(it->get<int>());
        // "clips": [{"name", "length", "wrapMode", "events": [{"time", "functionName", ...}]}]
        if (auto it = j.find("clips"); it != j.end() && it->is_array()) {
          for (const auto& c : *it) {
            if (!c.is_object() || !c.contains("name")) continue;
            auto clip = std::make_shared<AnimationClip>(c.value("name", ""), c.value("length", 0.0f));
            clip->wrapMode = static_cast<WrapMode>(c.value("wrapMode", 0));
            if (auto ev = c.find("events"); ev != c.end() && ev->is_array()) {
              for (const auto& e : *ev) {
                if (!e.is_object()) continue;
                // AddEvent sorts by time, so the events may stand in any order in the JSON.
                // Missing fields become zero or empty.
                clip->AddEvent({e.value("time", 0.0f), e.value("functionName", ""), e.value("stringParameter", ""),
                                e.value("floatParameter", 0.0f), e.value("intParameter", 0)});
              }
            }
            // States are keyed by clip name, so a repeated name replaces the clip of the earlier
            // entry. On an animation without a default, the first clip added becomes it.
            a.AddClip(clip, clip->name());
          }
        }
        // Must follow the clips, since the name is looked up among the states just added. An
        // unknown name leaves the default as it is.
        if (auto it = j.find("clip"); it != j.end() && it->is_string()) {
          if (AnimationState* s = a[it->get<std::string>()]) a.set_clip(s->clip);
        }
      });
  ComponentRegistry::Register<Animator>(
      "Animator",
      [](const Animator& a, json& j) {
        j["speed"] = a.speed;
        j["applyRootMotion"] = a.applyRootMotion;
        j["updateMode"] = static_cast<int>(a.updateMode);
        j["controller"] = a.runtimeAnimatorController;
        j["defaultState"] = a.defaultState;
      },
      [](Animator& a, const json& j) {
        Num<float>(j, "speed", a.speed);
        Flag(j, "applyRootMotion", a.applyRootMotion);
        if (auto it = j.find("updateMode"); it != j.end() && it->is_number_integer())
          a.updateMode = static_cast<AnimatorUpdateMode>(it->get<int>());
        if (auto it = j.find("controller"); it != j.end() && it->is_string()) a.runtimeAnimatorController = it->get<std::string>();
        if (auto it = j.find("defaultState"); it != j.end() && it->is_string()) a.defaultState = it->get<std::string>();
        if (auto it = j.find("states"); it != j.end() && it->is_array()) {
          for (const auto& s : *it)
            if (s.is_object()) a.AddState(s.value("name", ""), s.value("length", 0.0f), s.value("loop", false));
        }
      });
  ComponentRegistry::Register<AudioSource>(
      "AudioSource",
      [](const AudioSource& s, json& j) {
        if (s.clip) {
          j["clip"] = s.clip->name();
          j["clipLength"] = s.clip->length;
        }
        j["volume"] = s.volume;
        j["pitch"] = s.pitch;
        j["loop"] = s.loop;
        j["mute"] = s.mute;
        j["playOnAwake"] = s.playOnAwake;
        j["spatialBlend"] = s.spatialBlend;
      },
      [](AudioSource& s, const json& j) {
        // The clip is rebuilt from its name and length alone. Without clipLength it has length 0,
        // and Advance ends such a clip at its first step.
        if (auto it = j.find("clip"); it != j.end() && it->is_string())
          s.clip = std::make_shared<AudioClip>(it->get<std::string>(), j.value("clipLength", 0.0f));
        Num<float>(j, "volume", s.volume);
        Num<float>(j, "pitch", s.pitch);
        Flag(j, "loop", s.loop);
        Flag(j, "mute", s.mute);
        Flag(j, "playOnAwake", s.playOnAwake);
        Num<float>(j, "spatialBlend", s.spatialBlend);
      });
  // Registered by name only, as volume and pause belong to the process and not to a component.
  ComponentRegistry::Register<AudioListener>("AudioListener");
}

}  // namespace engine
