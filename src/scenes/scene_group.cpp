/*
 * Keeps an ordered set of shared scene loaders and applies loading, progress, visibility and
 * unloading to them as a unit. Groups made by the set operations hold the same loader objects as
 * their sources, so unloading or hiding through one group shows in every other group with that
 * member. Loading goes through the scheduler instance, one member at a time.
 */
#include "scenes/scene_group.h"

#include <algorithm>

#include "scenes/scene_scheduler_native.h"

namespace scenes {

const std::shared_ptr<const SceneGroup>& SceneGroup::EMPTY() {
  static const std::shared_ptr<const SceneGroup> empty = std::make_shared<const SceneGroup>();
  return empty;
}

bool SceneGroup::Contains(const SceneLoader* loader) const {
  return std::any_of(loaders_.begin(), loaders_.end(), [loader](const LoaderPtr& l) { return l.get() == loader; });
}

void SceneGroup::AddSceneLoader(const LoaderPtr& loader) {
  // Null is dropped here, which lets the other methods dereference members without a check.
  if (loader && !Contains(loader.get())) loaders_.push_back(loader);
}

void SceneGroup::SetMainScene(const std::string& sceneName) {
  for (const auto& l : loaders_)
    if (l->SceneName() == sceneName) {
      mainScene_ = l;
      return;
    }
}

bool SceneGroup::IsLoaded() const {
  for (const auto& l : loaders_)
    if (!l->IsLoaded()) return false;
  return true;
}

float SceneGroup::LoadProgress() const {
  // Also avoids dividing by zero. Three members at 1.0, 0.5 and 0.0 give 0.5.
  if (loaders_.empty()) return 1.0f;
  float sum = 0.0f;
  for (const auto& l : loaders_) sum += l->LoadProgress();
  return sum / static_cast<float>(loaders_.size());
}

// The routine keeps its own copy of the member list: a group that gains
// members while it loads changes nothing of this walk.
engine::Routine SceneGroup::LoadScene() const { return Load(loaders_); }

engine::Routine SceneGroup::Load(std::vector<LoaderPtr> members) {
  for (const auto& member : members) {
    // Checked when the member's turn comes, so one that was loaded meanwhile by another group is
    // skipped.
    if (member->IsLoaded()) continue;
    SceneSchedulerNative* host = SceneSchedulerNative::Instance();
    if (!host) co_return;
    // On the scheduler's runner, so that stopping its routines stops this one too.
    const engine::RoutineHandle h = host->StartSchedulerRoutine(member->LoadScene());
    // Waits for the end of the routine, not for success: after a failed load the walk goes on, and
    // IsLoaded() tells the outcome.
    auto ended = [&h] { return !h.running(); };
    co_await engine::WaitUntil{ended};
  }
}

void SceneGroup::UnloadScene() const {
  // Called on members not loaded too, since a loader's unload also cuts off a load still running.
  for (const auto& l : loaders_) l->UnloadScene();
}

void SceneGroup::SetVisible(bool visible) const {
  for (const auto& l : loaders_) l->SetVisible(visible);
}

std::shared_ptr<SceneGroup> SceneGroup::Union(const SceneGroup& other, std::shared_ptr<SceneGroup> target) const {
  if (!target) target = std::make_shared<SceneGroup>();
  // Walks copies: `other` or this group may be the target itself.
  const std::vector<LoaderPtr> fromOther = other.loaders_;
  const std::vector<LoaderPtr> fromThis = loaders_;
  // Members [A, B] united with an other of [B, C] into a new target give [B, C, A].
  for (const auto& l : fromOther) target->AddSceneLoader(l);
  for (const auto& l : fromThis) target->AddSceneLoader(l);
  return target;
}

std::shared_ptr<SceneGroup> SceneGroup::Intersection(const SceneGroup& other) const {
  auto out = std::make_shared<SceneGroup>();
  for (const auto& l : loaders_)
    if (other.Contains(l.get())) out->AddSceneLoader(l);
  return out;
}

// For [A, B] against [B, C] the result is [A, C].
std::shared_ptr<SceneGroup> SceneGroup::Difference(const SceneGroup& other) const {
  auto out = std::make_shared<SceneGroup>();
  for (const auto& l : loaders_)
    if (!other.Contains(l.get())) out->AddSceneLoader(l);
  for (const auto& l : other.loaders_)
    if (!Contains(l.get())) out->AddSceneLoader(l);
  return out;
}

}  // namespace scenes
