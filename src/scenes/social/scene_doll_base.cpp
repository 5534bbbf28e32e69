#include "scenes/social/scene_doll_base.h"

#include <exception>

#include "characters/actor_ctrl_base.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace scenes {

SceneDollBase::~SceneDollBase() = default;

core::Timer::EventHandler SceneDollBase::Holder(Callback callback) {
  return [cb = std::move(callback)] {
    if (!cb) return;
    // One failing callback must not cost the timers after it their turn.
    try {
      cb();
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("SceneDollBase: a timer callback failed: ") + e.what());
    } catch (...) {
      engine::Debug::LogError("SceneDollBase: a timer callback failed");
    }
  };
}

SceneDollBase::TimerPtr SceneDollBase::SetDelayTimeCallback(float delay, Callback callback) {
  return m_TimerMgr.Wait(delay, 0.0f, -1.0f, Holder(std::move(callback)));
}

SceneDollBase::TimerPtr SceneDollBase::SetCDTimeCallback(float cooldown, Callback callback) {
  return m_TimerMgr.Wait(0.0f, -1.0f, cooldown, Holder(std::move(callback)));
}

void SceneDollBase::SetCDTimeCallbackWithDelay(float delay, float cooldown, Callback callback) {
  m_TimerMgr.Wait(delay, -1.0f, cooldown, Holder(std::move(callback)));
}

void SceneDollBase::ReleaseAll() {
  m_TimerMgr.Clear();
  ReleaseAllDolls();
}

SceneDollBase::DollControl* SceneDollBase::FindDollByKey(const std::string& key) const {
  for (const auto& [k, doll] : m_DollDic)
    if (k == key) return doll.get();
  return nullptr;
}

bool SceneDollBase::IsLeavingDoll(const engine::GameObject* go) const {
  if (!go || m_ReleaseDollList.empty()) return false;
  // The doll's object, its model (come in the meantime, under the actors'
  // root) or an object under either.
  for (const engine::Transform* t = go->transform(); t; t = t->parent())
    for (const auto& doll : m_ReleaseDollList)
      if (doll && (doll->gameObject() == t->gameObject() || doll->ModelObj() == t->gameObject())) return true;
  return false;
}

bool SceneDollBase::IsLoaded(DollControl& doll) {
  // An actor destroyed meanwhile counts as none.
  return engine::Ref<characters::ActorCtrlBase>(doll.ActorCtrl()).get() != nullptr;
}

SceneDollBase::DollControl* SceneDollBase::GetOrCreateDoll(const std::string& modelName, int scale,
                                                          const std::string& dollName, engine::Transform* parent,
                                                          const engine::Vector3& localPos, DollTypeEnum dollType,
                                                          bool navAgent, bool uiLayer, bool collider,
                                                          DollControl::LoadedCallback loaded) {
  const std::string key = DollKey(dollName);
  for (const auto& [k, doll] : m_DollDic) {
    if (k != key) continue;
    // The key stays taken while its entry does, also when its doll's object
    // has gone; the stored doll is returned as it is.
    return doll.get();
  }
  if (!engine::Ref<engine::Transform>(parent)) {
    engine::Debug::LogError("SceneDollBase.GetOrCreateDoll: no parent for the doll " + key);
    return nullptr;
  }
  DollControl* doll = DollControl::CreateDollAsync(modelName, scale, key, parent, localPos,
                                                   parent->localEulerAngles(), dollType, navAgent, uiLayer, collider,
                                                   std::move(loaded), false, 500, 500);
  m_DollDic.emplace_back(key, doll);
  return doll;
}

void SceneDollBase::RemoveDoll(const std::string& name, bool appendSuffix, bool release) {
  const std::string key = appendSuffix ? DollKey(name) : name;
  for (auto it = m_DollDic.begin(); it != m_DollDic.end(); ++it) {
    if (it->first != key) continue;
    engine::Ref<DollControl> doll = it->second;
    m_DollDic.erase(it);
    // A doll whose object has gone is not touched again.
    if (!doll) return;
    if (!IsLoaded(*doll))
      m_ReleaseDollList.push_back(doll);
    else if (release)
      doll->Release();
    return;
  }
}

void SceneDollBase::ReleaseAllDolls() {
  // Taken out first: a release may run code that adds or removes dolls.
  DollTable dolls = std::move(m_DollDic);
  m_DollDic.clear();
  for (auto& [key, doll] : dolls)
    if (doll) doll->Release();
}

void SceneDollBase::ReleasePendingDolls() {
  for (std::size_t i = m_ReleaseDollList.size(); i-- > 0;) {
    if (i >= m_ReleaseDollList.size()) continue;
    engine::Ref<DollControl> doll = m_ReleaseDollList[i];
    if (!doll) {
      // Gone with its object: nothing is left to release.
      m_ReleaseDollList.erase(m_ReleaseDollList.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Released once its load has ended: with its model, or without one (a
    // model the bundles lack never arrives, and such a doll waiting for it
    // would be kept, and visited at every frame, for the rest of the run).
    if (!IsLoaded(*doll) && doll->IsLoadingModel()) continue;
    m_ReleaseDollList.erase(m_ReleaseDollList.begin() + static_cast<std::ptrdiff_t>(i));
    doll->Release();
  }
}

// The scaled time of this frame in front: the first frame after a return
// from the background lasts the whole time away, and its cooldowns caught
// up would run the scripts once for every cooldown of it in one frame. The
// part of the frame spent away is left out (as the logic clocks do); a long
// frame in front counts in full.
void SceneDollBase::Update() {
  m_TimerMgr.OnUpdate(engine::Time::foregroundScaledDeltaTime());
  ReleasePendingDolls();
}

void SceneDollBase::OnDestroy() { ReleaseAll(); }

}  // namespace scenes
