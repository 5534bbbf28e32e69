#pragma once
// Animation as data: legacy animations (named clips with length, speed,
// wrap mode, time and events; layers and cross-fades) and animators
// (parameters and states). They hold state and advance with time in the
// engine's frame (after the Updates, before the LateUpdates); nothing is
// drawn. Tests and client code read them.
//
// A clip may carry keyframed curves of node poses (local position and
// rotation of the animated object or of a descendant named by its path):
// every frame that a playing state advances, its clip poses those nodes at
// the state's time, so such a clip really moves what it animates (a camera
// clip moves the camera). Positions are interpolated linearly between keys,
// rotations spherically; before the first key and after the last the end
// key holds.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/slot_list.h"
#include "engine/resources/asset.h"
#include "engine/objects/component.h"
#include "engine/ui/event.h"
#include "engine/math/math.h"

namespace engine {

enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct AnimationEvent {
  float time = 0.0f;
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0.0f;
  int intParameter = 0;
};

// Components on an animated object that want the clips' events.
struct IAnimationEventReceiver {
  virtual ~IAnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const AnimationEvent& e) = 0;
};

// The keyframed local pose of one node of an animated object.
struct TransformCurve {
  struct PositionKey {
    float time;
    Vector3 value;
  };
  struct RotationKey {
    float time;
    Quaternion value;
  };
  // Below the animated object: "" is the object itself, "a/b" a descendant.
  std::string path;
  std::vector<PositionKey> position;  // sorted by time
  std::vector<RotationKey> rotation;  // sorted by time

  bool HasPosition() const { return !position.empty(); }
  bool HasRotation() const { return !rotation.empty(); }
  // The pose at a clip time (call only with keys of that kind).
  Vector3 PositionAt(float time) const;
  Quaternion RotationAt(float time) const;
};

class AnimationClip : public Asset {
 public:
  AnimationClip(std::string name, float length) : Asset(std::move(name)), length(length) {}
  float length;
  float frameRate = 30.0f;
  WrapMode wrapMode = WrapMode::Default;
  bool legacy = true;
  std::vector<AnimationEvent> events;  // sorted by time when added through AddEvent
  std::vector<TransformCurve> curves;  // one per node path
  void AddEvent(AnimationEvent e);
  // Keys kept in time order (a key at a time already keyed replaces it).
  void AddPositionKey(std::string_view path, float time, const Vector3& value);
  void AddRotationKey(std::string_view path, float time, const Quaternion& value);
  TransformCurve* Curve(std::string_view path);
  bool HasCurves() const { return !curves.empty(); }
  // Poses `target` as this clip's frame at `time` (wrapped into the clip by
  // its wrap mode); nothing plays and no state changes. Returns the clip time
  // posed; a clip of length 0 poses its only frame, at 0.
  float SampleAnimation(GameObject* target, float time) const;
  // Sets the curves' nodes under `target` to their pose at the clip time
  // `time` (not wrapped), blended by `weight` (1: the pose itself) from where
  // they stand. Paths that name no node are passed over.
  void Pose(GameObject* target, float time, float weight = 1.0f) const;
};

// A clip time wrapped into [0, length] by the wrap mode (Loop and PingPong
// repeat, the others clamp); 0 for a clip of length 0 or a time that is not
// a number.
float WrapClipTime(float time, float length, WrapMode mode);

class AnimationState {
 public:
  std::string name;
  std::shared_ptr<AnimationClip> clip;
  float speed = 1.0f;
  float weight = 0.0f;
  WrapMode wrapMode = WrapMode::Default;
  bool enabled = false;  // playing
  float time = 0.0f;
  int layer = 0;  // a play stops the other states of its layer only
  // A cross-fade in progress: the weight moves toward fadeTarget by
  // fadeSpeed per second; a state faded out to 0 stops.
  float fadeTarget = -1.0f;
  float fadeSpeed = 0.0f;
  float length() const { return clip ? clip->length : 0.0f; }
  float normalizedTime() const { return length() > 0.0f ? time / length() : 0.0f; }
  void set_normalizedTime(float n) { time = n * length(); }
};

