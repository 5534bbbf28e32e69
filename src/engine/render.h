#pragma once
// Rendering as data: renderers with their materials, and the state holders
// of particle systems, animations, animators and audio sources, which
// advance with time in the engine's frame (after the Updates, before the
// LateUpdates) but draw and play nothing. Tests and client code read them.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/material.h"

namespace engine {

// ---- renderers -------------------------------------------------------------

class Renderer : public Component {
 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  // Enabled and on an active object.
  bool isVisible() const;

  // The material shared with other renderers (the instance, once `material` made one).
  std::shared_ptr<Material> sharedMaterial() const { return shared_.empty() ? nullptr : shared_[0]; }
  void set_sharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own material: the first access replaces the shared
  // material with a copy of it that only this renderer uses.
  std::shared_ptr<Material> material();
  void set_material(std::shared_ptr<Material> m);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return shared_; }
  void set_sharedMaterials(std::vector<std::shared_ptr<Material>> ms);
  // Every slot made this renderer's own (as `material` does for the first).
  const std::vector<std::shared_ptr<Material>>& materials();
  bool hasInstancedMaterial(std::size_t slot = 0) const { return slot < instanced_.size() && instanced_[slot]; }

  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
  int sortingLayerID() const;
  bool receiveShadows = true;
  int shadowCastingMode = 1;  // 0 off, 1 on, 2 two-sided, 3 shadows only

  void CopyFrom(const Component& other) override;

 private:
  bool enabled_ = true;
  std::vector<std::shared_ptr<Material>> shared_;
  std::vector<bool> instanced_;
};

class MeshRenderer : public Renderer {};
class SkinnedMeshRenderer : public Renderer {
 public:
  std::string sharedMesh;  // mesh name
  bool updateWhenOffscreen = false;
};
class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool flipX = false;
  bool flipY = false;
};
class LineRenderer : public Renderer {
 public:
  std::vector<Vector3> positions;
  float startWidth = 1.0f, endWidth = 1.0f;
};
class TrailRenderer : public Renderer {
 public:
  float time = 5.0f;
  void Clear() {}
};

// ---- particle systems ------------------------------------------------------

enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

class ParticleSystem : public Behaviour {
 public:
  // The "main module" settings.
  float duration = 5.0f;
  bool loop = true;
  bool playOnAwake = true;
  float startDelay = 0.0f;
  float startLifetime = 5.0f;
  float simulationSpeed = 1.0f;
  bool useUnscaledTime = false;
  int maxParticles = 1000;
  float emissionRate = 10.0f;  // particles per second while emitting

  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleSystemStopBehavior how = ParticleSystemStopBehavior::StopEmitting);
  void Clear(bool withChildren = true);
  // Advances by `t` seconds (restarting first when `restart`).
  void Simulate(float t, bool withChildren = true, bool restart = true);

  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  bool isEmitting() const { return emitting_; }
  bool IsAlive(bool withChildren = true) const;
  // Seconds into the current cycle (after the start delay).
  float time() const { return time_; }
  void set_time(float t) { time_ = t; }
  // Estimated live particles: what the emission rate gave over the last lifetime, capped.
  int particleCount() const;

  void Advance(float dt);
  void OnEnable() override;
  void OnDisable() override;
  ~ParticleSystem() override;

 private:
  template <class Fn>
  void ForTree(bool withChildren, Fn fn);
  bool playing_ = false;
  bool paused_ = false;
  bool emitting_ = false;
  float time_ = 0.0f;        // within the cycle
  float delayLeft_ = 0.0f;
  float sinceEmitStop_ = 0.0f;  // lifetime of the last particles after emission stopped
  float emittedFor_ = 0.0f;     // time spent emitting in the last lifetime (for particleCount)
};

// ---- animation -------------------------------------------------------------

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

class AnimationClip : public Asset {
 public:
  AnimationClip(std::string name, float length) : Asset(std::move(name)), length(length) {}
  float length;
  float frameRate = 30.0f;
  WrapMode wrapMode = WrapMode::Default;
  bool legacy = true;
  std::vector<AnimationEvent> events;  // sorted by time when added through AddEvent
  void AddEvent(AnimationEvent e);
};

