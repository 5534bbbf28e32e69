#include "engine/animation/animation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/animation/animation_json.h"

#include "engine/objects/component_fields.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/core/state_holders.h"
#include "engine/objects/transform.h"

namespace engine {

using detail::Animations;
using detail::Animators;
using detail::EnsureFrameHook;

void AnimationClip::AddEvent(AnimationEvent e) {
  auto it = std::upper_bound(events.begin(), events.end(), e.time,
                             [](float t, const AnimationEvent& x) { return t < x.time; });
  events.insert(it, std::move(e));
}

float WrapClipTime(float time, float length, WrapMode mode) {
  if (!(length > 0.0f) || !std::isfinite(time)) return 0.0f;
  if (mode == WrapMode::Loop) {
    const float t = std::fmod(time, length);
    return t < 0.0f ? t + length : t;
  }
  if (mode == WrapMode::PingPong) {
    float t = std::fmod(std::abs(time), 2.0f * length);
    return t > length ? 2.0f * length - t : t;
  }
  return std::clamp(time, 0.0f, length);
}

namespace {

// The index of the last key at or before `time` (0 before the first), and
// the fraction of the way to the next key.
template <class Key>
std::pair<std::size_t, float> Span(const std::vector<Key>& keys, float time) {
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  if (next == keys.begin()) return {0, 0.0f};
  const std::size_t i = static_cast<std::size_t>(next - keys.begin()) - 1;
  if (next == keys.end()) return {i, 0.0f};
  const float gap = next->time - keys[i].time;
  return {i, gap > 0.0f ? (time - keys[i].time) / gap : 0.0f};
}

template <class Key, class V>
void PutKey(std::vector<Key>& keys, float time, const V& value) {
  auto it = std::lower_bound(keys.begin(), keys.end(), time, [](const Key& k, float t) { return k.time < t; });
  if (it != keys.end() && it->time == time) {
    it->value = value;
  } else {
    keys.insert(it, Key{time, value});
  }
}

// An out-and-back time past two passes (of `pass` seconds) either way,
// brought back within them by whole passes. It never comes back to 0, which
// reads as a clip at its very start.
float WithinTwoPasses(float t, float pass) {
  if (t >= 2.0f * pass) return pass + std::fmod(t - pass, pass);
  if (t <= -2.0f * pass) return -pass - std::fmod(-t - pass, pass);
  return t;
}

}  // namespace

Vector3 TransformCurve::PositionAt(float time) const {
  const auto [i, f] = Span(position, time);
  if (f <= 0.0f) return position[i].value;
  return LerpUnclamped(position[i].value, position[i + 1].value, f);
}

Quaternion TransformCurve::RotationAt(float time) const {
  const auto [i, f] = Span(rotation, time);
  if (f <= 0.0f) return rotation[i].value;
  return Slerp(rotation[i].value, rotation[i + 1].value, f);
}

TransformCurve* AnimationClip::Curve(std::string_view path) {
  for (TransformCurve& c : curves)
    if (c.path == path) return &c;
  return nullptr;
}

void AnimationClip::AddPositionKey(std::string_view path, float time, const Vector3& value) {
  TransformCurve* c = Curve(path);
  if (!c) c = &curves.emplace_back(TransformCurve{std::string(path), {}, {}});
  PutKey(c->position, time, value);
}

void AnimationClip::AddRotationKey(std::string_view path, float time, const Quaternion& value) {
  TransformCurve* c = Curve(path);
  if (!c) c = &curves.emplace_back(TransformCurve{std::string(path), {}, {}});
  PutKey(c->rotation, time, glm::normalize(value));
}

void AnimationClip::Pose(GameObject* target, float time, float weight) const {
  if (!target || curves.empty() || !(weight > 0.0f)) return;
  const float w = std::min(weight, 1.0f);
  for (const TransformCurve& c : curves) {
    Transform* t = c.path.empty() ? target->transform() : target->transform()->Find(c.path);
    if (!t) continue;
    if (c.HasPosition()) t->SetLocalPosition(LerpUnclamped(t->localPosition(), c.PositionAt(time), w));
    if (c.HasRotation()) t->SetLocalRotation(w >= 1.0f ? c.RotationAt(time) : Slerp(t->localRotation(), c.RotationAt(time), w));
  }
}

float AnimationClip::SampleAnimation(GameObject* target, float time) const {
  const float at = WrapClipTime(time, length, wrapMode == WrapMode::Default ? WrapMode::Loop : wrapMode);
  Pose(target, at);
  return at;
}

void Animation::set_clip(std::shared_ptr<AnimationClip> c) {
  default_ = c;
  if (c && !(*this)[c->name()]) AddClip(c, c->name());
}

void Animation::AddClip(std::shared_ptr<AnimationClip> clip, std::string name) {
  if (!clip) return;
  if (AnimationState* s = (*this)[name]) {
    s->clip = std::move(clip);
    return;
  }
  auto s = std::make_unique<AnimationState>();
  s->name = std::move(name);
  s->clip = std::move(clip);
  s->wrapMode = s->clip->wrapMode;
  states_.push_back(std::move(s));
  walk_.reserve(states_.size());
  if (!default_) default_ = states_.back()->clip;
}

void Animation::RemoveClip(std::string_view name) {
  std::erase_if(queued_, [&](const Queued& q) { return q.state->name == name; });
  // A clip removed by an event listener is still being walked: keep it
  // alive until the frame's advance is over.
  if (advancing_) {
    for (auto& s : states_)
      if (s->name == name) retired_.push_back(std::move(s));
  }
  std::erase_if(states_, [&](const auto& s) { return !s || s->name == name; });
}

AnimationState* Animation::operator[](std::string_view name) {
  for (auto& s : states_)
    if (s->name == name) return s.get();
  return nullptr;
}

bool Animation::Play(PlayMode mode) {
  if (!default_) return false;
  for (auto& s : states_)
    if (s->clip == default_) return Play(s->name, mode);
  return false;
}

bool Animation::Stops(const AnimationState& s, const AnimationState& target, PlayMode mode) const {
  return &s != &target && (mode == PlayMode::StopAll || s.layer == target.layer);
}

bool Animation::Play(std::string_view name, PlayMode mode) {
  AnimationState* target = (*this)[name];
  if (!target || !isActiveAndEnabled()) return false;
  for (auto& s : states_) {
    if (!Stops(*s, *target, mode)) continue;
    s->enabled = false;
    s->weight = 0.0f;
    s->fadeTarget = -1.0f;
  }
  // Playing the clip that already plays keeps its time, as the engine does.
  if (!target->enabled) target->time = 0.0f;
  target->enabled = true;
  target->weight = 1.0f;
  target->fadeTarget = -1.0f;
  return true;
}

bool Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
  if (!(fadeLength > 0.0f)) return Play(name, mode);
  AnimationState* target = (*this)[name];
  if (!target || !isActiveAndEnabled()) return false;
  const float rate = 1.0f / fadeLength;
  for (auto& s : states_) {
    if (!Stops(*s, *target, mode) || !s->enabled) continue;
    s->fadeTarget = 0.0f;
    s->fadeSpeed = rate;
  }
  if (!target->enabled) {
    target->time = 0.0f;
    target->weight = 0.0f;
  }
  target->enabled = true;
  target->fadeTarget = 1.0f;
  target->fadeSpeed = rate;
  return true;
}