class Animation : public Behaviour {
 public:
  enum class PlayMode { StopSameLayer, StopAll };
  enum class QueueMode { CompleteOthers, PlayNow };
  bool playAutomatically = true;
  WrapMode wrapMode = WrapMode::Default;
  // Raised for every clip event that the playing time passes, after the
  // receivers on the object have had it.
  Event<const AnimationEvent&> onAnimationEvent;

  // The default clip (played by Play() and on enable with playAutomatically).
  std::shared_ptr<AnimationClip> clip() const { return default_; }
  void set_clip(std::shared_ptr<AnimationClip> c);
  void AddClip(std::shared_ptr<AnimationClip> clip, std::string name);
  void AddClip(std::string name, float length) { AddClip(std::make_shared<AnimationClip>(name, length), name); }
  void RemoveClip(std::string_view name);
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  const std::vector<std::unique_ptr<AnimationState>>& states() const { return states_; }
  AnimationState* operator[](std::string_view name);
  AnimationState* GetState(std::string_view name) { return (*this)[name]; }

  // Starts the named clip from its start (the default clip without a name);
  // false when there is no such clip.
  bool Play(PlayMode mode = PlayMode::StopSameLayer);
  bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
  // Fades the named clip in over fadeLength seconds and the other clips of
  // its layer (all clips with StopAll) out; they stop once faded out.
  bool CrossFade(std::string_view name, float fadeLength = 0.3f, PlayMode mode = PlayMode::StopSameLayer);
  // Cross-fades to the clip once every other clip has stopped playing
  // (CompleteOthers, checked after each frame's advance) or at once
  // (PlayNow). The clip's own state is used; false without such a clip.
  bool CrossFadeQueued(std::string_view name, float fadeLength = 0.3f, QueueMode queue = QueueMode::CompleteOthers,
                       PlayMode mode = PlayMode::StopSameLayer);
  bool PlayQueued(std::string_view name, QueueMode queue = QueueMode::CompleteOthers,
                  PlayMode mode = PlayMode::StopSameLayer) {
    return CrossFadeQueued(name, 0.0f, queue, mode);
  }
  int queuedCount() const { return static_cast<int>(queued_.size()); }
  // Stops every clip and drops the queued ones.
  void Stop();
  void Stop(std::string_view name);
  void Rewind();
  void Rewind(std::string_view name);
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;
  // Poses the animated nodes as the playing states stand now; the states
  // themselves do not move.
  void Sample();

  void Advance(float dt);
  void OnEnable() override;
  void OnDisable() override;
  ~Animation() override;
  void CopyFrom(const Component& other) override;

 private:
  detail::ListSlot liveSlot_;  // its place in the frame step's list
  void AdvanceState(AnimationState& s, float dt);
  // The pose of a playing state's clip at its time, wrapped by its mode.
  void PoseState(const AnimationState& s);
  WrapMode ModeOf(const AnimationState& s) const { return s.wrapMode == WrapMode::Default ? wrapMode : s.wrapMode; }
  void AdvanceFade(AnimationState& s, float dt);
  bool Stops(const AnimationState& s, const AnimationState& target, PlayMode mode) const;
  void FireEvents(const AnimationClip& clip, float from, float to, bool fromStart = true);
  void StartQueued();
  struct Queued {
    AnimationState* state;
    float fade;
    PlayMode mode;
  };
  std::shared_ptr<AnimationClip> default_;
  std::vector<std::unique_ptr<AnimationState>> states_;
  std::vector<Queued> queued_;
  bool advancing_ = false;
  std::vector<std::unique_ptr<AnimationState>> retired_;
  std::vector<AnimationState*> walk_;  // kept for its capacity: the frame allocates nothing
};

// ---- animator --------------------------------------------------------------

