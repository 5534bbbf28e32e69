#include "story/tutorial_nav.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "assets/resource_manager.h"
#include "characters/doll_control.h"
#include "core/game_manager.h"
#include "core/pools/game_object_pool.h"
#include "core/pools/pool_module.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "scenes/social/game_town_scene_control.h"
#include "script/lua_helper.h"

namespace story {

engine::Ref<TutorialNav> TutorialNav::_instance;

TutorialNav* TutorialNav::Instance() {
  if (!_instance) {
    engine::GameObject* go = engine::GameObject::Create(kObjectName);
    _instance = engine::Ref<TutorialNav>(go->AddComponent<TutorialNav>());
  }
  return _instance.get();
}

void TutorialNav::SetTarget(const std::string& arrowPath, const std::string& targetName) {
  engine::GameObject* found = engine::GameObject::Find(targetName);
  if (!found) {
    engine::Debug::LogError("target is null.");
    return;
  }
  SetTarget(arrowPath, found->transform());
}

void TutorialNav::SetTarget(const std::string& arrowPath, engine::Transform* target) {
  const engine::Ref<engine::Transform> kept(target);
  if (!kept) return;
  // The per-frame refresh passes the stored path itself.
  if (&arrowPath != &_arrowPath) _arrowPath = arrowPath;
  gameObject()->SetActive(true);
  scenes::GameTownSceneControl* town = scenes::GameTownSceneControl::GetInst();
  if (!town || !town->GetOwnPlayerObj()) return;
  characters::DollControl* doll = town->OwnPlayerDC();
  engine::NavMeshAgent* agent = doll ? doll->NavAgent() : nullptr;
  if (!agent) return;
  _agent = engine::Ref<engine::NavMeshAgent>(agent);
  _target = kept;
  Show(_arrowPath);
}

void TutorialNav::Show(const std::string& arrowPath) {
  // With the pool of this template at hand the trail is laid at once, as
  // the routine's first step would; only a missing pool needs a routine.
  if (Pool() && _poolPath == arrowPath) {
    Lay();
    return;
  }
  // A routine already waits for this template: it lays the trail, from
  // where the player stands then, when the template comes. The load is
  // asked for again once the last ask was answered without a pool (the
  // template may have come since); a routine per ask would wait for ever,
  // one more each frame the player moves, when the template is missing.
  if (_waiting.running() && _waitingPath == arrowPath) {
    LoadArrowPool(arrowPath);
    return;
  }
  _waitingPath = arrowPath;
  _waiting = StartRoutine(ShowPathRoutine(arrowPath));
}

engine::Routine TutorialNav::ShowPathRoutine(std::string arrowPath) {
  // A trail of another template replaces the one on show at once.
  if (core::GameObjectPool* old = Pool()) old->UnSpawnAll();
  LoadArrowPool(arrowPath);
  while (!Pool() || _poolPath != arrowPath) {
    co_await engine::NextFrame{};
    // A later trail asked for another template: this one's wait is over.
    if (arrowPath != _arrowPath) co_return;
  }
  Lay();
}

void TutorialNav::LoadArrowPool(const std::string& arrowPath) {
  // Each request counts on the template's record and holds its bundle, and
  // its answer brings the same pool: asked again while it loads (on every
  // frame the player walks) the holds piled up and no release let them go.
  if (_requestedPath == arrowPath) return;
  _requestedPath = arrowPath;
  engine::Ref<TutorialNav> self(this);
  assets::ResourceManager::LoadPrefabAsyncAndCreatePool(arrowPath, [self, arrowPath](core::GameObjectPool* pool) {
    TutorialNav* nav = self.get();
    if (nav && nav->_requestedPath == arrowPath) nav->_requestedPath.clear();
    // A request that brought no pool (the template missing) holds nothing
    // worth keeping: it is given back, or each ask would leave one more.
    if (!pool) {
      assets::ResourceManager::ReleaseResource(arrowPath);
      if (nav) nav->OnArrowPoolLoaded(arrowPath, pool);
      return;
    }
    // So is one whose template the trail no longer wants (another was asked
    // for, or the trail went, while it loaded): nothing else would ever give
    // back its count, its bundle hold or the pool.
    if (!nav || arrowPath != nav->_arrowPath) {
      assets::ResourceManager::ReleaseResource(arrowPath);
      return;
    }
    // A pool whose request the trail holds already (asked for twice while it
    // loaded, or a template the trail comes back to) is shown with that one
    // request: each return would otherwise count one more that no release
    // of the scripts gives back.
    if (nav->HoldsAnotherRequest(arrowPath)) {
      assets::ResourceManager::ReleaseResource(arrowPath);
    } else if (std::find(nav->_heldPaths.begin(), nav->_heldPaths.end(), arrowPath) == nav->_heldPaths.end()) {
      nav->_heldPaths.push_back(arrowPath);
    }
    nav->OnArrowPoolLoaded(arrowPath, pool);
  });
}

bool TutorialNav::HoldsAnotherRequest(const std::string& arrowPath) const {
  if (std::find(_heldPaths.begin(), _heldPaths.end(), arrowPath) == _heldPaths.end()) return false;
  // The record went (its pool released whole) or was made again since: the
  // trail's earlier request is no longer counted on it.
  const auto& records = assets::ResourceManager::PreloadDict();
  const auto it = records.find(arrowPath);
  return it != records.end() && it->second.count >= 2;
}

void TutorialNav::OnArrowPoolLoaded(const std::string& arrowPath, core::GameObjectPool* pool) {
  // A template that a newer trail no longer uses brings nothing.
  if (arrowPath != _arrowPath) return;
  core::GameObjectPool* old = Pool();
  if (old && old != pool) old->ClearAll(true);
  core::GameManager* gm = script::LuaHelper::GetGameManager();
  auto* pools = gm ? dynamic_cast<core::PoolModule*>(gm->FindGameModule("PoolModule")) : nullptr;
  std::weak_ptr<core::GameObjectPool> handle;
  if (pool && pools) handle = pools->GetPoolHandle(pool->Name());
  _pool = handle.lock().get() == pool ? handle : std::weak_ptr<core::GameObjectPool>();
  _poolPath = Pool() ? arrowPath : std::string();
}

void TutorialNav::Lay() {
  core::GameObjectPool* pool = Pool();
  if (!pool) return;
  if (!_agent || !_target) {
    // Gone while the template loaded: the old trail goes all the same.
    pool->UnSpawnAll();
    return;
  }
  _agentSerial = AgentSerial();
  const bool capped = LayRoute(*_agent, _target->position(), _path, _corners, Distance, ArrowHeight, *pool);
  if (capped && !_capLogged) {
    _capLogged = true;
    engine::Debug::LogWarning("[TutorialNav]Distance " + std::to_string(Distance) + " is too small: at most " +
                              std::to_string(kMaxArrowsPerSegment) + " arrows per segment");
  }
}

bool TutorialNav::LayRoute(const engine::NavMeshAgent& agent, const engine::Vector3& target, engine::NavMeshPath& path,
                           Corners& corners, float distance, float arrowHeight, core::GameObjectPool& pool) {
  pool.UnSpawnAll();
  if (!engine::NavMesh::CalculatePath(agent.transform()->position(), target, path))
    engine::Debug::LogWarning("找不到寻路路径。");
  const std::size_t count = std::min(path.corners.size(), kMaxCorners);
  std::copy_n(path.corners.begin(), count, corners.begin());
  return LayArrows(std::span<const engine::Vector3>(corners.data(), count), distance, arrowHeight, pool);
}

bool TutorialNav::LayArrows(std::span<const engine::Vector3> corners, float distance, float arrowHeight,
                            core::GameObjectPool& pool) {
  return ForEachArrow(corners, distance, arrowHeight,
                      [&pool](const engine::Vector3& p, const engine::Quaternion& q) { pool.Spawn(p, q); });
}

std::uint64_t TutorialNav::AgentSerial() const {
  std::uint64_t s = 0;
  for (const engine::Transform* t = _agent ? _agent->transform() : nullptr; t; t = t->parent())
    s = std::max(s, t->changeSerial());
  return s;
}

void TutorialNav::Update() {
  if (!_agent || _arrowPath.empty()) return;
  const std::uint64_t serial = AgentSerial();
  if (serial == _agentSerial) return;
  _agentSerial = serial;
  SetTarget(_arrowPath, _target.get());
}

void TutorialNav::Hide() { gameObject()->SetActive(false); }

void TutorialNav::OnDisable() {
  core::GameObjectPool* pool = Pool();
  if (!pool) return;
  pool->UnSpawnAll();
  _agent = {};
}

void TutorialNav::OnDestroy() {
  if (_instance.get() == this) _instance = {};
  // The pool's root outlives the scene: without this the arrows would too.
  if (core::GameObjectPool* pool = Pool()) pool->ClearAll(true);
  _pool.reset();
  // The requests the trail took for its pools go with it: nothing else of
  // the trail's would give them back, and each tutorial's trail counted one
  // more on the template's record and its bundle, more than the scripts'
  // release gives back. One whose record went (released whole by the
  // scripts) is no longer counted.
  std::vector<std::string> held;
  held.swap(_heldPaths);
  const auto& records = assets::ResourceManager::PreloadDict();
  for (const std::string& path : held)
    if (records.find(path) != records.end()) assets::ResourceManager::ReleaseResource(path);
}

}  // namespace story
