#pragma once
// The loader of one engine scene by name, shared by every scene group that
// names the scene. Its load routine loads the scene next to the loaded ones
// (from the resource bundle of the same name first, when the engine cannot
// load it yet and scenes come from bundles), removes the roots that stand
// for the application's own UI root and entry object, and leaves the scene
// hidden until the scheduler shows it. It finds objects of its scene by
// path and unloads the scene again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/core/routine.h"

namespace scenes {

class SceneLoader : public std::enable_shared_from_this<SceneLoader> {
 public:
  explicit SceneLoader(std::string sceneName) : sceneName_(std::move(sceneName)) {}
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  // Root names a loaded scene may not bring along (the application has its own).
  static constexpr const char* kReservedRoots[] = {"UICanvas", "GameManager"};

  const std::string& SceneName() const noexcept { return sceneName_; }
  bool IsLoaded() const noexcept { return isLoaded_; }
  // 0 before a load, the engine's progress while it loads, 1 once loaded.
  float LoadProgress() const noexcept { return loadProgress_; }
  bool BundleLoaded() const noexcept { return bundleLoaded_; }
  // A load routine of this loader is running.
  bool IsLoading() const noexcept { return loading_; }
  const std::shared_ptr<engine::AsyncOperation>& LoadOperation() const noexcept { return loadOperation_; }

  // A new load routine, not started; the caller runs it on the scheduler.
  // A load that finds another load of this loader running waits for it and
  // loads only when that one left the scene unloaded. A scene neither built
  // in nor in a loaded bundle ends the routine at once, unloaded, with an
  // error line; so does a bundle that has not arrived within the
  // scheduler's wait limit.
  engine::Routine LoadScene();
  // Forgets the scene, gives back the hold on its bundle and unloads it at
  // once; a load of it under way is cut off (it ends with the scene unloaded).
  void UnloadScene();
  // Sets the own active flag of every live root to `visible` (nothing while not loaded).
  void SetVisible(bool visible);
  // An object of the loaded scene: "Root" or "Root/child/..." (one leading
  // "/" allowed). False, with `found` null, when nothing matches; a root
  // without that descendant is an error line.
  bool Find(const std::string& path, engine::GameObject*& found);
  // The scene's roots as taken at the end of the last load (destroyed ones included).
  const std::vector<engine::Ref<engine::GameObject>>& RootObjects();

 private:
  static engine::Routine Load(std::shared_ptr<SceneLoader> self);
  static void RemoveReservedRoots(const std::string& sceneName);

  std::string sceneName_;
  std::shared_ptr<engine::AsyncOperation> loadOperation_;
  std::vector<engine::Ref<engine::GameObject>> roots_;
  bool rootsTaken_ = false;
  bool bundleLoaded_ = false;
  bool isLoaded_ = false;
  bool loading_ = false;
  float loadProgress_ = 0.0f;
  // Counts the unloads, so that a load can tell one came while it ran.
  std::uint64_t unloads_ = 0;
};

}  // namespace scenes
