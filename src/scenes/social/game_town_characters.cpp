// The town's characters: the own player, other players, pets and NPCs, each
// a doll of the base with a movement controller on its object; their
// creation, removal, walks, names and head words, and the reports of loaded
// models and of the own player's destination.
#include <cmath>
#include <string>

#include "camera/head_look_camera.h"
#include "characters/actor_ctrl_base.h"
#include "characters/animation_ctrl.h"
#include "characters/doll_control.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/math/random.h"
#include "engine/objects/transform.h"
#include "lua/bind.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/game_town_scene_control.h"
#include "scenes/social/scene_random_point.h"
#include "util/debug_log.h"

namespace scenes {

namespace {

using characters::DollControl;
using characters::DollTypeEnum;

// Serves both the change into a requested NPC animation and the way back to idle.
constexpr float kNpcAniFade = 0.12f;

// The name is built from the id alone, so load callbacks and removals can build it again when the
// controller is gone. Id 7 gives "OtherPlayer_7".
std::string OtherPlayerDollName(int id) { return "OtherPlayer_" + std::to_string(id); }
std::string PetDollName(int ownerId) { return "Pet_" + std::to_string(ownerId); }

// An NPC's doll name: the name of the scene object value id + 20, or that
// number for a value the enumeration does not name.
std::string NpcDollName(int npcId) {
  // For npcId 3 the value is 23. If the enumeration has no name for 23, the doll is called "23".
  const int value = npcId + 20;
  std::string_view name = GameTownSceneControl::SceneObjName(value);
  return name.empty() ? std::to_string(value) : std::string(name);
}

void LogErrorId(const char* format, int id) { util::DebugLog::LogErrorFormat(format, {std::to_string(id)}); }

}  // namespace

// ---- lookups ----

PlayerMoveController* GameTownSceneControl::Live(const std::map<int, MoveRef>& table, int id) {
  // Null has two meanings here: the id has no entry, or its entry outlived the controller. Callers
  // that must tell these apart also ask the table with count().
  auto it = table.find(id);
  return it == table.end() ? nullptr : it->second.get();
}

// Null goes in and null comes out, so the result of Live can be passed straight in. The const_cast
// is needed because PlayerDoll stores what it finds, although the lookups that call this are
// const.
DollControl* GameTownSceneControl::DollOf(const PlayerMoveController* ctrl) {
  if (!ctrl) return nullptr;
  // PlayerDoll finds the doll on first use; a doll gone with its object reads none.
  return engine::Ref<DollControl>(const_cast<PlayerMoveController*>(ctrl)->PlayerDoll()).get();
}

// Null as long as the doll has no model, even if the doll itself already stands.
engine::GameObject* GameTownSceneControl::ModelOf(const PlayerMoveController* ctrl) {
  DollControl* doll = DollOf(ctrl);
  return doll ? doll->ModelObj() : nullptr;
}

PlayerMoveController* GameTownSceneControl::OwnMoveCtrl() const { return m_OwnMoveCtrl.get(); }
PlayerMoveController* GameTownSceneControl::FindPlayer(int playerId) const { return Live(m_PlayerDic, playerId); }
PlayerMoveController* GameTownSceneControl::FindPet(int ownerId) const { return Live(m_PetDic, ownerId); }
PlayerMoveController* GameTownSceneControl::FindNpc(int npcId) const { return Live(m_NpcDic, npcId); }

// A doll that comes back may already carry a controller, and that one is kept. With initAlways
// false, as all four creations pass it, Init runs just for a newly added controller. A reused one
// keeps its earlier state, so each creation sets speed, id and the like again.
PlayerMoveController* GameTownSceneControl::TakeMoveCtrl(DollControl* doll, bool initAlways) {
  engine::GameObject* go = doll->gameObject();
  auto* ctrl = go->GetComponent<PlayerMoveController>();
  const bool added = !ctrl;
  if (added) ctrl = go->AddComponent<PlayerMoveController>();
  if (initAlways || added) ctrl->Init();
  return ctrl;
}

// ---- model-loaded reports ----

void GameTownSceneControl::ReportModelLoaded(int id, LoadModelType type) {
  // The callback is optional. Players, pets and NPCs share it, and a pet is reported under its
  // owner's id, so the type is needed to tell what the id refers to.
  if (m_LoadModelOkCallback) m_LoadModelOkCallback(id, static_cast<int>(type));
}

// Tells a load callback whether its doll is still the one registered under that name. A model that
// finishes loading after its doll was replaced fails the comparison, and the callback then does
// nothing.
bool GameTownSceneControl::HoldsDoll(const std::string& dollName, const DollControl* doll) const {
  return doll && FindDollByKey(DollKey(dollName)) == doll;
}

void GameTownSceneControl::HideIfHideableOff(DollControl* doll) {
  // A model that arrives while hideable characters are switched off would otherwise appear among
  // the hidden ones. The own player does not pass through here.
  if (m_HideableShown || !doll) return;
  if (engine::GameObject* model = doll->ModelObj()) model->SetActive(false);
}

void GameTownSceneControl::OnOwnModelLoaded(DollControl* doll) {
  // The report comes before the model check, so the listener hears of the load even when no model
  // came out of it.
  ReportModelLoaded(m_OwnPlayerId, LoadModelType::OwnPlayer);
  if (!doll || !doll->ModelObj()) return;
  SetOwnWalkSpeed();
}

// Called from the load callback and from CreateOwnPlayer, because either the model or the
// controller can be ready first. Whichever call comes too early finds a link missing and does
// nothing.
void GameTownSceneControl::SetOwnWalkSpeed() {
  DollControl* own = DollOf(m_OwnMoveCtrl.get());
  characters::ActorCtrlBase* actor = own ? own->ActorCtrl() : nullptr;
  if (actor && actor->AnimCtrl()) actor->AnimCtrl()->SetAnimSpeed(characters::AnimType::WALK, PlayerMoveAniSpeed);
}

void GameTownSceneControl::OnOtherModelLoaded(DollControl* doll, int id, LoadModelType type) {
  ReportModelLoaded(id, type);
  HideIfHideableOff(doll);
}

// ---- creation ----

void GameTownSceneControl::CreateOwnPlayer(const std::string& modelName, int modelScale, int playerId,
                                           const std::string& playerName, const engine::Vector3& position,
                                           bool isReCreate, bool castShadow, int hpOffsetY) {
  // A re-creation passes false for removePet, so the pet outlives the change of body and can be
  // bound to the new one afterwards.
  if (m_PlayerDic.count(playerId)) RemoveOnePlayer(playerId, !isReCreate);
  // A creation that stopped early (no camera) left its report timer: it
  // goes, so that one own player has one report.
  StopPlayerTimers(playerId);
  m_OwnShadow = castShadow;
  // Set before the doll is requested: the load callback can run inside GetOrCreateDoll, and
  // OnOwnModelLoaded reports under this id.
  m_OwnPlayerId = playerId;
  // The callbacks below hold this reference and test it before use, since a load or a timer can
  // end after the scene control is gone.
  engine::Ref<GameTownSceneControl> self(this);
  DollControl* doll = GetOrCreateDoll(modelName, modelScale, kOwnPlayerDollName, m_OwnHeroRoot.get(this), position,
                                      DollTypeEnum::Player, true, false, false, [self](DollControl* d) {
                                        if (self && self->HoldsDoll(kOwnPlayerDollName, d))
                                          self->OnOwnModelLoaded(d);
                                      });
  if (!engine::Ref<DollControl>(doll)) return;
  // The scale is a percentage: 120 gives 1.2 on all three axes.
  const float s = static_cast<float>(modelScale) / 100.0f;
  doll->transform()->SetLocalScale(engine::Vector3(s));
  doll->HPOffsetY = hpOffsetY;
  doll->SetBornPos(position, 180.0f);

  PlayerMoveController* ctrl = TakeMoveCtrl(doll, false);
  // The doll came back from the own player under another id (the scripts
  // gave it a new one): that id names no one now, so what is still sent for
  // it (a removal, a name, a walk) does not reach this player, and its
  // destination report goes.
  for (auto it = m_PlayerDic.begin(); it != m_PlayerDic.end();) {
    if (it->first != playerId && it->second.get() == ctrl) {
      // The timers go before the entry, because the id is read through the iterator that erase
      // makes invalid.
      StopPlayerTimers(it->first);
      it = m_PlayerDic.erase(it);
    } else {
      ++it;
    }
  }
  // Must be set before SetOwnWalkSpeed below, which reaches the doll through this member.
  m_OwnMoveCtrl = MoveRef(ctrl);
  ctrl->PlayerID = playerId;
  ctrl->SetIsOwePlayer(true);
  // A model that came at once (its pool was warm) arrived before the move
  // controller stood: its walk speed is set now.
  if (doll->ModelObj()) SetOwnWalkSpeed();
  // Filed under the player's id so that StopPlayerTimers ends it with the player. The report reads
  // m_OwnMoveCtrl when it runs and not a controller captured here.
  m_PlayerTimers[playerId].push_back(SetCDTimeCallback(m_fSyncPosTime, [self] {
    if (self) self->ReportOwnDestination();
  }));
  ctrl->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
  ctrl->SetPlayerMoveInfo(MoveIsUseTimeDelta, MoveDisPerFrame);

  m_HeadLookCamera = engine::Ref<camera::HeadLookCamera>(gameObject()->GetComponent<camera::HeadLookCamera>());
  // Creation ends here without the camera. m_OwnMoveCtrl already points to the player, but
  // m_PlayerDic has no entry yet, so calls by id do not find it.
  if (!m_HeadLookCamera) {
    util::DebugLog::LogErrorFormat("!!!Can't find HeadLookCamera!!!", {});
    return;
  }
  ApplyOwnCameraTarget();
  ctrl->SetPlayerName(playerName, true, CheckCameraCanViewLength, CheckCameraCanViewBound);
  ctrl->SetStopDistance(OffsetOfDesAndMaster);
  // The four handlers are assigned, not added, so a reused controller carries one set of them
  // after a re-creation. They reach the scene through the tested reference.
  ctrl->StartMoveFunc = [self](PlayerMoveController*, const engine::Vector3&, engine::GameObject*) {
    if (self) self->OnOwnPlayerStartMove();
  };
  ctrl->StopMoveFunc = [self](PlayerMoveController*, const engine::Vector3&, engine::GameObject* target) {
    if (self) self->OnOwnPlayerStopMove(target);
  };
  ctrl->EnterAreaFunc = [self](engine::Collider* c) {
    if (self) self->OnOwnPlayerEnterArea(c);
  };
  ctrl->ExitAreaFunc = [self](engine::Collider* c) {
    if (self) self->OnOwnPlayerExitArea(c);
  };
  // From here on the player can be found by id for walks, words, names and removal.
  m_PlayerDic[playerId] = MoveRef(ctrl);
  ctrl->SetIsCanJoyStickUntilAutoGoto(IsCanJoyStickUntilAutoGoto);
  // The sounds start with the first body; a change of body does not start them again.
  if (!isReCreate) PlaySceneSounds();
  ctrl->SetIsJoyStickMode(false);
}

void GameTownSceneControl::ReCreateOwnPlayer(const std::string& modelName, int modelScale, int playerId,
                                             const std::string& playerName, bool hideOwnPlayer, bool castShadow,
                                             int hpOffsetY) {
  engine::Vector3 pos;
  // Read under the current own id, before CreateOwnPlayer overwrites it with playerId, which may
  // differ. If no body is found there is no place to put the new one, and nothing is re-created.
  if (!GetOnePlayerPos(m_OwnPlayerId, pos)) return;
  CreateOwnPlayer(modelName, modelScale, playerId, playerName, pos, true, castShadow, hpOffsetY);
  // The kept pet was tied to the old body. This binds it to the transform of the new one, and does
  // nothing if playerId has no pet.
  SetPetFollow(playerId, false);
  if (PlayerMoveController* own = m_OwnMoveCtrl.get()) own->SetShowState(!hideOwnPlayer);
}

void GameTownSceneControl::CreateOtherPlayer(const std::string& modelName, int modelScale, int playerId,
                                             const std::string& playerName, const engine::Vector3& position,
                                             bool isReCreate, bool isRandomMove, int hpOffsetY) {
  if (m_PlayerDic.count(playerId)) {
    RemoveOnePlayer(playerId, !isReCreate);
    // Creation goes on only with a free id, so two bodies never share one entry.
    if (m_PlayerDic.count(playerId)) return;
  }
  engine::Ref<GameTownSceneControl> self(this);
  DollControl* doll = GetOrCreateDoll(modelName, modelScale, OtherPlayerDollName(playerId), m_OtherHeroRoot.get(this),
                                      position, DollTypeEnum::OtherPlayer, true, false, true,
                                      [self, playerId](DollControl* d) {
                                        if (self && self->HoldsDoll(OtherPlayerDollName(playerId), d))
                                          self->OnOtherModelLoaded(d, playerId, LoadModelType::OtherPlayer);
                                      });
  if (!engine::Ref<DollControl>(doll)) return;
  const float s = static_cast<float>(modelScale) / 100.0f;
  doll->transform()->SetLocalScale(engine::Vector3(s));
  // Other players start facing a random whole degree, while the own player starts at a fixed 180.
  doll->SetBornPos(position, static_cast<float>(engine::Random::Range(0, 360)));
  doll->HPOffsetY = hpOffsetY;

  PlayerMoveController* ctrl = TakeMoveCtrl(doll, false);
  if (!DollOf(ctrl)) LogErrorId("PlayerDoll[{0}] is null", playerId);
  ctrl->PlayerID = playerId;
  ctrl->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
  if (isRandomMove) {
    MoveRef walker(ctrl);
    // The delay is drawn at creation, between 5 and 10, so players created together do not all set
    // off at once. The callback holds the controller and not the id, so it cannot move a later
    // player who gets the same id.
    m_PlayerTimers[playerId].push_back(SetCDTimeCallback(engine::Random::Range(5.0f, 10.0f), [self, walker] {
      if (self) self->WanderStep(walker);
    }));
  }
  ctrl->SetPlayerName(playerName, true, CheckCameraCanViewLength, CheckCameraCanViewBound);
  m_PlayerDic[playerId] = MoveRef(ctrl);
  // A re-creation keeps the player's pet: it followed the body that went,
  // and follows this one now, as another player's pet follows its owner.
  if (PlayerMoveController* pet = Live(m_PetDic, playerId); pet && playerId != m_OwnPlayerId)
    pet->SetPetTarget(ctrl->transform());
}

void GameTownSceneControl::CreatePet(const std::string& modelName, int modelScale, int ownerId,
                                     const engine::Vector3& position, bool castShadow) {
  // Finds just a pet that has its entry in m_PetDic. The entry is made at the very end of this
  // method, so a pet whose creation stopped for lack of an owner is not removed here.
  RemoveOnePet(ownerId);
  engine::Transform* parent = ownerId == m_OwnPlayerId ? m_OwnHeroRoot.get(this) : m_OtherHeroRoot.get(this);
  engine::Ref<GameTownSceneControl> self(this);
  DollControl* doll = GetOrCreateDoll(modelName, modelScale, PetDollName(ownerId), parent, position,
                                      DollTypeEnum::Pet, true, false, false,
                                      [self, ownerId, castShadow](DollControl* d) {
                                        if (!self || !self->HoldsDoll(PetDollName(ownerId), d)) return;
                                        // The flag is written when the model arrives and is still
                                        // the current one, so a pet replaced during loading does
                                        // not change it. The own id is compared at that moment,
                                        // not at the time of the request.
                                        if (ownerId == self->m_OwnPlayerId) self->m_OwnPetShadow = castShadow;
                                        self->OnOtherModelLoaded(d, ownerId, LoadModelType::Pet);
                                      });
  if (!engine::Ref<DollControl>(doll)) return;
  // 1.4 times the doll's own scale. A pet kept from an earlier call (its
  // owner was not in the town then) comes back as it is and must not grow
  // at every call.
  doll->transform()->SetLocalScale(engine::Vector3(static_cast<float>(doll->ModelScale) / 100.0f) * 1.4f);

  PlayerMoveController* owner = Live(m_PlayerDic, ownerId);
  // Without an owner the doll stays where it was asked to start, with no entry in m_PetDic. A
  // later call gets the same doll back by its name and completes it.
  if (!owner) return;
  // Behind the owner as it stands now: the owner's place, not the place the
  // pet was asked to start from, so that a pet made anew joins its own owner.
  engine::Transform* ownerT = owner->transform();
  engine::Vector3 place;
  // The result needs no check: RandomPetPoint fills place in every case.
  RandomPetPoint(ownerT->position(), ownerT->forward(), place);
  doll->transform()->SetRotation(engine::LookRotation(ownerT->forward(), engine::vec::up));
  // The move goes through the navigation agent if there is one, so that agent and transform agree
  // on the place. The transform is set directly when there is no agent or Warp refuses the point.
  engine::NavMeshAgent* agent = doll->NavAgent();
  if (!agent || !agent->Warp(place)) doll->transform()->SetPosition(place);

  PlayerMoveController* ctrl = TakeMoveCtrl(doll, false);
  if (!DollOf(ctrl)) LogErrorId("petMoveCtrl.PlayerDoll[{0}] is null", ownerId);
  // A pet has no id of its own; it is found through its owner's id in m_PetDic.
  ctrl->PlayerID = 0;
  ctrl->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
  ctrl->SetStopDistance(OffsetOfPetAndMaster);
  // Another player's pet gets its owner as target at once. The own pet is handed to the owner's
  // controller instead and gets no target here; a later SetPetFollow can set one.
  if (ownerId != m_OwnPlayerId) {
    ctrl->SetPetTarget(ownerT);
  } else {
    // The own player's trigger body ignores its pet's model.
    ctrl->SetIsOwePet(true);
    owner->SetPetMoveCtrl(ctrl);
  }
  m_PetDic[ownerId] = MoveRef(ctrl);
}

void GameTownSceneControl::ReCreatePet(const std::string& modelName, int modelScale, int ownerId, bool castShadow) {
  // The pet of this owner comes back where it stood.
  engine::Vector3 pos;
  // Read before CreatePet, which removes the old pet. The position is just the doll's starting
  // place: if the owner is in the town, CreatePet then moves the pet behind the owner.
  if (!GetPetPos(ownerId, pos)) return;
  CreatePet(modelName, modelScale, ownerId, pos, castShadow);
  SetPetFollow(ownerId, false);
}

void GameTownSceneControl::CreateNPC(const std::string& modelName, int modelScale, int npcId,
                                     const std::string& playerName, int hpOffsetY) {
  RemoveOneNpc(npcId);
  engine::Transform* root = m_SceneObjsRoot.get(this);
  // NPC places are prepared in the scene: npcId 3 needs the child "Npc_root/Npc_3". Without it no
  // NPC is made, and the earlier one with this id is already removed by then.
  engine::Transform* anchor = root ? root->Find("Npc_root/Npc_" + std::to_string(npcId)) : nullptr;
  if (!anchor) return;
  engine::Ref<GameTownSceneControl> self(this);
  DollControl* doll = GetOrCreateDoll(modelName, modelScale, NpcDollName(npcId), anchor, anchor->position(),
                                      DollTypeEnum::Npc, false, false, true, [self, npcId](DollControl* d) {
                                        if (self && self->HoldsDoll(NpcDollName(npcId), d))
                                          self->OnOtherModelLoaded(d, npcId, LoadModelType::Npc);
                                      });
  if (!engine::Ref<DollControl>(doll)) return;
  engine::Transform* t = doll->transform();
  t->SetLocalPosition(engine::Vector3(0.0f));
  t->SetPosition(anchor->position());
  t->SetLocalRotation(anchor->localRotation());
  // The size comes from the anchor. modelScale is just passed on to GetOrCreateDoll and does not
  // set this scale, unlike for players and pets.
  t->SetLocalScale(anchor->localScale());
  doll->HPOffsetY = hpOffsetY;
  PlayerMoveController* ctrl = TakeMoveCtrl(doll, false);
  ctrl->PlayerID = npcId;
  if (!playerName.empty()) ctrl->SetPlayerName(playerName, true, CheckCameraCanViewLength, CheckCameraCanViewBound);
  m_NpcDic[npcId] = MoveRef(ctrl);
}

// ---- removal ----

void GameTownSceneControl::StopPlayerTimers(int playerId) {
  auto it = m_PlayerTimers.find(playerId);
  // Having no timers is normal, for instance for another player created without random walking.
  if (it == m_PlayerTimers.end()) return;
  for (const auto& timer : it->second)
    if (timer) timer->Stop();
  m_PlayerTimers.erase(it);
}

void GameTownSceneControl::RemoveCharacter(std::map<int, MoveRef>& table, int id, bool releaseWithDelay) {
  auto it = table.find(id);
  if (it == table.end()) return;
  // The reference is copied before erase, which destroys the one in the table. With the entry gone
  // first, a lookup by id during the release already finds nothing.
  MoveRef ctrl = it->second;
  table.erase(it);
  // A controller gone with its doll's object has nothing left to release;
  // its doll's entry in the base goes by its key.
  std::string key;
  if (ctrl) {
    // The object's name is the doll's key in the base. It is read before Release, after which the
    // object is no longer relied on.
    key = ctrl->gameObject()->name();
    ctrl->Release(releaseWithDelay);
  } else if (&table == &m_PetDic) {
    // Pets and players use the same id numbers, so the table's address decides which kind of name
    // to rebuild.
    key = SceneDollBase::DollKey(PetDollName(id));
  } else {
    // The own player's doll has one fixed name whatever its id, so the id is compared with
    // m_OwnPlayerId first.
    key = SceneDollBase::DollKey(id == m_OwnPlayerId ? kOwnPlayerDollName : OtherPlayerDollName(id));
  }
  RemoveDoll(key, false, true);
}

void GameTownSceneControl::RemoveOnePlayer(int playerId, bool removePet) {
  // An id without an entry ends the call at once, so its pet stays too, even with removePet true.
  if (!m_PlayerDic.count(playerId)) return;
  // Decided before RemoveCharacter erases the entry it compares. A reference whose controller is
  // gone tests false, which is why the own id is checked as well further down.
  const bool own = m_OwnMoveCtrl && m_PlayerDic[playerId] == m_OwnMoveCtrl;
  StopPlayerTimers(playerId);
  RemoveCharacter(m_PlayerDic, playerId, true);
  // No controller of a removed own player stays behind.
  if (own) m_OwnMoveCtrl.reset();
  // Its body went (whether or not its controller was still there): the
  // areas it stood in are left unless the next own body is found in them.
  if (own || playerId == m_OwnPlayerId) OwnBodyGone();
  if (removePet) RemoveOnePet(playerId);
}

void GameTownSceneControl::RemoveOnePet(int ownerId) { RemoveCharacter(m_PetDic, ownerId, true); }

void GameTownSceneControl::RemoveAllPlayer() {
  std::vector<int> ids;
  // The ids are copied first, because RemoveCharacter erases from the map and would break a loop
  // over it.
  for (const auto& [id, ctrl] : m_PlayerDic) ids.push_back(id);
  for (int id : ids) {
    StopPlayerTimers(id);
    // Released without delay, unlike the removal of a single player or pet.
    RemoveCharacter(m_PlayerDic, id, false);
    RemoveCharacter(m_PetDic, id, false);
  }
  m_PlayerDic.clear();
  m_PetDic.clear();
  m_OwnMoveCtrl.reset();
  OwnBodyGone();
}

void GameTownSceneControl::RemoveOneNpc(int npcId) {
  // Its model goes back to the pool: a way back to idle must not reach
  // whoever takes it next.
  StopNpcAniTimer(npcId);
  auto it = m_NpcDic.find(npcId);
  if (it == m_NpcDic.end()) return;
  MoveRef ctrl = it->second;
  m_NpcDic.erase(it);
  // With the controller gone, the key is rebuilt from the NPC's id, by the same rule that named
  // the doll at creation.
  RemoveDoll(ctrl ? ctrl->gameObject()->name() : SceneDollBase::DollKey(NpcDollName(npcId)), false, true);
}

void GameTownSceneControl::RemoveAllNpc() {
  std::vector<int> ids;
  // Copied for the same reason as in RemoveAllPlayer: RemoveOneNpc erases from this map.
  for (const auto& [id, ctrl] : m_NpcDic) ids.push_back(id);
  for (int id : ids) RemoveOneNpc(id);
  m_NpcDic.clear();
}

// ---- random points ----

bool GameTownSceneControl::RandomPoint(const engine::Vector3& center, float range, engine::Vector3& result) {
  return RandomNavPoint(center, range, result);
}

bool GameTownSceneControl::RandomPetPoint(const engine::Vector3& center, const engine::Vector3& forward,
                                          engine::Vector3& result) const {
  engine::Vector3 back = -forward;
  // Normalizing a zero vector would divide by zero. With no forward direction the offset becomes
  // zero, and the candidate is the center itself.
  back = glm::dot(back, back) > 0.0f ? glm::normalize(back) : engine::Vector3(0.0f);
  engine::Vector3 place = center;
  for (int i = 0; i < kRandomPointTries; ++i) {
    // Turning the backward direction by up to 90 degrees either way covers the half circle behind
    // the owner. For an owner facing +z, 0 lies straight behind at OffsetOfPetAndMaster, and -90
    // lies directly beside it at the same distance.
    const float angle = static_cast<float>(engine::Random::Range(-90, 90));
    place = center + engine::AngleAxis(angle, engine::vec::up) * back * OffsetOfPetAndMaster;
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(place, hit, kRandomPointSnap, engine::NavMesh::AllAreas)) {
      result = hit.position;
      return true;
    }
  }
  // No candidate was near the navigation mesh, so the last one is used as it is, without snapping.
  // The method still returns true, so the caller has a place to put the pet.
  result = place;
  return true;
}

