#pragma once
// The engine's own door into the private parts of objects, components and
// transforms, for the engine's source files that build, copy and sync them
// (not for clients).
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace engine {

struct EngineAccess {
  // Brings the subtree's active state and the lifecycle of its behaviours
  // in line with the hierarchy (Awake, OnEnable, OnDisable, routine stops).
  static void SyncTree(GameObject* go);
  // Attaches a new child without lifecycle (objects under construction).
  static void LinkChild(Transform* parent, Transform* child);
  static void SetBuilding(GameObject* go, bool building) { go->building_ = building; }
  static bool Building(const GameObject* go) { return go->building_; }
  static std::size_t SlotCount() noexcept { return GameObject::SlotCount(); }
  static GameObject* SlotAt(std::size_t i) noexcept { return GameObject::SlotAt(i); }
  static void SetActiveSelfRaw(GameObject* go, bool active) { go->activeSelf_ = active; }
  static void SetEnabledRaw(Behaviour* b, bool on) { b->enabled_ = on; }
  static const GameObject::ComponentList& Components(const GameObject* go) { return go->components_; }
  static detail::CloneFn CloneOf(const Component* c) { return c->clone_; }
  static void CopyRect(RectTransform& dst, const RectTransform& src);
  static void CopyLocal(Transform& dst, const Transform& src);
  // Keeps an object under construction out of the lookups of active objects.
  static void HideHeld(GameObject* go) { go->activeInHierarchy_ = false; }
};

}  // namespace engine
