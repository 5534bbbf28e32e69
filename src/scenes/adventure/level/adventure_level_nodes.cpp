// The level's event nodes: dolls under EventRoot by script-chosen id, each
// with its movement controller; their models, showing, stop behaviours
// (idle, none, monster event), wandering, facing, death and removal.
#include <cmath>
#include <string>
#include <vector>

#include "characters/actor_ctrl_base.h"
#include "characters/animation_ctrl.h"
#include "characters/doll_control.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/math/random.h"
#include "engine/objects/transform.h"
#include "lua/bind.h"
#include "scenes/adventure/level/adventure_level_ctrl.h"
#include "scenes/adventure/player_move_controller.h"
#include "script/lua_manager.h"
#include "util/debug_log.h"

namespace scenes {

using characters::ActorCtrlBase;
using characters::AnimType;
using characters::DollControl;
using engine::Vector3;

namespace {
constexpr float kIdleFade = 0.12f;

// The name doubles as the doll's key in the doll table: id 7 gives "Node_7". LoadNode creates the
// doll under it and ForgetNodeDoll removes it by it, so both must go on building it here.
std::string NodeDollName(std::int32_t id) { return "Node_" + std::to_string(id); }

// The first active collider on the object or below it.
engine::Collider* FirstActiveCollider(engine::GameObject* go) {
  // False leaves inactive objects out of the search; the loop then also passes over colliders that
  // are switched off on an active object.
  const std::vector<engine::Collider*> all = go->GetComponentsInChildren<engine::Collider>(false);
  for (engine::Collider* c : all)
    if (c && c->enabled()) return c;
  return nullptr;
}
}  // namespace

// Null has two causes: the id is not in the table, or its entry is still there but the
// controller's object is gone. Callers that must tell them apart, such as RemoveNode and
// NodeMonsterMoveToPlayer, look in the table themselves.
PlayerMoveController* AdventureLevelCtrl::NodeMoveCtrl(std::int32_t id) const {
  auto it = m_NodeMoveCtrls.find(id);
  return it == m_NodeMoveCtrls.end() ? nullptr : it->second.get();
}

// Wraps one of the level's stop handlers for a controller to keep. It holds the level by Ref, so a
// controller that outlives the level calls nothing, and it drops the position and target, which
// the handlers don't take.
AdventureLevelCtrl::MoveFunc AdventureLevelCtrl::NodeStop(void (AdventureLevelCtrl::*fn)(PlayerMoveController*)) {
  engine::Ref<AdventureLevelCtrl> self(this);
  return [self, fn](PlayerMoveController* ctrl, const Vector3&, engine::GameObject*) {
    if (AdventureLevelCtrl* level = self.get()) (level->*fn)(ctrl);
  };
}

void AdventureLevelCtrl::LoadNode(const std::string& modelName, int modelScale, engine::Transform* anchor,
                                  std::int32_t id, bool, bool navAgent, NodeFunc loaded) {
  // Done before the anchor is checked: loading an id in use replaces its node, and a load that
  // fails for want of an anchor still leaves the id empty.
  RemoveNode(id);
  ResolveSceneRefs();
  // Going through a Ref turns an anchor whose object has been destroyed into null, so the test
  // below catches it as well as a missing one.
  anchor = engine::Ref<engine::Transform>(anchor).get();
  if (!anchor) {
    util::DebugLog::LogErrorFormat("LoadNode: no anchor for node {0}", {std::to_string(id)});
    return;
  }
  // A node removed or loaded again while its model loads leaves its doll
  // parked until the model comes, and then released: that model is no
  // node's, and the scripts hear only of the doll that holds the id.
  engine::Ref<AdventureLevelCtrl> self(this);
  DollControl* doll = GetOrCreateDoll(modelName, modelScale, NodeDollName(id),
                                      EventRoot ? EventRoot->transform() : nullptr, anchor->position(),
                                      characters::DollTypeEnum::Npc, navAgent, false, false,
                                      [self, id, loaded = std::move(loaded)](DollControl* d) {
                                        AdventureLevelCtrl* level = self.get();
                                        // The id alone proves nothing, since it may have been
                                        // given to another doll meanwhile. Only if the controller
                                        // now under it drives this very doll is the load still
                                        // wanted.
                                        if (!level || DollOf(level->NodeMoveCtrl(id)) != d) return;
                                        if (loaded) loaded(id, d->ModelObj(), d->gameObject());
                                      });
  if (!doll) return;
  // The scale is a percentage on top of the anchor's own: modelScale 150 on an anchor scaled 2
  // gives 2 * (150 / 100) = 3. Integer division would turn 150 into 1, hence the cast.
  doll->SetPosRotScale(anchor->position(), anchor->localRotation(),
                       anchor->localScale() * (static_cast<float>(modelScale) / 100.0f));
  PlayerMoveController* ctrl = TakeMoveCtrl(doll);
  ctrl->PlayerID = id;
  ctrl->SetPlayerSpeed(NodeMoveSpeed, NodeMoveAcceleration);
  ctrl->SetStopDistance(kNodeStopDistance);
  // Each load starts with the idle behaviour, whatever an earlier node of this id had been
  // switched to.
  ctrl->StopMoveFunc = NodeStop(&AdventureLevelCtrl::OnNodeStopMove);
  m_NodeMoveCtrls[id] = ctrl;
}

// Keeps the node's doll and controller, and with them its stop behaviour, and swaps only the
// model. An id without a node is passed over silently; a node without a doll is logged, and in
// neither case is the callback called.
void AdventureLevelCtrl::NodeChangeModel(const std::string& modelName, int modelScale, std::int32_t id,
                                         NodeFunc changed) {
  auto it = m_NodeMoveCtrls.find(id);
  if (it == m_NodeMoveCtrls.end()) return;
  DollControl* doll = DollOf(it->second.get());
  if (!doll) {
    util::DebugLog::LogErrorFormat("NodeChangeModel Error:controll.PlayerDoll is null,NodePos:{0}",
                                   {std::to_string(id)});
    return;
  }
  // A node removed or loaded again while its new model loads parks its doll
  // until that model comes: the model is no node's then, as for LoadNode.
  engine::Ref<AdventureLevelCtrl> self(this);
  doll->TryReCreateDoll(modelName, modelScale, [self, id, changed = std::move(changed)](DollControl* d) {
    AdventureLevelCtrl* level = self.get();
    if (!level || DollOf(level->NodeMoveCtrl(id)) != d) return;
    if (changed) changed(id, d->ModelObj(), d->gameObject());
  });
}

void AdventureLevelCtrl::SetNodeShowState(std::int32_t id, bool show) {
  if (PlayerMoveController* ctrl = NodeMoveCtrl(id)) ctrl->SetShowState(show);
}

void AdventureLevelCtrl::SetAllNodeObjShowState(bool show, std::int32_t exceptId) {
  std::vector<std::int32_t> ids;
  ids.reserve(m_NodeMoveCtrls.size());
  // The ids are taken first and each is looked up again below, so the loop holds no iterator into
  // the table while controllers run their own code; an entry that has gone by then is skipped.
  for (const auto& [id, ctrl] : m_NodeMoveCtrls) ids.push_back(id);
  for (std::int32_t id : ids) {
    if (id == exceptId) continue;
    if (PlayerMoveController* ctrl = NodeMoveCtrl(id)) ctrl->SetShowState(show);
  }
}

// Doesn't halt a walk: it only takes the stop handler away, so that the node does nothing of the
// level's when it next comes to rest.
void AdventureLevelCtrl::LetNodeStopMove(std::int32_t id) {
  if (PlayerMoveController* ctrl = NodeMoveCtrl(id)) ctrl->StopMoveFunc = {};
}

// Puts the idle handler back, whether it was cleared by LetNodeStopMove or replaced by
// LetNodeStartMonsterEvent.
void AdventureLevelCtrl::LetNodeCanMove(std::int32_t id) {
  if (PlayerMoveController* ctrl = NodeMoveCtrl(id)) ctrl->StopMoveFunc = NodeStop(&AdventureLevelCtrl::OnNodeStopMove);
}

// Replaces the idle handler, so the node reports itself when it stops; CallNodeStartMonsterEvent
// makes the same report at once.
void AdventureLevelCtrl::LetNodeStartMonsterEvent(std::int32_t id) {
  if (PlayerMoveController* ctrl = NodeMoveCtrl(id))
    ctrl->StopMoveFunc = NodeStop(&AdventureLevelCtrl::OnMonsterNodeStopMove);
}

void AdventureLevelCtrl::OnNodeStopMove(PlayerMoveController* stopped) {
  for (const auto& [id, ctrl] : m_NodeMoveCtrls) {
    // The handler is given a controller, not an id, so the node is found by pointer; a controller
    // that has left the table plays nothing.
    if (ctrl.get() != stopped) continue;
    ActorCtrlBase* actor = ActorOf(stopped);
    if (!actor) continue;
    if (engine::Random::Range(0, 20) <= 9) actor->PlayAnim(AnimType::IDLE2, kIdleFade);
    actor->PlayAnim(AnimType::IDLE, kIdleFade);
    return;
  }
}

// Goes out through the enter-range callback, with the object of the model's first active collider
// as the argument. A node whose model hasn't loaded, or has no such collider, reports nothing.
void AdventureLevelCtrl::ReportMonster(PlayerMoveController* ctrl) {
  DollControl* doll = DollOf(ctrl);
  engine::GameObject* model = doll ? doll->ModelObj() : nullptr;
  if (!model) return;
  engine::Collider* collider = FirstActiveCollider(model);
  if (m_EnterRangeFunc && collider && collider->gameObject()) m_EnterRangeFunc(collider->gameObject());
}

void AdventureLevelCtrl::OnMonsterNodeStopMove(PlayerMoveController* stopped) {
  // Copied: the report may load or remove nodes.
  std::vector<MoveRef> hit;
  for (const auto& [id, ctrl] : m_NodeMoveCtrls)
    if (ctrl.get() == stopped) hit.push_back(ctrl);
  for (const MoveRef& ctrl : hit) ReportMonster(ctrl.get());
}

void AdventureLevelCtrl::CallNodeStartMonsterEvent(std::int32_t id) {
  if (PlayerMoveController* ctrl = NodeMoveCtrl(id)) ReportMonster(ctrl);
}

// The return value is what GotoTargetObj answers, while arrived is a separate result, cleared
// first so that the early exits leave it false. An unknown id is logged; a node or player whose
// object is gone just gives false.
bool AdventureLevelCtrl::NodeMonsterMoveToPlayer(std::int32_t id, bool& arrived) {
  arrived = false;
  if (m_NodeMoveCtrls.find(id) == m_NodeMoveCtrls.end()) {
    util::DebugLog::LogErrorFormat("NodeMonsterMoveToPlayer can't find {0}", {std::to_string(id)});
    return false;
  }
  PlayerMoveController* ctrl = NodeMoveCtrl(id);
  engine::GameObject* player = PlayerMoveObj.get();
  if (!ctrl || !player) return false;
  return ctrl->GotoTargetObj(player, false, arrived);
}

void AdventureLevelCtrl::NodeDie(std::int32_t id, bool goldBox, IdFunc died) {
  auto it = m_NodeMoveCtrls.find(id);
  if (it == m_NodeMoveCtrls.end()) return;
  MoveRef ctrl = it->second;
  if (DollControl* doll = DollOf(ctrl.get())) {
    // Takes the doll out of the level's keeping before the death starts. The doll is used again on
    // the next line, so this call, with these flags, has to leave it alive.
    RemoveDoll(doll->gameObject()->name(), false, false);
    doll->Die(goldBox);
  } else {
    ForgetNodeDoll(id);
  }
  m_NodeMoveCtrls.erase(id);
  // Comes last, when the id is free again, so the script may load a new node under it from here.
  // An id that had no node never gets this call.
  if (died) died(id);
}

// A node whose object is gone (a script destroyed it) leaves its doll's key
// in the table, which would hand every later load of the id the gone doll.
void AdventureLevelCtrl::ForgetNodeDoll(std::int32_t id) { RemoveDoll(NodeDollName(id), true, false); }

// An unknown id is no error, which LoadNode relies on when it calls this for every load.
void AdventureLevelCtrl::RemoveNode(std::int32_t id) {
  auto it = m_NodeMoveCtrls.find(id);
  if (it == m_NodeMoveCtrls.end()) return;
  MoveRef ctrl = it->second;
  // The entry goes before the doll and controller are released, so a lookup of the id during the
  // release finds no node; the local reference still reaches the controller.
  m_NodeMoveCtrls.erase(it);
  if (!ctrl) {
    ForgetNodeDoll(id);
    return;
  }
  RemoveDoll(ctrl->gameObject()->name(), false, true);
  ctrl->Release(false);
}

engine::GameObject* AdventureLevelCtrl::GetNodeObj(std::int32_t id) const {
  PlayerMoveController* ctrl = NodeMoveCtrl(id);
  return ctrl ? ctrl->gameObject() : nullptr;
}

engine::GameObject* AdventureLevelCtrl::GetNodeModelObj(std::int32_t id) const {
  DollControl* doll = DollOf(NodeMoveCtrl(id));
  return doll ? doll->ModelObj() : nullptr;
}

ActorCtrlBase* AdventureLevelCtrl::GetNodeActorCtrl(std::int32_t id) const { return ActorOf(NodeMoveCtrl(id)); }

void AdventureLevelCtrl::SetNodeModelCustomPosRot(std::int32_t id, const Vector3& pos, const engine::Quaternion& rot,
                                                  bool keepAgentOff) {
  DollControl* doll = DollOf(NodeMoveCtrl(id));
  // A pose sent before the model has come is dropped, not kept for later, so scripts should send
  // it from the loaded callback or after it.
  if (doll && doll->ModelObj() && IsPose(pos, rot, "SetNodeModelCustomPosRot")) doll->SetPosRot(pos, rot, keepAgentOff);
}

bool AdventureLevelCtrl::RandomPoint(const Vector3& center, float range, Vector3& point) const {
  for (int i = 0; i < kPointTries; ++i) {
    const engine::Vector2 c = engine::Random::insideUnitCircle();
    // Range is the width of the circle, not its radius. With range 10, centre (100, 2, 50) and a
    // draw of (0.6, -0.8) the offset is (3, 0, -4) and the candidate (103, 2, 46): at most 5 away,
    // at the centre's height.
    const Vector3 candidate = Vector3(c.x, 0.0f, c.y) * range / 2.0f + center;
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(candidate, hit, kPointSnap, engine::NavMesh::AllAreas)) {
      point = hit.position;
      return true;
    }
  }
  // A miss is told as one: the caller must not take the centre for a
  // point of the mesh.
  point = center;
  return false;
}

