/*
 * Stores what scripts declare and the settings a switch reads, and takes it all down again.
 * AddScene links three containers: a group per id, a loader per scene name, and an index from the
 * name to the loader's position. SetMainScene and SetPreloadScene silently pass over an id without
 * a group, so AddScene has to come first. The routines in scene_switch.cpp use this state across
 * frames and compare switchSerial_ with their own serial to learn that Clear has cut them off.
 */
#include "scenes/scene_scheduler_core.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/objects/scene.h"
#include "scenes/scene_scheduler_native.h"
#include "util/strings.h"

namespace scenes {

using engine::SceneManager;

std::shared_ptr<SceneGroup> SceneSchedulerCore::Group(int sceneId) const {
  for (const auto& [id, group] : sceneTable_)
    if (id == sceneId) return group;
  return nullptr;
}

std::shared_ptr<SceneLoader> SceneSchedulerCore::Loader(const std::string& sceneName) const {
  auto it = loaderIndex_.find(sceneName);
  // Positions stay valid because loaders are only appended, and the table and the index are
  // emptied together.
  return it == loaderIndex_.end() ? nullptr : loaderTable_[it->second];
}

void SceneSchedulerCore::AddScene(int sceneId, const std::string& sceneName) {
  // Id 0 stands for no current scene: ResolveGroups turns it into the empty group without a
  // lookup.
  if (sceneId == 0 || sceneName.empty()) {
    engine::Debug::LogError("[SceneLoad] Invalid argument to add scene. alias=" + std::to_string(sceneId) +
                            ", sceneName=" + sceneName);
    return;
  }
  std::shared_ptr<SceneGroup> group = Group(sceneId);
  if (!group) {
    group = std::make_shared<SceneGroup>();
    sceneTable_.emplace_back(sceneId, group);
  }
  std::shared_ptr<SceneLoader> loader = Loader(sceneName);
  if (!loader) {
    loader = std::make_shared<SceneLoader>(sceneName);
    // The size before the push is the new loader's position: with two loaders stored, the third
    // gets 2.
    loaderIndex_.emplace(sceneName, loaderTable_.size());
    loaderTable_.push_back(loader);
  }
  group->AddSceneLoader(loader);
}

void SceneSchedulerCore::SetMainScene(int sceneId, const std::string& sceneName) {
  if (auto group = Group(sceneId)) group->SetMainScene(sceneName);
}

void SceneSchedulerCore::SetPreloadScene(int sceneId) {
  if (auto group = Group(sceneId)) group->SetNeedPreload(true);
}

engine::GameObject* SceneSchedulerCore::Find(const std::string& nameOrPath) {
  for (const auto& loader : loaderTable_) {
    engine::GameObject* found = nullptr;
    if (loader->Find(nameOrPath, found)) return found;
  }
  return engine::GameObject::Find(nameOrPath);
}

void SceneSchedulerCore::Clear() {
  TempSceneCreated = true;
  engine::Scene temp = SceneManager::GetSceneByName(TempSceneName);
  if (!temp.isLoaded()) temp = SceneManager::CreateScene(TempSceneName);
  if (SceneManager::GetActiveScene() != temp && !SceneManager::SetActiveScene(temp))
    engine::Debug::LogError("Fail to create temp scene");
  for (const auto& loader : loaderTable_) loader->UnloadScene();
  // Every routine ends where it is: the switch, the loads, the check wait
  // and the transition's.
  ++switchSerial_;
  // AbandonSwitch, run by the stopped switch's guard, now finds another serial and returns without
  // its error line.
  if (SceneSchedulerNative* host = SceneSchedulerNative::Instance()) host->StopAllRoutines();
  LoadingManager::Abort();
  loaderTable_.clear();
  loaderIndex_.clear();
  sceneTable_.clear();
  CurrentSceneId = 0;
  m_bIsBusy = false;
  // A switch cut off here is over: nothing of it is loading or collecting.
  inLoading_ = false;
  gcFlag_ = false;
}

void SceneSchedulerCore::Clear(int sceneId) {
  if (auto group = Group(sceneId)) group->UnloadScene();
}

void SceneSchedulerCore::RegisterLuaCallback(lua::LuaFunction loaded, lua::LuaFunction finished) {
  loadedCallback_.Release();
  finishedCallback_.Release();
  loadedCallback_ = std::move(loaded);
  finishedCallback_ = std::move(finished);
}

void SceneSchedulerCore::RegisterLuaCheckLoading(lua::LuaFunction check, float weight) {
  checkLoadingFunction_.Release();
  checkLoadingFunction_ = std::move(check);
  // The weight is the wait's share of the progress: held to 0..1 (no
  // number counts as no share), or the loading screen's progress would run
  // below 0 or past 1 and fall while the scenes load.
  const float held = std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, 1.0f);
  // NaN differs from every number, itself included, so it warns too; 1.5 becomes 1 with a warning,
  // 0.3 passes unchanged.
  if (held != weight)
    engine::Debug::LogWarning("[SceneLoad] the check-loading weight " + util::FloatText(weight) +
                              " is not between 0 and 1; " + util::FloatText(held) + " is used");
  checkLoadingWeight_ = held;
}

void SceneSchedulerCore::RegisterLuaFailedCallback(lua::LuaFunction failed) {
  failedCallback_.Release();
  failedCallback_ = std::move(failed);
}

// Example: weight 0.2, scenes half loaded and ten wait frames, which give 1 - 30/40 = 0.25, make
// 0.5 * 0.8 + 0.2 * 0.25 = 0.45.
float SceneSchedulerCore::LoadProgress() const {
  return loadSet_->LoadProgress() * (1.0f - checkLoadingWeight_) + checkLoadingWeight_ * checkLoadingProgress_;
}

void SceneSchedulerCore::ResetForTests() {
  // Raised rather than zeroed, so that a switch still suspended cannot match the serial of a later
  // one.
  ++switchSerial_;
  sceneTable_.clear();
  loaderTable_.clear();
  loaderIndex_.clear();
  // LoadProgress dereferences the load set unchecked, so it goes back to the empty group and not
  // to null.
  loadSet_ = SceneGroup::EMPTY();
  loadedCallback_.Release();
  finishedCallback_.Release();
  checkLoadingFunction_.Release();
  failedCallback_.Release();
  checkArgs_.Release();
  checkLoadingProgress_ = checkLoadingWeight_ = 0.0f;
  checkLoadingFrames_ = 0;
  inLoading_ = gcFlag_ = false;
  CurrentSceneId = 0;
  m_bIsBusy = false;
  FadeDuration = 0.5f;
  NeedLoading = true;
  KeepLoading = false;
  ForceGC = false;
}

}  // namespace scenes