void GameTownSceneControl::WanderStep(const MoveRef& ctrl) {
  // The walking player may have been removed between the timer's start and this step.
  if (!ctrl) return;
  engine::Transform* target = SceneObj(engine::Random::Range(4, 14));
  if (!target) return;
  engine::Vector3 point;
  RandomPoint(target->position(), point);
  bool arrived = false;
  ctrl->GotoTarget(point, true, arrived);
}

// ---- words and names ----

void GameTownSceneControl::SetOnePlayerHeadWord(int playerId, const std::string& word, float duration,
                                                bool rotateWithCamera) {
  if (PlayerMoveController* ctrl = Live(m_PlayerDic, playerId))
    ctrl->SetPlayerHeadWord(word, duration, rotateWithCamera, false, CheckCameraCanViewLength,
                            CheckCameraCanViewBound);
}

void GameTownSceneControl::SetOwnHeadWord(const std::string& word, float duration, bool rotateWithCamera) {
  if (m_PlayerDic.count(m_OwnPlayerId)) SetOnePlayerHeadWord(m_OwnPlayerId, word, duration, rotateWithCamera);
}

void GameTownSceneControl::SetOneNPCHeadWord(int npcId, const std::string& word, float duration,
                                             bool rotateWithCamera) {
  // Like the words of a player, but looked up among the NPCs and with the fourth argument true,
  // where a player passes false.
  if (PlayerMoveController* ctrl = Live(m_NpcDic, npcId))
    ctrl->SetPlayerHeadWord(word, duration, rotateWithCamera, true, CheckCameraCanViewLength,
                            CheckCameraCanViewBound);
}