// Starts at most one walk. Each try draws a new point through RandomPoint, which has its own
// tries, so a centre far from the mesh costs up to kPointTries squared samples; when all fail the
// node stays put and no event is sent.
void AdventureLevelCtrl::LetNpcRandomWalk(std::int32_t id, const Vector3& center, float range) {
  PlayerMoveController* ctrl = NodeMoveCtrl(id);
  if (!ctrl) return;
  for (int i = 0; i < kPointTries; ++i) {
    Vector3 point(0.0f);
    if (!RandomPoint(center, range, point)) continue;
    // The draw stays within half the range, but snapping to the mesh can carry the point farther,
    // so it is measured again. Points too close to the node are refused as no real walk.
    if (glm::distance(point, center) >= range ||
        glm::distance(point, ctrl->transform()->position()) <= kRandomWalkMinMove)
      continue;
    bool arrived = false;
    if (!ctrl->GotoTarget(point, false, arrived)) continue;
    DollControl* doll = DollOf(ctrl);
    // The script is told the agent's own destination, not the point drawn. A doll without an agent
    // still walks, but sends no event.
    if (engine::NavMeshAgent* agent = doll ? doll->NavAgent() : nullptr)
      script::LuaManager::CallModule("EventManager", "OnGlobalEvent", "AdventureNpcRandomWalkTargetPos", id,
                                     lua::Owned<Vector3>{new Vector3(agent->destination())});
    return;
  }
}

// Turns only the node's doll, LetPlayerFaceToNpc only the player's; if either doll is missing,
// neither turns.
void AdventureLevelCtrl::LetNpcFaceToPlayer(std::int32_t id) {
  DollControl* node = DollOf(NodeMoveCtrl(id));
  DollControl* own = DollOf(m_OwnPlayerMoveCtrl.get());
  if (node && own) node->transform()->LookAt(own->transform());
}

void AdventureLevelCtrl::LetPlayerFaceToNpc(std::int32_t id) {
  DollControl* node = DollOf(NodeMoveCtrl(id));
  DollControl* own = DollOf(m_OwnPlayerMoveCtrl.get());
  if (node && own) own->transform()->LookAt(node->transform());
}

}  // namespace scenes
