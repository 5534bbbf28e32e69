#pragma once
// The scene registry's private state inside the engine (scene.cpp): the
// open scenes, what names stand for, the pending loads and the loaded
// callbacks. Part of Engine::Impl; not for clients.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/objects/object.h"
#include "engine/objects/scene.h"

namespace engine {

class GameObject;

namespace detail {

// Scene handle of the objects kept with DontDestroyOnLoad.
constexpr int kDontDestroyOnLoadScene = -1;

struct SceneData {
  int handle = 0;
  std::string name;
};

struct PendingLoad {
  std::string name;
  LoadSceneMode mode = LoadSceneMode::Single;
  SceneManager::Builder build;
  std::shared_ptr<AsyncOperation> op;
  bool unload = false;
  // An asynchronous load of a description, built a budget per frame: the
  // scene's handle once building began, the next root, and what is built.
  std::shared_ptr<const SceneDescription> desc;
  int handle = 0;
  std::size_t nextRoot = 0;
  std::size_t builtObjects = 0;
  std::vector<Ref<GameObject>> roots;
  std::vector<Ref<GameObject>> built;
};

// What a scene name stands for: a builder or a description (or neither).
struct SceneSource {
  SceneManager::Builder build;
  std::shared_ptr<const SceneDescription> desc;
  explicit operator bool() const { return static_cast<bool>(build) || desc != nullptr; }
};

struct LoadedEntry {
  int id = 0;
  SceneManager::LoadedCallback fn;
  bool removed = false;
};

struct SceneState {
  std::vector<SceneData> scenes;
  int activeScene = 1;
  int creationScene = 1;
  int nextSceneHandle = 2;
  bool ddolExists = false;
  std::map<std::string, SceneManager::Builder, std::less<>> builders;
  std::map<std::string, std::shared_ptr<const SceneDescription>, std::less<>> descriptions;
  SceneManager::DescriptionSource describer;
  std::function<SceneManager::Builder(const std::string&)> resolver;
  int loadBudget = SceneManager::kDefaultLoadBudget;
  std::vector<PendingLoad> loads;
  std::vector<std::unique_ptr<LoadedEntry>> loaded;
  int nextLoadedId = 0;
};

}  // namespace detail
}  // namespace engine