class AnimationState {
 public:
  std::string name;
  std::shared_ptr<AnimationClip> clip;
  float speed = 1.0f;
  float weight = 0.0f;
  WrapMode wrapMode = WrapMode::Default;
  bool enabled = false;  // playing
  float time = 0.0f;
  float length() const { return clip ? clip->length : 0.0f; }
  float normalizedTime() const { return length() > 0.0f ? time / length() : 0.0f; }
  void set_normalizedTime(float n) { time = n * length(); }
};

class Animation : public Behaviour {
 public:
  enum class PlayMode { StopSameLayer, StopAll };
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
  void CrossFade(std::string_view name, float /*fadeLength*/ = 0.3f) { Play(name); }
  void Stop();
  void Stop(std::string_view name);
  void Rewind();
  void Rewind(std::string_view name);
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;
  void Sample() {}

  void Advance(float dt);
  void OnEnable() override;
  void OnDisable() override;
  ~Animation() override;
  void CopyFrom(const Component& other) override;

 private:
  void AdvanceState(AnimationState& s, float dt);
  void FireEvents(const AnimationClip& clip, float from, float to);
  std::shared_ptr<AnimationClip> default_;
  std::vector<std::unique_ptr<AnimationState>> states_;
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

class Animator : public Behaviour {
 public:
  float speed = 1.0f;
  bool applyRootMotion = false;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  std::string runtimeAnimatorController;  // controller name
  std::string defaultState;               // entered on enable

  // States known to the controller, with their clip length and loop flag.
  void AddState(std::string name, float length, bool loop = false);
  bool HasState(std::string_view name) const;
  // When `trigger` is set while in `from` ("" = any state), go to `to`.
  void AddTriggerTransition(std::string from, std::string trigger, std::string to);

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
  void CrossFade(std::string_view state, float /*duration*/, int layer = 0) { Play(state, layer, 0.0f); }
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  const std::string& currentStateName() const { return state_.name; }

  void Advance(float dt, float unscaledDt);
  void OnEnable() override;
  void OnDisable() override;
  ~Animator() override;

 private:
  struct Transition {
    std::string from, trigger, to;
  };
  struct StateDef {
    float length;
    bool loop;
  };
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, bool, std::less<>> triggers_;
  std::map<std::string, StateDef, std::less<>> states_;
  std::vector<Transition> transitions_;
  AnimatorStateInfo state_;
};

// ---- audio -----------------------------------------------------------------

class AudioClip : public Asset {
 public:
  AudioClip(std::string name, float length, int frequency = 44100, int channels = 2)
      : Asset(std::move(name)), length(length), frequency(frequency), channels(channels) {}
  float length;
  int frequency;
  int channels;
  int samples() const { return static_cast<int>(length * static_cast<float>(frequency)); }
};

class AudioListener : public Behaviour {
 public:
  static float volume();
  static void set_volume(float v);
  static bool pause();
  static void set_pause(bool p);
};

// Audio plays in real time: it ignores the time scale, as sound does.
class AudioSource : public Behaviour {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;
  float spatialBlend = 0.0f;
  int priority = 128;
  bool ignoreListenerPause = false;

  void Play();
  void PlayDelayed(float delay);
  void Stop();
  void Pause();
  void UnPause();
  // A one-shot sound overlapping whatever plays; counted while it lasts.
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
  bool isPlaying() const { return playing_ && !paused_; }
  float time() const { return time_; }
  void set_time(float t);
  int oneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }
  // Names of the one-shot clips still sounding, oldest first.
  std::vector<std::string> oneShotNames() const;

  void Advance(float unscaledDt);
  void OnEnable() override;
  void OnDisable() override;
  ~AudioSource() override;

 private:
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float left;
  };
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0.0f;
  float delay_ = 0.0f;
  std::vector<OneShot> oneShots_;
};

// Registers the renderer and state-holder types (called by RegisterUiComponents).
void RegisterRenderComponents();

}  // namespace engine
