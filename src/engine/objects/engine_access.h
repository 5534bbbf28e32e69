#pragma once
// Engine internals shared by the engine's own source files (not for clients).
#include <vector>

#include <nlohmann/json.hpp>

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
  static void SetActiveSelfRaw(GameObject* go, bool active) { go->activeSelf_ = active; }
  static void SetEnabledRaw(Behaviour* b, bool on) { b->enabled_ = on; }
  static const std::vector<std::unique_ptr<Component>>& Components(const GameObject* go) { return go->components_; }
  static detail::CloneFn CloneOf(const Component* c) { return c->clone_; }
  static void CopyRect(RectTransform& dst, const RectTransform& src);
  static void CopyLocal(Transform& dst, const Transform& src);
  // Builds a template tree under its own names, lifecycle held (nothing
  // runs until FinishHeld); every object built is appended to `built`.
  static GameObject* BuildHeld(const nlohmann::json& node, std::vector<GameObject*>& built);
  // Ends the construction: the lifecycle (Awake, OnEnable) of each root's tree.
  static void FinishHeld(const std::vector<GameObject*>& built, const std::vector<GameObject*>& roots);
  // Keeps an object under construction out of the lookups of active objects.
  static void HideHeld(GameObject* go) { go->activeInHierarchy_ = false; }
};

}  // namespace engine
