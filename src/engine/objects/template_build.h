#pragma once
// Building template trees with their lifecycle held, for the scene loader
// that builds a scene description's roots over several frames and runs the
// lifecycle of all of them at the end (not for clients).
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class GameObject;

namespace detail {

// Builds a template tree under its own names, lifecycle held (nothing runs
// until FinishHeld); every object built is appended to `built`.
GameObject* BuildHeld(const nlohmann::json& node, std::vector<GameObject*>& built);
// Ends the construction: the lifecycle (Awake, OnEnable) of each root's tree.
void FinishHeld(const std::vector<GameObject*>& built, const std::vector<GameObject*>& roots);

}  // namespace detail
}  // namespace engine