void GameTownSceneControl::ModifyPlayerNickName(int playerId, const std::string& playerName) {
  if (PlayerMoveController* ctrl = Live(m_PlayerDic, playerId))
    ctrl->SetPlayerName(playerName, true, CheckCameraCanViewLength, CheckCameraCanViewBound);
}

void GameTownSceneControl::StopNpcAniTimer(int npcId) {
  auto it = m_NpcAniTimers.find(npcId);
  if (it == m_NpcAniTimers.end()) return;
  // An entry can hold an empty handle, so it is tested before it is stopped.
  if (it->second) it->second->Stop();
  m_NpcAniTimers.erase(it);
}

void GameTownSceneControl::LetNPCPlayAni(int npcId, int animType) {
  DollControl* doll = DollOf(Live(m_NpcDic, npcId));
  characters::ActorCtrlBase* actor = doll ? doll->ActorCtrl() : nullptr;
  // Covers an unknown NPC, a doll that is gone and a doll without an actor. The timer of an
  // earlier animation is left alone in these cases.
  if (!actor) return;
  const auto type = static_cast<characters::AnimType>(animType);
  // The animation asked before this one no longer goes back to idle: it
  // would cut this one short (or end a special idle) at its own end.
  StopNpcAniTimer(npcId);
  actor->PlayAnim(type, kNpcAniFade);
  characters::AnimationCtrl* anim = actor->AnimCtrl();
  // Without an animation control there is no length to wait for. The special idle gets no way back
  // and plays on until something else is asked.
  if (!anim || type == characters::AnimType::SPE_IDLE) return;
  engine::Ref<characters::ActorCtrlBase> held(actor);
  // The way back starts after the animation's own length: one of 2 seconds returns to idle after
  // 2, with the fade on top. The entry stays after the timer has run, until the next request or
  // the NPC's removal clears it.
  m_NpcAniTimers[npcId] = SetDelayTimeCallback(anim->GetAnimLength(type), [held] {
    if (!held) return;
    held->StopAnim();
    held->PlayAnim(characters::AnimType::IDLE, kNpcAniFade);
  });
}

