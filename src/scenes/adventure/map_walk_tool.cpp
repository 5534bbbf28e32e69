#include "scenes/adventure/map_walk_tool.h"

#include <string>

#include "characters/actor_ctrl_base.h"
#include "characters/animation_ctrl.h"
#include "characters/doll_control.h"
#include "core/game_manager.h"
#include "engine/core/debug.h"
#include "engine/objects/transform.h"
#include "script/lua_helper.h"

namespace scenes {

using characters::AnimType;
using engine::Vector3;

// One walk's state, shared by its routine and the tool: the replacement
// kills its tweens and calls its callback through it.
// One walk's state, shared by its routine and the tool: the replacement
// kills its tweens and calls its callback through it.
struct MapWalkTool::Walk : WaypointWalk {
  Done done;
  bool finished = false;
  void Report(bool walked) {
    if (finished) return;
    finished = true;
    if (Done d = std::move(done)) d(walked);
  }
};

MapWalkTool::~MapWalkTool() {
  // The walks would otherwise run on with a dangling tool.
  core::GameManager* gm = GameMgr();
  for (auto& [id, entry] : m_kWalkRoutines) {
    if (gm) gm->StopRoutine(entry.routine);
    entry.walk->KillTweens();
  }
}

core::GameManager* MapWalkTool::GameMgr() { return script::LuaHelper::GetGameManager(); }

void MapWalkTool::AddDoll(std::int32_t id, characters::DollControl* doll) { m_kDolls[id] = doll; }

void MapWalkTool::RemoveDoll(std::int32_t id) { m_kDolls.erase(id); }

characters::DollControl* MapWalkTool::GetDoll(std::int32_t id) const {
  auto it = m_kDolls.find(id);
  if (it == m_kDolls.end() || !it->second) {
    engine::Debug::LogWarning("找不到DollControl ：" + std::to_string(id));
    return nullptr;
  }
  return it->second.get();
}

bool MapWalkTool::IsWalking(std::int32_t id) const {
  auto it = m_kWalkRoutines.find(id);
  return it != m_kWalkRoutines.end() && it->second.routine.running();
}

bool MapWalkTool::MovePlayer(std::int32_t id, const std::vector<float>& waypoints, Done done) {
  core::GameManager* gm = GameMgr();
  std::shared_ptr<Walk> old;
  if (auto it = m_kWalkRoutines.find(id); it != m_kWalkRoutines.end()) {
    // The old walk stops where it is: its tweens would pull the doll on
    // toward its old point, and its caller hears that it did not arrive.
    if (gm) gm->StopRoutine(it->second.routine);
    old = it->second.walk;
    m_kWalkRoutines.erase(it);
    old->KillTweens();
    if (characters::DollControl* doll = GetDoll(id)) doll->IsCustomCtrlModel = true;
  }
  // The old walk's caller hears it once this call's walk is in place (or
  // refused): a walk that its callback starts replaces this one like any
  // later call, rather than being overwritten here and left running.
  auto reportOld = [&old] {
    if (old) old->Report(false);
  };
  if (!GetDoll(id)) {
    reportOld();
    if (done) done(false);
    return false;
  }
  if (!gm) {
    engine::Debug::LogError("[MapWalkTool]no game manager to run the walk of " + std::to_string(id));
    reportOld();
    if (done) done(false);
    return false;
  }
  auto walk = std::make_shared<Walk>();
  walk->done = std::move(done);
  // The entry is in place before the first step runs, which may end the walk.
  m_kWalkRoutines[id] = Entry{{}, walk};
  const engine::RoutineHandle handle = gm->StartRoutine(WalkRoutine(id, waypoints, walk));
  if (auto it = m_kWalkRoutines.find(id); it != m_kWalkRoutines.end() && it->second.walk == walk)
    it->second.routine = handle;
  reportOld();
  return true;
}

void MapWalkTool::Finish(std::int32_t id, const std::shared_ptr<Walk>& walk, bool walked) {
  if (auto it = m_kWalkRoutines.find(id); it != m_kWalkRoutines.end() && it->second.walk == walk)
    m_kWalkRoutines.erase(it);
  walk->Report(walked);
}

engine::Routine MapWalkTool::WalkRoutine(std::int32_t id, std::vector<float> waypoints, std::shared_ptr<Walk> walk) {
  engine::Ref<characters::DollControl> doll(GetDoll(id));
  characters::ActorCtrlBase* actor = doll ? doll->ActorCtrl() : nullptr;
  if (!doll || !actor) {
    if (doll) engine::Debug::LogWarning("[MapWalkTool]the doll of " + std::to_string(id) + " has no model yet");
    Finish(id, walk, false);
    co_return;
  }
  const std::vector<Vector3> path = WaypointWalk::Path(waypoints);
  actor->PlayAnim(AnimType::WALK, AniFadeTime);
  doll->SetCustomCtrlModel(false, true);
  const float fade = AniFadeTime, turnTime = MinTurnaroundTime, speed = WalkSpeed;
  for (const Vector3& point : path) {
    walk->BeginSegment(doll->transform(), point, speed, turnTime);
    // A doll destroyed on the way drops its tweens: the walk ends with it.
    co_await engine::WaitUntil{[&] { return walk->arrived || !doll; }};
    if (!doll) {
      walk->KillTweens();
      engine::Debug::LogWarning("[MapWalkTool]the doll of " + std::to_string(id) + " went during its walk");
      Finish(id, walk, false);
      co_return;
    }
  }
  walk->move.reset();
  walk->turn.reset();
  // The last tween step may have come after the doll placed its model this
  // frame: the model stands where the walk ended, not a frame short of it
  // (the next walk starts from the model).
  doll->SyncModelTransform();
  doll->IsCustomCtrlModel = true;
  if (characters::ActorCtrlBase* idle = doll->ActorCtrl()) idle->PlayAnim(AnimType::NONE, fade);
  Finish(id, walk, true);
}

}  // namespace scenes
