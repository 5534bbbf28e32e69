#pragma once
// Scenes by name. A scene is built by a registered builder function that
// creates its objects, or from a scene description (data: its root objects
// as object templates), registered or found in a loaded scene bundle. Loads
// apply at the start of the next frame: a single load destroys every object
// not kept with DontDestroyOnLoad and makes the new scene active; an
// additive load keeps the current objects and scene. An asynchronous load
// of a description builds its objects over several frames, a budget of
// objects per frame, with their lifecycle held and hidden from lookups
// until the scene is complete; its progress is the share of objects built
// (up to 0.9 until the scene activates, then 1).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/resources/asset.h"
#include "engine/core/async_operation.h"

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
  // The same into a list the caller keeps (cleared first), so that a walk
  // done every so often allocates nothing once the list has grown.
  void GetRootGameObjects(std::vector<GameObject*>& out) const;
  int rootCount() const;
  friend bool operator==(const Scene&, const Scene&) = default;

 private:
  int handle_ = 0;
};

// A scene held as data. The file form ("<name>.scene.json" in a scene bundle):
//   {"format": 1, "name": "Scenes_Town", "roots": [ {object template}, ... ],
//    "navigation": {"agentRadius": 0.5, ...}}
// Each root is an object tree in the template form of template.h; the
// roots are built in their order and keep their names. The optional
// "navigation" object holds the settings its navigation mesh is baked with
// (engine/navigation/navigation.h); the baked mesh itself comes beside the file, in
// the scene's bundle, and is attached with WithNavMesh.
class SceneDescription {
 public:
  // Null, with an error line naming `origin`, for broken JSON, a top level
  // that is not an object, a format other than 1, "roots" missing or not
  // an array of objects, or objects nested deeper than kMaxDepth.
  static std::shared_ptr<const SceneDescription> Parse(std::string_view text, std::string_view origin);
  static constexpr int kMaxDepth = 128;

  // The "name" of the file (the origin when it has none).
  const std::string& name() const noexcept { return name_; }
  std::size_t rootCount() const noexcept { return roots_ ? roots_->size() : 0; }
  const nlohmann::json& root(std::size_t i) const { return (*roots_)[i]; }
  // Objects of one root's tree, and of all roots.
  std::size_t objectCount(std::size_t root) const { return sizes_[root]; }
  std::size_t objectCount() const noexcept { return total_; }
  // The "navigation" object of the file (null when it has none).
  const nlohmann::json& navigation() const noexcept { return navigation_; }

  // The baked navigation mesh file of the scene (NavMesh::EncodeBakedFile),
  // null when it has none.
  const std::shared_ptr<const std::vector<std::uint8_t>>& navMeshFile() const noexcept { return navMesh_; }
  // The same scene (sharing its objects) with that baked file.
  std::shared_ptr<const SceneDescription> WithNavMesh(std::vector<std::uint8_t> file) const;

 private:
  std::string name_;
  std::shared_ptr<const std::vector<nlohmann::json>> roots_;  // shared by WithNavMesh copies
  std::vector<std::size_t> sizes_;
  std::size_t total_ = 0;
  nlohmann::json navigation_;
  std::shared_ptr<const std::vector<std::uint8_t>> navMesh_;
};

// A scene description loaded as an asset (from a scene bundle).
class SceneAsset : public Asset {
 public:
  SceneAsset(std::string name, std::shared_ptr<const SceneDescription> scene)
      : Asset(std::move(name)), scene_(std::move(scene)) {}
  const std::shared_ptr<const SceneDescription>& scene() const noexcept { return scene_; }

 private:
  std::shared_ptr<const SceneDescription> scene_;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;
  using LoadedCallback = std::function<void(Scene, LoadSceneMode)>;
  using DescriptionSource = std::function<std::shared_ptr<const SceneDescription>(const std::string&)>;

  // Registers (or replaces) the builder of a scene name.
  static void RegisterScene(std::string name, Builder build);
  // Registers (or replaces) a scene of that name built from a description.
  static void RegisterScene(std::string name, std::shared_ptr<const SceneDescription> scene);
  static bool IsRegistered(std::string_view name);
  // Asked for names that are not registered: the scenes of the loaded scene
  // bundles (the asset layer sets it). Null when it has none.
  static void SetDescriptionSource(DescriptionSource source);
  // Asked last, for names neither registered nor described; returns an
  // empty builder when it has none either.
  static void SetBuilderResolver(std::function<Builder(const std::string&)> resolver);
  // Whether a scene of that name can be loaded now (registered, described
  // by a loaded bundle, or supplied by the resolver).
  static bool CanStreamedLevelBeLoaded(std::string_view name);
  // Objects an asynchronous load of a description builds per frame (at
  // least one root per frame); default kDefaultLoadBudget, at least 1.
  static void SetLoadBudget(int objectsPerFrame);
  static int loadBudget();
  static constexpr int kDefaultLoadBudget = 64;

  // Applied at the start of the next frame. An unknown name is an error line
  // and nothing happens.
  static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  // Completes in a later frame; null for an unknown name.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
  // Destroys the objects of a loaded (not active) scene at the next frame start.
  static bool UnloadScene(const std::string& name);
  // The first loaded scene of that name at once (OnDisable and OnDestroy
  // run inside the call), the active one too: the first scene left becomes
  // active. False, with a warning, when no scene has that name or it is the
  // only loaded scene.
  static bool UnloadSceneNow(const std::string& name);
  // A new empty scene of that name, loaded and not active; an invalid scene,
  // with an error line, for an empty name or one a loaded scene bears.
  static Scene CreateScene(const std::string& name);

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