// ---- walks ----

bool GameTownSceneControl::OwnPlayerGoto(const engine::Vector3& targetPos) {
  return m_PlayerDic.count(m_OwnPlayerId) ? OnePlayerGoto(m_OwnPlayerId, targetPos) : false;
}

PlayerMoveController* GameTownSceneControl::WalkerOf(int playerId, const char* operation) const {
  // An unknown id is no error and returns silently. An id whose entry has lost its controller or
  // doll is logged, with the operation's name in the message.
  if (!m_PlayerDic.count(playerId)) return nullptr;
  PlayerMoveController* ctrl = Live(m_PlayerDic, playerId);
  if (ctrl && DollOf(ctrl)) return ctrl;
  util::DebugLog::LogErrorFormat(std::string(operation) + ": the doll of player {0} is gone", {std::to_string(playerId)});
  return nullptr;
}

bool GameTownSceneControl::OnePlayerGoto(int playerId, const engine::Vector3& targetPos) {
  PlayerMoveController* ctrl = WalkerOf(playerId, "OnePlayerGoto");
  bool arrived = false;
  // False also covers a missing walker. The arrived flag is required by GotoTarget but is not
  // passed on to the caller.
  return ctrl && ctrl->GotoTarget(targetPos, true, arrived);
}

bool GameTownSceneControl::OwnPlayerGotoObj(engine::GameObject* targetObj) {
  return m_PlayerDic.count(m_OwnPlayerId) ? OnePlayerGotoObj(m_OwnPlayerId, targetObj) : false;
}

