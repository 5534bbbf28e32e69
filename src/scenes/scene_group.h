#pragma once
// A scene group: the scenes that scripts register under one scene id, held
// as the shared loaders of the scheduler's loader table, in the order they
// were first added, with an optional main scene and a preload mark. The set
// operations make new working groups (never entered in the scene table).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "scenes/scene_loader.h"

namespace scenes {

class SceneGroup {
 public:
  using LoaderPtr = std::shared_ptr<SceneLoader>;

  // The group that stands for no scene: never added to or marked.
  static const std::shared_ptr<const SceneGroup>& EMPTY();

  // Adds the loader unless it is a member already (membership by identity).
  void AddSceneLoader(const LoaderPtr& loader);
  // The first member bearing the name (exact case) becomes the main scene;
  // a name no member bears changes nothing.
  void SetMainScene(const std::string& sceneName);
  const LoaderPtr& MainScene() const noexcept { return mainScene_; }
  bool NeedPreload() const noexcept { return needPreload_; }
  void SetNeedPreload(bool on) noexcept { needPreload_ = on; }
  const std::vector<LoaderPtr>& Loaders() const noexcept { return loaders_; }
  bool Contains(const SceneLoader* loader) const;

  // Every member loaded (true for an empty group).
  bool IsLoaded() const;
  // The mean of the members' progress; 1 for an empty group.
  float LoadProgress() const;
  // A routine, not started, that loads the members not yet loaded one after
  // another in member order, each on the scheduler's routine runner.
  engine::Routine LoadScene() const;
  void UnloadScene() const;
  void SetVisible(bool visible) const;

  // `other`'s members, then this group's that are not among them, added to
  // `target` (a new group when null) after its own; returns the target,
  // whose main scene and preload mark stay as they were.
  std::shared_ptr<SceneGroup> Union(const SceneGroup& other, std::shared_ptr<SceneGroup> target = nullptr) const;
  // This group's members that `other` holds too.
  std::shared_ptr<SceneGroup> Intersection(const SceneGroup& other) const;
  // The symmetric difference: this group's members `other` lacks, then
  // `other`'s members this group lacks.
  std::shared_ptr<SceneGroup> Difference(const SceneGroup& other) const;

 private:
  static engine::Routine Load(std::vector<LoaderPtr> members);

  std::vector<LoaderPtr> loaders_;
  LoaderPtr mainScene_;
  bool needPreload_ = false;
};

}  // namespace scenes
