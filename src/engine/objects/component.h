#pragma once
// Components live on a game object, which owns them; the engine owns the
// game objects. Behaviours are the components with a lifecycle:
//   Awake      once, inside AddComponent when the object is active in the
//              hierarchy, else when it first becomes active;
//   OnEnable   after Awake and whenever the behaviour becomes active and enabled;
//   Start      once, before its first Update (at the start of the next frame);
//   Update     every frame, in the order the behaviours were created;
//   LateUpdate every frame after every Update;
//   FixedUpdate every fixed step (Time::fixedDeltaTime of scaled time) once
//              started, before the frame's trigger reports and Updates (engine.h);
//   OnDisable  when it stops being active and enabled (also before OnDestroy);
//   OnDestroy  when it is destroyed (only if it was ever awake);
//   OnApplicationPause / OnApplicationQuit  sent to every active and enabled behaviour.
//   OnTriggerEnter/Stay/Exit  before the frame's Updates, to the active and
//              enabled behaviours of both objects of a touching pair in which
//              one collider is a trigger and one has a Rigidbody (physics.h).
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/objects/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Engine;
class Component;
class Collider;

namespace detail {
using CloneFn = Component* (*)(GameObject& target, const Component& source);
}

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const noexcept { return go_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;
  // Destroyed in this frame (with its object or alone): it is freed at the
  // frame's end, and nothing of it is to run or show until then.
  bool dying() const noexcept { return dying_; }
  // Destroy (without a delay) asked for it: it goes at this frame's end,
  // though it runs and shows until then.
  bool destroyQueued() const noexcept { return destroyQueued_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Copies this component's state from another of the same type (used by
  // Instantiate). The default copies the properties registered for the type
  // in the ComponentRegistry, and nothing when none are.
  virtual void CopyFrom(const Component& other);

 protected:
  // The owning object is already set while the constructor runs.
  Component();

 private:
  friend class GameObject;
  friend class Engine;
  friend struct EngineAccess;
  friend class Behaviour;
  void MarkDestroyedByEngine() noexcept;
  GameObject* go_ = nullptr;
  detail::CloneFn clone_ = nullptr;
  bool dying_ = false;
  // Of a class with an OnWillRenderObject of its own, counted on its object
  // while it lives (detail::HearsWillRender).
  bool hearsWillRender_ = false;
  bool destroyQueued_ = false;
};

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  bool enabled() const noexcept { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy (and awake).
  bool isActiveAndEnabled() const noexcept { return live_; }

  // Starts a routine owned by this behaviour: its first segment runs now.
  // Logs an error and returns an empty handle when the object is inactive.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerStay(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  // A renderer on this object is about to be drawn by Camera::current()
  // (once per camera draw that sees it; engine/render/render_log.h).
  virtual void OnWillRenderObject() {}

 protected:
  Behaviour() { routines_.behaviour_ = this; }

 private:
  friend class Engine;
  friend class GameObject;
  friend struct EngineAccess;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // OnEnable delivered and OnDisable not yet
  bool started_ = false;
  bool startQueued_ = false;
  RoutineRunner routines_;  // routines started and not finished
  std::size_t index_ = 0;  // slot in the engine's behaviour list
};

namespace detail {

// The per-frame calls of a behaviour's class, found from its type when it is
// added: a class that does not override Update (or LateUpdate, FixedUpdate)
// is passed over in that phase without being touched, which keeps a frame of
// many behaviours from reading each of them from memory three times. A class
// whose override cannot be seen from here (declared private or protected)
// counts as having it: only the specialisation's condition names the member,
// so one out of reach rules the specialisation out. The high bits hold the
// cache lines the object spans (up to eight), which the frame fetches ahead
// of its call.
enum BehaviourPhase : std::uint8_t { kHasUpdate = 1, kHasLateUpdate = 2, kHasFixedUpdate = 4, kRunning = 8 };
constexpr int kPhaseLinesShift = 4;

// A behaviour class may keep what its per-frame step reads in a table of its
// own and have the update pass call a step of that table in the behaviour's
// place (creation order, as for any Update), without reading the behaviour
// itself: a frame of many small behaviours (tweens) then reads one dense
// array instead of an object each. The class names its table slot
// (`std::uint32_t stepSlot() const`) and its stepper (`static std::uint8_t
// SlotStepper()`, from RegisterSlotStepper, called once); the engine keeps
// the pair beside the behaviour, and the kRunning bit of its phases (active,
// enabled and started) says whether the step runs.
using SlotStepFn = void (*)(std::uint32_t slot);
constexpr int kSlotStepperShift = 29;  // the stepper's number in a slot word's top bits
constexpr std::uint32_t kSlotMask = (1u << kSlotStepperShift) - 1;
// A stepper's number (1 to 7); the eighth registration is refused (0).
std::uint8_t RegisterSlotStepper(SlotStepFn step);
SlotStepFn SlotStepperAt(std::uint8_t n);
template <class T>
concept SlotStepped = requires(const T& t) {
  { t.stepSlot() } -> std::same_as<std::uint32_t>;
  { T::SlotStepper() } -> std::same_as<std::uint8_t>;
};

template <class T, class = void>
struct OwnsUpdate : std::true_type {};
template <class T>
struct OwnsUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>>>
    : std::false_type {};
template <class T, class = void>
struct OwnsLateUpdate : std::true_type {};
template <class T>
struct OwnsLateUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>>>
    : std::false_type {};
template <class T, class = void>
struct OwnsFixedUpdate : std::true_type {};
template <class T>
struct OwnsFixedUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>>>
    : std::false_type {};

template <class T, class = void>
struct OwnsWillRender : std::true_type {};
template <class T>
struct OwnsWillRender<T, std::enable_if_t<std::is_same_v<decltype(&T::OnWillRenderObject), void (Behaviour::*)()>>>
    : std::false_type {};

template <class T>
constexpr std::uint8_t FramePhasesOf() {
  if constexpr (!std::is_base_of_v<Behaviour, T>) {
    return 0;
  } else {
    constexpr std::size_t kLines = std::min<std::size_t>(8, (sizeof(T) + 63) / 64);
    return static_cast<std::uint8_t>((OwnsUpdate<T>::value ? kHasUpdate : 0) |
                                     (OwnsLateUpdate<T>::value ? kHasLateUpdate : 0) |
                                     (OwnsFixedUpdate<T>::value ? kHasFixedUpdate : 0) | (kLines << kPhaseLinesShift));
  }
}

// So too OnWillRenderObject: a camera's draw tells only the objects that
// hold a class with its own (GameObject::hearsWillRender).
template <class T>
constexpr bool HearsWillRender() {
  if constexpr (!std::is_base_of_v<Behaviour, T>) {
    return false;
  } else {
    return OwnsWillRender<T>::value;
  }
}

}  // namespace detail

}  // namespace engine

#include "engine/objects/gameobject.h"