bool GameTownSceneControl::OnePlayerGotoObj(int playerId, engine::GameObject* targetObj) {
  PlayerMoveController* ctrl = WalkerOf(playerId, "OnePlayerGotoObj");
  bool arrived = false;
  return ctrl && ctrl->GotoTargetObj(targetObj, true, arrived);
}

void GameTownSceneControl::SetOwnPlayerTargetObj(engine::GameObject* targetObj) {
  if (PlayerMoveController* ctrl = Live(m_PlayerDic, m_OwnPlayerId)) ctrl->SetTagetObj(targetObj);
}

void GameTownSceneControl::StopOwnPlayerWalk() {
  PlayerMoveController* own = m_OwnMoveCtrl.get();
  if (!own) return;
  // The target object, the movement and the ground effect belong to one walk and end together;
  // leaving the target set would keep the player tied to the object.
  own->SetTagetObj(nullptr);
  own->StopWalk();
  DeleteGroundEffect();
}

void GameTownSceneControl::SetCanUseJoyStick(bool canUse) {
  if (PlayerMoveController* own = m_OwnMoveCtrl.get()) own->SetIsJoyStickMode(canUse);
}

void GameTownSceneControl::SetOwnPlayerCanRunState(bool canRun) {
  // The controller keeps the opposite flag: canRun true clears the stop, canRun false sets it.
  if (PlayerMoveController* own = m_OwnMoveCtrl.get()) own->SetIsJoyStickStop(!canRun);
}

