#pragma once
// Game objects: a name, tag, layer, own active flag, a transform and a list
// of components. Created with GameObject::Create into the engine's current
// scene; the engine owns them until they are destroyed (Object::Destroy).
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace engine {

class Transform;
class RectTransform;
class Scene;

namespace detail {
// Counts every change of any object's list of components (one added, one
// destroyed); an object keeps the count of its own latest change.
inline std::uint64_t componentEpoch = 0;
// The live components, on any object, of classes with an
// OnWillRenderObject of their own (see detail::HearsWillRender).
inline std::uint64_t willRenderComponents = 0;
}  // namespace detail

// Bits of GameObject::hideFlags.
namespace HideFlags {
inline constexpr int None = 0;
inline constexpr int HideInHierarchy = 1;
inline constexpr int HideInInspector = 2;
inline constexpr int DontSaveInEditor = 4;
inline constexpr int NotEditable = 8;
inline constexpr int DontSaveInBuild = 16;
inline constexpr int DontUnloadUnusedAsset = 32;
inline constexpr int DontSave = DontSaveInEditor | DontSaveInBuild | DontUnloadUnusedAsset;
inline constexpr int HideAndDontSave = HideInHierarchy | DontSave | NotEditable;
}  // namespace HideFlags

class GameObject final : public Object {
 public:
  // A new, active root object in the current scene, with a Transform (or a
  // RectTransform when `rect`).
  static GameObject* Create(std::string name = "New Game Object", bool rect = false);
  ~GameObject() override;

  const std::string& name() const noexcept { return name_; }
  void SetName(std::string name) {
    name_ = std::move(name);
    ++detail::nameEpoch;
  }
  // The same, written into the name's own room.
  void AssignName(std::string_view name) {
    name_.assign(name);
    ++detail::nameEpoch;
  }
  const std::string& tag() const noexcept { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const noexcept { return tag_ == tag; }
  int layer() const noexcept { return layer_; }
  void SetLayer(int layer) noexcept { layer_ = layer; }
  // The editor's flags of the object (HideFlags bits), kept as authored:
  // code that walks a scene leaves objects of certain flag sets alone.
  int hideFlags() const noexcept { return hideFlags_; }
  void SetHideFlags(int flags) noexcept { hideFlags_ = flags; }

  bool activeSelf() const noexcept { return activeSelf_; }
  bool activeInHierarchy() const noexcept { return activeInHierarchy_; }
  // Destroy was called and the object goes at the end of this frame.
  bool destroyQueued() const noexcept { return destroyQueued_; }
  // Destroy was called on it or on an object above it: it goes at the end
  // of this frame with that one.
  bool goingAway() const noexcept;
  // Whether a build or a copy is still filling the object: it has its
  // components' fields before its children, and its lifecycle (Awake,
  // OnEnable) runs once the build is done.
  bool building() const noexcept { return building_; }
  // The object's slot in the engine's object list: slots keep the order the
  // objects were made in, so roots compare by it as by their sibling index.
  std::size_t creationSlot() const noexcept { return index_; }
  void SetActive(bool active);

  Transform* transform() const noexcept { return transform_; }
  // The rect transform, or null when this object has a plain Transform.
  RectTransform* rectTransform() const noexcept;
  Scene scene() const;

  // Adds a component constructed from `args`; Awake (and OnEnable) run
  // before this returns when the object is active. Adding a Transform
  // returns the existing one; adding a RectTransform converts the Transform.
  template <class T, class... A>
  T* AddComponent(A&&... args);

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  // This object first, then its children depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  // This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const;

  // Live components in order (the Transform first).
  std::size_t componentCount() const noexcept;
  // The value of detail::componentEpoch at the latest change of this
  // object's components: what a lookup found holds while it stays the same.
  std::uint64_t componentSerial() const noexcept { return componentsChanged_; }
  // Whether a live component of a class with an OnWillRenderObject of its
  // own is on this object (the others' do nothing).
  bool hearsWillRender() const noexcept { return willRender_ > 0; }
  // For a walk over the objects that meets some more than once: true the
  // first time the walk numbered `walk` (a number of its own, never 0) asks.
  bool FirstInWalk(std::uint64_t walk) const noexcept {
    if (walkMark_ == walk) return false;
    walkMark_ = walk;
    return true;
  }
  Component* GetComponentAt(std::size_t i) const noexcept;

  // An active object by name, or by a path "a/b/c" (a leading "/" means a root).
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false);
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

  // Every live object in creation order (inactive ones too).
  static std::vector<GameObject*> AllObjects();

 private:
  friend class Engine;
  friend struct EngineAccess;
  friend class Transform;
  friend class RectTransform;
  friend class Object;
  friend class Scene;
  friend class Behaviour;
  friend class Component;
  explicit GameObject(std::string name);
  void MarkDestroyedByEngine() noexcept;

  Component* Attach(std::unique_ptr<Component> c, detail::CloneFn clone, std::uint8_t phases, bool hearsWillRender,
                    std::uint32_t slotStep = 0);
  RectTransform* ConvertToRect();
  static void BeginConstruct(GameObject* owner);
  static void EndConstruct(GameObject* previous);
  static GameObject* Constructing();
  template <class T>
  static Component* CloneAs(GameObject& target, const Component& source);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;
  // The engine's object slots: null for free or dying slots (no allocation).
  static std::size_t SlotCount() noexcept;
  static GameObject* SlotAt(std::size_t i) noexcept;
  int ChildCount() const noexcept;
  GameObject* ChildAt(int i) const noexcept;
  GameObject* ParentObject() const noexcept;

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  int hideFlags_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool building_ = false;   // being filled by Instantiate: lifecycle held until done
  bool destroying_ = false;
  bool destroyQueued_ = false;
  bool hasTombstones_ = false;
  int sceneHandle_ = 0;
  std::size_t index_ = 0;  // slot in the engine's object list
  std::uint64_t componentsChanged_ = 0;
  mutable std::uint64_t walkMark_ = 0;
  std::uint32_t willRender_ = 0;  // live components that hear OnWillRenderObject
  Transform* transform_ = nullptr;
  using ComponentList = std::vector<std::unique_ptr<Component>, detail::ObjectAllocator<std::unique_ptr<Component>>>;
  ComponentList components_;  // destroyed ones are null until compaction
};

// ---- templates -----------------------------------------------------------

template <class T>
Component* GameObject::CloneAs(GameObject& target, const Component& source) {
  if constexpr (std::is_default_constructible_v<T>) {
    T* c = target.AddComponent<T>();
    c->CopyFrom(source);
    return c;
  } else {
    (void)target;
    (void)source;
    return nullptr;
  }
}

template <class T, class... A>
T* GameObject::AddComponent(A&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
  if constexpr (std::is_same_v<T, Transform>) {
    return transform_;
  } else if constexpr (std::is_same_v<T, RectTransform>) {
    return ConvertToRect();
  } else {
    GameObject* prev = Constructing();
    BeginConstruct(this);
    std::unique_ptr<Component> c;
    try {
      c.reset(new T(std::forward<A>(args)...));
    } catch (...) {
      EndConstruct(prev);
      throw;
    }
    EndConstruct(prev);
    T* raw = static_cast<T*>(c.get());
    detail::CloneFn clone = nullptr;
    if constexpr (std::is_default_constructible_v<T>) clone = &GameObject::CloneAs<T>;
    if constexpr (detail::SlotStepped<T>) {
      const std::uint32_t slot = raw->stepSlot() & detail::kSlotMask;
      const std::uint8_t stepper = T::SlotStepper();
      if (stepper) {
        Attach(std::move(c), clone, static_cast<std::uint8_t>(detail::FramePhasesOf<T>() | detail::kHasUpdate),
               detail::HearsWillRender<T>(), slot | (static_cast<std::uint32_t>(stepper) << detail::kSlotStepperShift));
        return raw;
      }
    }
    Attach(std::move(c), clone, detail::FramePhasesOf<T>(), detail::HearsWillRender<T>());
    return raw;
  }
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (c)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
  for (const auto& c : components_)
    if (c)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  GetComponents(out);
  return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents(out);
  const int n = ChildCount();
  for (int i = 0; i < n; ++i) ChildAt(i)->CollectInChildren(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  const int n = ChildCount();
  for (int i = 0; i < n; ++i)
    if (T* t = ChildAt(i)->template GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* g = this; g; g = g->ParentObject())
    if (T* c = g->template GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* GameObject::FindObjectOfType(bool includeInactive) {
  for (std::size_t i = 0; i < SlotCount(); ++i) {
    GameObject* go = SlotAt(i);
    if (!go || (!includeInactive && !go->activeInHierarchy())) continue;
    if (T* t = go->GetComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  for (std::size_t i = 0; i < SlotCount(); ++i) {
    GameObject* go = SlotAt(i);
    if (!go || (!includeInactive && !go->activeInHierarchy())) continue;
    go->GetComponents(out);
  }
  return out;
}

// Component forwards to its object.
template <class T>
T* Component::GetComponent() const {
  return go_ ? go_->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return go_ ? go_->GetComponents<T>() : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return go_ ? go_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return go_ ? go_->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInParent() const {
  return go_ ? go_->GetComponentInParent<T>() : nullptr;
}

}  // namespace engine

#include "engine/objects/transform.h"