bool Animation::CrossFadeQueued(std::string_view name, float fadeLength, QueueMode queue, PlayMode mode) {
  AnimationState* target = (*this)[name];
  if (!target || !isActiveAndEnabled()) return false;
  if (queue == QueueMode::PlayNow) return CrossFade(name, fadeLength, mode);
  queued_.push_back({target, fadeLength, mode});
  return true;
}

void Animation::StartQueued() {
  // The first queued clip starts once nothing else plays; the next ones wait
  // for it in turn.
  if (queued_.empty()) return;
  const Queued q = queued_.front();
  for (const auto& s : states_)
    if (s.get() != q.state && s->enabled) return;
  queued_.erase(queued_.begin());
  if (!q.state->enabled) q.state->time = 0.0f;
  CrossFade(q.state->name, q.fade, q.mode);
}

void Animation::Stop() {
  queued_.clear();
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

void Animation::FireEvents(const AnimationClip& clip, float from, float to, bool fromStart) {
  // Events in (from, to]; an event at 0 fires when a pass starts from 0. A
  // pass backwards meets them from the last to the first.
  const std::size_t n = clip.events.size();
  for (std::size_t i = 0; i < n; ++i) {
    const AnimationEvent& e = clip.events[from > to ? n - 1 - i : i];
    const bool hit = from < to ? (e.time > from && e.time <= to) || (fromStart && from == 0.0f && e.time == 0.0f)
                               : (e.time < from && e.time >= to);
    if (!hit) continue;
    const Ref<Animation> self(this);
    for (std::size_t i = 0; i < gameObject()->componentCount(); ++i) {
      if (auto* r = dynamic_cast<IAnimationEventReceiver*>(gameObject()->GetComponentAt(i))) r->OnAnimationEvent(e);
      if (!self) return;
    }
    onAnimationEvent.Invoke(e);
    if (!self) return;
  }
}

void Animation::AdvanceState(AnimationState& s, float dt) {
  const float len = s.length();
  const float step = dt * s.speed;
  // A speed of no number holds the clip where it is, as a speed of 0 does.
  if (step == 0.0f || std::isnan(step)) return;
  const WrapMode mode = ModeOf(s);
  if (len <= 0.0f) {
    s.enabled = mode == WrapMode::Loop || mode == WrapMode::PingPong || mode == WrapMode::ClampForever;
    return;
  }
  const Ref<Animation> self(this);
  // A time of no number is the clip's start (where it is posed): kept, it
  // would stay no number and a clip played once would never end.
  float t = std::isnan(s.time) ? 0.0f : s.time;
  float left = std::abs(step);
  const bool forward = step > 0.0f;
  // Walk the clip cycle by cycle so that events of every pass are fired;
  // a huge step is cut to a few cycles.
  left = std::min(left, len * 8.0f);
  if (mode == WrapMode::Loop) {
    // A time put outside the clip (or of no number) comes back into it
    // first: walking back from far past either end would take a pass per
    // length, and past what a float can count by lengths it never arrives.
    if (!(t >= 0.0f && t <= len)) t = WrapClipTime(t, len, mode);
    while (left > 0.0f && self && s.enabled) {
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
    // The time grows past the clip; the sampled place bounces. Walk leg by
    // leg (out on even legs, back on odd ones) so that each pass over an
    // event, either way, fires it once; the event at 0 fires once per bounce.
    // Past its second out-and-back pass the time is taken back by whole
    // passes (which keeps the place and the way it goes): grown without end,
    // a float counts it in ever coarser steps, and after hours of play the
    // clip would lurch and then stand still.
    if (!std::isfinite(t)) t = 0.0f;
    t = WithinTwoPasses(t, 2.0f * len);
    for (int legs = 0; left > 0.0f && self && s.enabled && legs < 32; ++legs) {
      float k = std::floor(t / len);
      float room = forward ? (k + 1.0f) * len - t : t - k * len;
      if (room <= 0.0f) {  // on a boundary going back: the leg before
        k -= 1.0f;
        room = len;
      }
      const float move = std::min(left, room);
      const float to = forward ? t + move : t - move;
      const bool out = std::fmod(std::abs(k), 2.0f) == 0.0f;
      const float from = out ? t - k * len : len - (t - k * len);
      const float at = out ? to - k * len : len - (to - k * len);
      if (s.clip) FireEvents(*s.clip, std::clamp(from, 0.0f, len), std::clamp(at, 0.0f, len), t == 0.0f);
      t = to;
      left -= move;
    }
    if (self) s.time = WithinTwoPasses(t, 2.0f * len);
    return;
  }
  const float to = std::clamp(t + step, 0.0f, len);
  if (s.clip) FireEvents(*s.clip, t, to);
  if (!self) return;
  s.time = to;
  const bool ended = forward ? to >= len : to <= 0.0f;
  if (ended && mode != WrapMode::ClampForever) {
    // Once: the clip stops and rewinds; what it moved stays at its last frame.
    if (s.clip) s.clip->Pose(gameObject(), to, s.weight);
    s.enabled = false;
    s.time = 0.0f;
  }
}

void Animation::PoseState(const AnimationState& s) {
  if (s.clip && s.clip->HasCurves()) s.clip->Pose(gameObject(), WrapClipTime(s.time, s.length(), ModeOf(s)), s.weight);
}

void Animation::Sample() {
  for (const auto& s : states_)
    if (s->enabled) PoseState(*s);
}

void Animation::AdvanceFade(AnimationState& s, float dt) {
  if (s.fadeTarget < 0.0f) return;
  // The last frame of a fade lands on its target despite rounding.
  const float step = s.fadeSpeed * dt;
  if (std::abs(s.fadeTarget - s.weight) > step + 1e-5f) {
    s.weight += s.weight < s.fadeTarget ? step : -step;
    return;
  }
  s.weight = s.fadeTarget;
  s.fadeTarget = -1.0f;
  if (s.weight <= 0.0f) {
    s.enabled = false;
    s.time = 0.0f;
  }
}

void Animation::Advance(float dt) {
  if (dt <= 0.0f) return;
  const Ref<Animation> self(this);
  advancing_ = true;
  // Walk the states as they were when the frame began, so that a listener
  // removing clips neither skips the others nor reaches a freed one.
  walk_.clear();
  for (const auto& st : states_) walk_.push_back(st.get());
  for (std::size_t i = 0; i < walk_.size() && self; ++i) {
    AnimationState* p = walk_[i];
    if (std::none_of(states_.begin(), states_.end(), [p](const auto& st) { return st.get() == p; })) continue;
    if (!p->enabled) continue;
    AdvanceState(*p, dt);
    if (self && p->enabled) AdvanceFade(*p, dt);
    if (self && p->enabled) PoseState(*p);
  }
  if (!self) return;
  advancing_ = false;
  retired_.clear();
  StartQueued();
}

void Animation::OnEnable() {
  Animations().Add(this, liveSlot_);
  EnsureFrameHook();
  if (playAutomatically && default_) Play();
}

void Animation::OnDisable() {
  Animations().Remove(this, liveSlot_);
  Stop();
}

void Animation::CopyFrom(const Component& other) {
  Behaviour::CopyFrom(other);
  const auto& o = static_cast<const Animation&>(other);
  playAutomatically = o.playAutomatically;
  wrapMode = o.wrapMode;
  states_.clear();
  for (const auto& s : o.states_) {
    auto c = std::make_unique<AnimationState>(*s);
    c->enabled = false;
    c->time = 0.0f;
    states_.push_back(std::move(c));
  }
  default_ = o.default_;
  walk_.reserve(states_.size());
  queued_.clear();
  onAnimationEvent.CopyPersistentFrom(o.onAnimationEvent);
}

// ---- animator --------------------------------------------------------------

void Animator::AddState(std::string name, float length, bool loop) { states_[std::move(name)] = {length, loop}; }
bool Animator::HasState(std::string_view name) const { return states_.find(name) != states_.end(); }
void Animator::AddTriggerTransition(std::string from, std::string trigger, std::string to) {
  AnimatorTransition t;
  t.from = std::move(from);
  t.to = std::move(to);
  t.conditions.push_back({AnimatorConditionMode::If, std::move(trigger), 0.0f});
  AddTransition(std::move(t));
}
void Animator::AddTransition(AnimatorTransition t) { transitions_.push_back(std::move(t)); }

void Animator::AddController(std::string name, AnimatorControllerGraph graph) {
  Graph g;
  g.defaultState = std::move(graph.defaultState);
  for (AnimatorStateDef& st : graph.states) g.states[std::move(st.name)] = {st.length, st.loop};
  g.transitions = std::move(graph.transitions);
  controllers_[std::move(name)] = std::move(g);
}

bool Animator::HasController(std::string_view name) const { return controllers_.find(name) != controllers_.end(); }

void Animator::set_runtimeAnimatorController(std::string name) {
  if (!wornKnown_) {
    worn_ = runtimeAnimatorController;
    wornKnown_ = true;
  }
  runtimeAnimatorController = std::move(name);
  if (runtimeAnimatorController == worn_) return;
  auto it = controllers_.find(runtimeAnimatorController);
  if (it == controllers_.end()) return;
  controllers_.try_emplace(worn_, Graph{defaultState, states_, transitions_});
  const Graph& g = it->second;
  states_ = g.states;
  transitions_ = g.transitions;
  defaultState = g.defaultState;
  worn_ = runtimeAnimatorController;
  fadeLeft_ = 0.0f;
  state_ = AnimatorStateInfo{};
  if (!defaultState.empty()) Play(defaultState);
}

namespace {
template <class Map, class V>
void PutParam(Map& m, std::string_view name, V v) {
  if (auto it = m.find(name); it != m.end()) {
    it->second = v;
  } else {
    m.emplace(std::string(name), v);
  }
}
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
void Animator::SetTrigger(std::string_view n) { PutParam(triggers_, n, true); }
void Animator::ResetTrigger(std::string_view n) { PutParam(triggers_, n, false); }
bool Animator::IsTriggerSet(std::string_view n) const { return GetParam(triggers_, n, false); }
bool Animator::HasParameter(std::string_view n) const {
  return floats_.count(n) || ints_.count(n) || bools_.count(n) || triggers_.count(n);
}

bool Animator::Holds(const AnimatorTransition& t) const {
  if (!t.from.empty() && t.from != state_.name) return false;
  if (t.exitTime >= 0.0f ? state_.normalizedTime < t.exitTime : t.conditions.empty()) return false;
  for (const AnimatorCondition& c : t.conditions) {
    const std::string_view p = c.parameter;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = IsTriggerSet(p) || GetBool(p); break;
      case AnimatorConditionMode::IfNot: ok = !IsTriggerSet(p) && !GetBool(p); break;
      case AnimatorConditionMode::Greater:
        ok = floats_.count(p) ? GetFloat(p) > c.threshold : static_cast<float>(GetInteger(p)) > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = floats_.count(p) ? GetFloat(p) < c.threshold : static_cast<float>(GetInteger(p)) < c.threshold;
        break;
      case AnimatorConditionMode::Equals: ok = GetInteger(p) == static_cast<int>(c.threshold); break;
      case AnimatorConditionMode::NotEqual: ok = GetInteger(p) != static_cast<int>(c.threshold); break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::Consume(const AnimatorTransition& t) {
  // A trigger is used up by the transition it fires.
  for (const AnimatorCondition& c : t.conditions)
    if (auto it = triggers_.find(c.parameter); it != triggers_.end() && c.mode == AnimatorConditionMode::If) it->second = false;
}

void Animator::CrossFade(std::string_view state, float duration, int layer, float normalizedTime) {
  Play(state, layer, normalizedTime);
  fadeLeft_ = duration > 0.0f ? duration : 0.0f;
}

void Animator::Play(std::string_view state, int, float normalizedTime) {
  fadeLeft_ = 0.0f;
  state_.name = std::string(state);
  auto it = states_.find(state);
  state_.length = it == states_.end() ? 0.0f : it->second.length;
  state_.loop = it != states_.end() && it->second.loop;
  // A start of no number is the start: kept, the time would stay no number
  // and pass every exit time in the next frame.
  state_.normalizedTime = normalizedTime >= 0.0f ? normalizedTime : 0.0f;
  state_.speed = speed;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const { return state_; }

void Animator::Advance(float dt, float unscaledDt) {
  const float step = updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledDt : dt;
  // One transition a frame, so states that lead into each other cannot spin.
  for (const AnimatorTransition& t : transitions_) {
    if (!Holds(t)) continue;
    Consume(t);
    CrossFade(t.to, t.duration);
    break;
  }
  // A speed of no number holds the state and its cross-fade where they are,
  // as a speed of 0 does.
  const bool moves = step > 0.0f && !std::isnan(speed);
  if (moves) fadeLeft_ = std::max(0.0f, fadeLeft_ - step * speed);
  // A state of length 0 (or an unknown one) has no time to advance.
  if (state_.name.empty() || !(state_.length > 0.0f) || !moves) return;
  state_.speed = speed;
  // The normalised time keeps growing past 1 (its whole part counts loops).
  state_.normalizedTime += step * speed / state_.length;
}

void Animator::OnEnable() {
  Animators().Add(this, liveSlot_);
  EnsureFrameHook();
  if (state_.name.empty() && !defaultState.empty()) Play(defaultState);
}

void Animator::OnDisable() { Animators().Remove(this, liveSlot_); }

// The engine's reset deletes objects without OnDisable: leave the frame lists.
Animation::~Animation() { Animations().Remove(this, liveSlot_); }
Animator::~Animator() { Animators().Remove(this, liveSlot_); }

namespace {

using nlohmann::json;

float KeyTime(const json& k, const std::string& what) {
  auto t = k.find("time");
  if (t == k.end() || !t->is_number()) throw std::invalid_argument(what + ": a key needs a number \"time\"");
  return t->get<float>();
}

// A key's "value" of `n` numbers.
const json& KeyValue(const json& k, const std::string& what, std::size_t n, std::size_t alt = 0) {
  auto v = k.find("value");
  if (v == k.end() || !v->is_array() || (v->size() != n && v->size() != alt) ||
      !std::all_of(v->begin(), v->end(), [](const json& x) { return x.is_number(); }))
    throw std::invalid_argument(what + ": a key's \"value\" must be " + std::to_string(n) + " numbers" +
                                (alt ? " or " + std::to_string(alt) : std::string()));
  return *v;
}

const json& Keys(const json& curve, const char* kind, const std::string& what) {
  static const json kNone = json::array();
  auto it = curve.find(kind);
  if (it == curve.end()) return kNone;
  if (!it->is_array() || !std::all_of(it->begin(), it->end(), [](const json& k) { return k.is_object(); }))
    throw std::invalid_argument(what + ": \"" + kind + "\" must be a list of keys");
  return *it;
}

void ReadCurves(AnimationClip& clip, const json& curves) {
  if (!curves.is_array()) throw std::invalid_argument("clip " + clip.name() + ": \"curves\" must be a list");
  for (const json& c : curves) {
    if (!c.is_object()) throw std::invalid_argument("clip " + clip.name() + ": a curve must be an object");
    auto p = c.find("path");
    if (p != c.end() && !p->is_string()) throw std::invalid_argument("clip " + clip.name() + ": a curve's \"path\" is a text");
    const std::string path = p == c.end() ? std::string() : p->get<std::string>();
    const std::string what = "clip " + clip.name() + " curve \"" + path + "\"";
    for (const json& k : Keys(c, "position", what)) {
      const json& v = KeyValue(k, what + " position", 3);
      clip.AddPositionKey(path, KeyTime(k, what), {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()});
    }
    for (const json& k : Keys(c, "rotation", what)) {
      const json& v = KeyValue(k, what + " rotation", 3, 4);
      const Quaternion q = v.size() == 3 ? Euler(v[0].get<float>(), v[1].get<float>(), v[2].get<float>())
                                         : Quaternion(v[3].get<float>(), v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
      if (!(glm::length(q) > 0.0f)) throw std::invalid_argument(what + ": a rotation key of length 0");
      clip.AddRotationKey(path, KeyTime(k, what), q);
    }
  }
}

// Only the known wrap modes come in from data; anything else is the default,
// a number past an int too (it is not wrapped round into a known one).
WrapMode WrapOf(const json& j) {
  if (!field_detail::Fits<int>(j)) return WrapMode::Default;
  const int v = j.get<int>();
  switch (v) {
    case 1: case 2: case 4: case 8: return static_cast<WrapMode>(v);
    default: return WrapMode::Default;
  }
}

}  // namespace

std::shared_ptr<AnimationClip> ClipFromJson(const json& c) {
  if (!c.is_object()) return nullptr;
  auto n = c.find("name");
  if (n == c.end() || !n->is_string()) return nullptr;
  auto clip = std::make_shared<AnimationClip>(n->get<std::string>(), c.value("length", 0.0f));
  if (auto w = c.find("wrapMode"); w != c.end()) clip->wrapMode = WrapOf(*w);
  const float rate = c.value("frameRate", 30.0f);
  if (rate > 0.0f) clip->frameRate = rate;
  if (auto ev = c.find("events"); ev != c.end() && ev->is_array()) {
    for (const auto& e : *ev) {
      if (!e.is_object()) continue;
      clip->AddEvent({e.value("time", 0.0f), e.value("functionName", ""), e.value("stringParameter", ""),
                      e.value("floatParameter", 0.0f), e.value("intParameter", 0)});
    }
  }
  if (auto cv = c.find("curves"); cv != c.end()) ReadCurves(*clip, *cv);
  return clip;
}

json ClipToJson(const AnimationClip& clip) {
  json events = json::array();
  for (const auto& e : clip.events)
    events.push_back({{"time", e.time}, {"functionName", e.functionName}, {"stringParameter", e.stringParameter},
                      {"floatParameter", e.floatParameter}, {"intParameter", e.intParameter}});
  json j = {{"name", clip.name()}, {"length", clip.length}, {"frameRate", clip.frameRate},
            {"wrapMode", static_cast<int>(clip.wrapMode)}, {"events", std::move(events)}};
  if (clip.HasCurves()) {
    json curves = json::array();
    for (const TransformCurve& c : clip.curves) {
      json pos = json::array(), rot = json::array();
      for (const auto& k : c.position) pos.push_back({{"time", k.time}, {"value", {k.value.x, k.value.y, k.value.z}}});
      for (const auto& k : c.rotation)
        rot.push_back({{"time", k.time}, {"value", {k.value.x, k.value.y, k.value.z, k.value.w}}});
      curves.push_back({{"path", c.path}, {"position", std::move(pos)}, {"rotation", std::move(rot)}});
    }
    j["curves"] = std::move(curves);
  }
  return j;
}

namespace {

// "clips": [{"name", "length", "wrapMode", "events": [{"time", "functionName", ...}], "layer"}],
// each under its state's name.
template <class A>
struct ClipsField {
  static constexpr bool kFieldAdapter = true;
  A& a;
  void Save(FieldSaver& f, const char* key) const {
    json clips = json::array();
    for (const auto& st : a.states()) {
      if (!st->clip) continue;
      json c = ClipToJson(*st->clip);
      c["name"] = st->name;
      c["layer"] = st->layer;
      clips.push_back(std::move(c));
    }
    f.out()[key] = std::move(clips);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const json* it = f.Find(key);
    if (!it || !it->is_array()) return false;
    for (const auto& c : *it) {
      auto clip = ClipFromJson(c);
      if (!clip) continue;
      a.AddClip(clip, clip->name());
      if (AnimationState* st = a[clip->name()]) st->layer = c.value("layer", 0);
    }
    return true;
  }
};
template <class A>
ClipsField<A> Clips(A& a) {
  return {a};
}

// "clip": the name of the state whose clip plays by default.
template <class A>
struct DefaultClipField {
  static constexpr bool kFieldAdapter = true;
  A& a;
  void Save(FieldSaver& f, const char* key) const {
    for (const auto& st : a.states())
      if (st->clip == a.clip()) f.out()[key] = st->name;
  }
  template <class L>
  bool Load(L& f, const char* key) {
    std::string name;
    if (!f.Read(key, name)) return false;
    AnimationState* s = a[name];
    if (!s) return false;
    a.set_clip(s->clip);
    return true;
  }
};
template <class A>
DefaultClipField<A> DefaultClip(A& a) {
  return {a};
}

// The controller's graph, which templates give and copies do not carry:
// "states": [{"name", "length", "loop"}],
// "parameters": [{"name", "type": "Float"|"Int"|"Bool"|"Trigger", "default"}],
// "transitions": [{"from", "to", "trigger", "conditions": [{"parameter", "mode", "threshold"}],
//                  "exitTime", "duration"}];
// and the other controllers it can be given, each under its name:
// "controllers": [{"name", "defaultState", "states", "parameters", "transitions"}]
// (their parameters are the animator's from the start, as one store holds them).
std::vector<AnimatorStateDef> StatesFrom(const json& list) {
  std::vector<AnimatorStateDef> out;
  if (!list.is_array()) return out;
  for (const auto& s : list)
    if (s.is_object()) out.push_back({s.value("name", ""), s.value("length", 0.0f), s.value("loop", false)});
  return out;
}

void DeclareParameters(Animator& a, const json& list) {
  if (!list.is_array()) return;
  for (const auto& p : list) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) continue;
    const std::string name = p["name"].get<std::string>(), type = p.value("type", "Float");
    const json d = p.value("default", json(0));
    // An Int's default past an int is declared at 0, as one of the wrong type is.
    if (type == "Int")
      a.SetInteger(name, d.is_number() && field_detail::FitsOrWarn<int>(name.c_str(), d) ? d.get<int>() : 0);
    else if (type == "Bool") a.SetBool(name, d.is_boolean() && d.get<bool>());
    else if (type == "Trigger") a.ResetTrigger(name);
    else a.SetFloat(name, d.is_number() ? d.get<float>() : 0.0f);
  }
}

// A transition's trigger is declared on the animator when nothing else declared it.
std::vector<AnimatorTransition> TransitionsFrom(Animator& a, const json& list) {
  std::vector<AnimatorTransition> out;
  if (!list.is_array()) return out;
  for (const auto& t : list) {
    if (!t.is_object() || !t.contains("to") || !t["to"].is_string()) continue;
    AnimatorTransition tr;
    tr.from = t.value("from", "");
    tr.to = t["to"].get<std::string>();
    tr.exitTime = t.value("exitTime", -1.0f);
    tr.duration = t.value("duration", 0.0f);
    if (auto trig = t.find("trigger"); trig != t.end() && trig->is_string()) {
      tr.conditions.push_back({AnimatorConditionMode::If, trig->get<std::string>(), 0.0f});
      if (!a.HasParameter(trig->get<std::string>())) a.ResetTrigger(trig->get<std::string>());
    }
    if (auto cs = t.find("conditions"); cs != t.end() && cs->is_array()) {
      for (const auto& c : *cs) {
        if (!c.is_object() || !c.contains("parameter")) continue;
        const int mode = c.value("mode", 0);
        if (mode < 0 || mode > static_cast<int>(AnimatorConditionMode::NotEqual)) continue;
        tr.conditions.push_back(
            {static_cast<AnimatorConditionMode>(mode), c.value("parameter", ""), c.value("threshold", 0.0f)});
      }
    }
    out.push_back(std::move(tr));
  }
  return out;
}

template <class A>
struct GraphField {
  static constexpr bool kFieldAdapter = true;
  A& a;
  void Save(FieldSaver&, const char*) const {}
  template <class L>
  bool Load(L& f, const char*) {
    if (const json* it = f.Find("states"))
      for (AnimatorStateDef& st : StatesFrom(*it)) a.AddState(std::move(st.name), st.length, st.loop);
    if (const json* it = f.Find("parameters")) DeclareParameters(a, *it);
    if (const json* it = f.Find("transitions"))
      for (AnimatorTransition& tr : TransitionsFrom(a, *it)) a.AddTransition(std::move(tr));
    if (const json* it = f.Find("controllers"); it && it->is_array()) {
      for (const auto& c : *it) {
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string()) continue;
        DeclareParameters(a, c.value("parameters", json::array()));
        AnimatorControllerGraph g;
        g.defaultState = c.value("defaultState", "");
        g.states = StatesFrom(c.value("states", json::array()));
        g.transitions = TransitionsFrom(a, c.value("transitions", json::array()));
        a.AddController(c["name"].template get<std::string>(), std::move(g));
      }
    }
    return true;
  }
};
template <class A>
GraphField<A> Graph(A& a) {
  return {a};
}

}  // namespace

void RegisterAnimationComponents() {
  ComponentRegistry::Register<Animation>("Animation", [](auto& f, auto& a) {
    f("playAutomatically", a.playAutomatically);
    f("wrapMode", CustomLoad(a.wrapMode, [](const json& j, WrapMode& w) {
        if (!j.is_number_integer()) return false;
        w = WrapOf(j);
        return true;
      }));
    f("clips", Clips(a));
    f("clip", DefaultClip(a));
  });
  ComponentRegistry::Register<Animator>("Animator", [](auto& f, auto& a) {
    f("speed", a.speed);
    f("applyRootMotion", a.applyRootMotion);
    f("updateMode", a.updateMode);
    f("controller", a.runtimeAnimatorController);
    f("defaultState", a.defaultState);
    f(Graph(a));
  });
}

}  // namespace engine
