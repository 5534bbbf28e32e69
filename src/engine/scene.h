#pragma once
// Scenes by name. A scene is built by a registered builder function that
// creates its objects. Loads apply at the start of the next frame: a single
// load destroys every object not kept with DontDestroyOnLoad and makes the
// new scene active; an additive load keeps the current objects and scene.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async_operation.h"

namespace engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

// A value naming a loaded scene (or an invalid one).
class Scene {
 public:
  Scene() = default;
  explicit Scene(int handle) : handle_(handle) {}
  int handle() const noexcept { return handle_; }
  bool IsValid() const;
  bool isLoaded() const;
  // Empty for an invalid scene.
  const std::string& name() const;
  std::vector<GameObject*> GetRootGameObjects() const;
  int rootCount() const;
  friend bool operator==(const Scene&, const Scene&) = default;

 private:
  int handle_ = 0;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;
  using LoadedCallback = std::function<void(Scene, LoadSceneMode)>;

  // Registers (or replaces) the builder of a scene name.
  static void RegisterScene(std::string name, Builder build);
  static bool IsRegistered(std::string_view name);
  // Asked for names that are not registered (e.g. scenes held in bundles);
  // returns an empty builder when it has none either.
  static void SetBuilderResolver(std::function<Builder(const std::string&)> resolver);

  // Applied at the start of the next frame. An unknown name is an error line
  // and nothing happens.
  static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  // Completes in a later frame; null for an unknown name.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
  // Destroys the objects of a loaded (not active) scene at the next frame start.
  static bool UnloadScene(const std::string& name);

  static Scene GetActiveScene();
  static bool SetActiveScene(Scene scene);
  static Scene GetSceneByName(std::string_view name);
  static int sceneCount();
  static Scene GetSceneAt(int index);

  // Called after a scene has been built.
  static int AddSceneLoaded(LoadedCallback cb);
  static void RemoveSceneLoaded(int id);
};

}  // namespace engine