struct AnimatorStateInfo {
  std::string name;
  float normalizedTime = 0.0f;
  float length = 0.0f;
  float speed = 1.0f;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

enum class AnimatorUpdateMode { Normal, AnimatePhysics, UnscaledTime };

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

// One condition of a transition: a bool or trigger (If / IfNot), a float
// (Greater / Less) or an int (Greater / Less / Equals / NotEqual).
struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  std::string parameter;
  float threshold = 0.0f;
};

struct AnimatorTransition {
  std::string from;  // "" = any state
  std::string to;
  std::vector<AnimatorCondition> conditions;
  float exitTime = -1.0f;  // >= 0: only once the state's normalised time reaches it
  float duration = 0.0f;   // cross-fade seconds
};

struct AnimatorStateDef {
  std::string name;
  float length = 0.0f;
  bool loop = false;
};

// What an animator runs while it wears a controller: the states, the
// transitions between them and the state it enters first.
struct AnimatorControllerGraph {
  std::string defaultState;
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransition> transitions;
};

class Animator : public Behaviour {
 public:
  float speed = 1.0f;
  bool applyRootMotion = false;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  // The controller's name. The states, transitions and default state added
  // to the animator are the graph of the controller it is made with.
  std::string runtimeAnimatorController;
  std::string defaultState;  // entered on enable

  // Another controller the animator can be given, by name.
  void AddController(std::string name, AnimatorControllerGraph graph);
  bool HasController(std::string_view name) const;
  // Gives the animator a controller. One added under that name replaces the
  // graph in use at once (which stays at hand under its own name): the
  // animator enters the new default state; parameter values stay as they
  // are. A name no graph answers to, or the name already worn, changes only
  // the name.
  void set_runtimeAnimatorController(std::string name);

  // States known to the controller, with their clip length and loop flag.
  void AddState(std::string name, float length, bool loop = false);
  bool HasState(std::string_view name) const;
  // When `trigger` is set while in `from` ("" = any state), go to `to`.
  void AddTriggerTransition(std::string from, std::string trigger, std::string to);
  // Taken in the first frame all its conditions hold (and its exit time is
  // reached); triggers it reads are used up. Without conditions it needs an
  // exit time. The first matching transition in adding order wins.
  void AddTransition(AnimatorTransition t);

  void SetFloat(std::string_view name, float v);
  float GetFloat(std::string_view name) const;
  void SetInteger(std::string_view name, int v);
  int GetInteger(std::string_view name) const;
  void SetBool(std::string_view name, bool v);
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // Enters a state at a normalised time (negative: from the start).
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0.0f);
  // Enters the state and blends into it over `duration` seconds.
  void CrossFade(std::string_view state, float duration, int layer = 0, float normalizedTime = 0.0f);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const { return layer == 0 && fadeLeft_ > 0.0f; }
  const std::string& currentStateName() const { return state_.name; }

  void Advance(float dt, float unscaledDt);
  void OnEnable() override;
  void OnDisable() override;
  ~Animator() override;

 private:
  detail::ListSlot liveSlot_;  // its place in the frame step's list
  bool Holds(const AnimatorTransition& t) const;
  void Consume(const AnimatorTransition& t);
  struct StateDef {
    float length;
    bool loop;
  };
  struct Graph {
    std::string defaultState;
    std::map<std::string, StateDef, std::less<>> states;
    std::vector<AnimatorTransition> transitions;
  };
  std::map<std::string, Graph, std::less<>> controllers_;
  // The controller whose graph is in use, known from the first change on
  // (before it, the name the animator was made with).
  std::string worn_;
  bool wornKnown_ = false;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, bool, std::less<>> triggers_;
  std::map<std::string, StateDef, std::less<>> states_;
  std::vector<AnimatorTransition> transitions_;
  AnimatorStateInfo state_;
  float fadeLeft_ = 0.0f;
};

void RegisterAnimationComponents();

}  // namespace engine