void GameTownSceneControl::SyncOwnPlayerPos(const engine::Vector3& position) {
  // Each call passes a new heap copy through lua::Owned and not a reference to the caller's
  // vector. Nothing is sent when no live Lua function is set.
  if (m_OnSyncPosLuaFunc.IsAlive()) m_OnSyncPosLuaFunc.Invoke<void>(m_LuaSelf, lua::Owned<engine::Vector3>{new engine::Vector3(position)});
}

void GameTownSceneControl::ReportOwnDestination() {
  DollControl* doll = DollOf(m_OwnMoveCtrl.get());
  engine::NavMeshAgent* agent = doll ? doll->NavAgent() : nullptr;
  if (!agent) return;
  // What is sent is where the player is heading, not where it stands, so one message describes a
  // whole walk.
  const engine::Vector3 dest = agent->destination();
  // Compared with the last destination sent: if three runs in a row find (3, 0, 5), it goes out
  // once.
  if (engine::Approximately(dest, m_LastSyncedDest)) return;
  SyncOwnPlayerPos(dest);
  m_LastSyncedDest = dest;
}

// ---- positions ----

bool GameTownSceneControl::GetOnePlayerPos(int playerId, engine::Vector3& pos) const {
  DollControl* doll = DollOf(Live(m_PlayerDic, playerId));
  // pos is written in both cases and becomes zero when there is no doll. Zero is also a real
  // place, so the return value decides.
  pos = doll ? doll->transform()->position() : engine::Vector3(0.0f);
  return doll != nullptr;
}

bool GameTownSceneControl::GetPetPos(int ownerId, engine::Vector3& pos) const {
  DollControl* doll = DollOf(Live(m_PetDic, ownerId));
  pos = doll ? doll->transform()->position() : engine::Vector3(0.0f);
  return doll != nullptr;
}

engine::GameObject* GameTownSceneControl::GetPetObj(int ownerId) const {
  PlayerMoveController* pet = Live(m_PetDic, ownerId);
  // This is the object that carries the controller, so it exists before the pet's model is loaded.
  return pet ? pet->gameObject() : nullptr;
}

// Unlike GetPetObj, this returns the model and is null until the model has loaded.
engine::GameObject* GameTownSceneControl::GetOwnPlayerObj() const { return ModelOf(m_OwnMoveCtrl.get()); }

void GameTownSceneControl::SetPetFollow(int ownerId, bool stop) {
  PlayerMoveController* pet = Live(m_PetDic, ownerId);
  PlayerMoveController* owner = Live(m_PlayerDic, ownerId);
  // Both must be live, even for stopping, so a pet whose owner is gone keeps its last target.
  if (!pet || !owner) return;
  // With stop false the owner's present transform is taken, which is why the re-creations call
  // this after the new body or pet stands.
  pet->SetPetTarget(stop ? nullptr : owner->transform());
}

}  // namespace scenes
