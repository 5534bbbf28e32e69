// The town controller's scene work: its lifecycle, the named scene objects,
// show and hide states, projected shadows, the hologram material and the
// ground marker, and the release of the whole scene.
#include "scenes/social/game_town_scene_control.h"

#include <array>

#include "audio/audio_manager.h"
#include "battle/kyrel_battle_engine.h"
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "characters/doll_control.h"
#include "characters/shadow_projector.h"
#include "core/pools/pool_module.h"
#include "engine/animation/animation.h"
#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/game_town_shader_control.h"
#include "ui/interaction/bubble_info.h"

namespace scenes {

namespace {

// Looks the town's named objects up once per enable, through paths built from the name table, and
// keeps them by enum value; the getters then read that map instead of searching the scene. Show
// states, shadows and the ground marker work on the character tables and references that the
// class's other methods fill. Release undoes the scene's effects and runs on destruction, but can
// also be called directly. The table is indexed by the enum value, so its order must follow
// SceneObjEnum: 30 names for 0 to 29, then the end marker at 30.
constexpr std::array<std::string_view, GameTownSceneControl::kSceneObjCount + 1> kSceneObjNames = {
    "None",          "PF_Born",       "PF_Start",        "PF_Home",         "PF_Arena",     "PF_RankList",
    "PF_BossDoor",   "PF_Island",     "PF_Statue",       "PF_EndlessCity",  "PF_AirShip",   "PF_SpecialAmuse",
    "PF_Institute",  "PF_Businessman", "PF_AwakeWay",    "AF_Arena",        "AF_RankList",  "AF_BossDoor",
    "AF_Island",     "AF_EndlessCity", "AF_AirShip",     "Npc_1",           "Npc_2",        "Npc_3",
    "Npc_4",         "Npc_5",         "Other_Door",      "Other_Born0",     "Other_BornPet", "Other_StatueAnchor",
    "SceneFuncObj_Num"};

// The group folder under the scene objects' root that holds a value's object.
const char* GroupFolder(int value) {
  // The bounds follow the enum's order: 0 to 14 are PF, 15 to 20 AF, 21 to 25 Npc, the rest Other.
  // A value inserted into the enum shifts these limits, and lookups would then search the wrong
  // folder.
  if (value < 15) return "PF_root";
  if (value <= 20) return "AF_root";
  if (value <= 25) return "Npc_root";
  return "Other_root";
}

void SetModelActive(engine::GameObject* model, bool show) {
  if (model) model->SetActive(show);
}

}  // namespace

std::string_view GameTownSceneControl::SceneObjName(int value) {
  // The end marker itself is accepted: 30 gives "SceneFuncObj_Num", while -1 and 31 give an empty
  // view.
  if (value < 0 || value > kSceneObjCount) return {};
  return kSceneObjNames[static_cast<std::size_t>(value)];
}

engine::Ref<GameTownSceneControl>& GameTownSceneControl::Instance() {
  // The static holds a reference rather than a raw pointer, so GetInst gives null once the
  // controller is destroyed.
  static engine::Ref<GameTownSceneControl> inst;
  return inst;
}

GameTownSceneControl* GameTownSceneControl::GetInst() { return Instance().get(); }

GameTownSceneControl::GameTownSceneControl() = default;
GameTownSceneControl::~GameTownSceneControl() = default;

void GameTownSceneControl::Awake() {
  SceneDollBase::Awake();
  Instance() = engine::Ref<GameTownSceneControl>(this);
}

void GameTownSceneControl::OnEnable() {
  SceneDollBase::OnEnable();
  // The objects are looked up before the gestures are attached, so no tap arrives while the map is
  // still empty. OnDisable undoes this in the opposite order, gestures first.
  InitSceneObjs();
  AttachGestures();
}

void GameTownSceneControl::OnDisable() {
  DetachGestures();
  SceneDollBase::OnDisable();
}

void GameTownSceneControl::Update() {
  SceneDollBase::Update();
  LeaveMarkedAreas();
  UpdateCameraAni();
  UpdateHomeDoor();
}

void GameTownSceneControl::OnDestroy() {
  SceneDollBase::OnDestroy();
  Release();
}

// ---- named scene objects ----

engine::Transform* GameTownSceneControl::SceneObj(int value) const {
  // A value never found and an object destroyed since the lookup both come back as null, so
  // callers need only one check.
  auto it = m_SceneObjDic.find(value);
  return it == m_SceneObjDic.end() ? nullptr : it->second.get();
}

engine::Vector3 GameTownSceneControl::SceneObjPosOrZero(SceneObjEnum value) const {
  engine::Transform* t = SceneObj(static_cast<int>(value));
  return t ? t->position() : engine::Vector3(0.0f);
}

void GameTownSceneControl::InitSceneObjs() {
  // Set again on every enable, so that the controller enabled last is the one GetInst returns.
  Instance() = engine::Ref<GameTownSceneControl>(this);
  m_SceneObjDic.clear();
  // Enabling again finds the same configured objects: the list starts over
  // so that no sound is listed (and played) twice.
  m_SoundConfigObjs.clear();
  engine::Transform* root = m_SceneObjsRoot.get(this);
  // Without a root the loop does not run and the map stays empty, so every later lookup reports
  // absence.
  for (int value = 0; root && value < kSceneObjCount; ++value) {
    // For example, value 16 gives "AF_root/AF_RankList".
    std::string path = std::string(GroupFolder(value)) + "/" + std::string(SceneObjName(value));
    engine::Transform* child = root->Find(path);
    // An object missing from this scene is skipped, not treated as an error; its value simply has
    // no entry.
    if (!child) continue;
    m_SceneObjDic[value] = engine::Ref<engine::Transform>(child);
    auto* cfg = child->gameObject()->GetComponent<camera::HeadLookCameraConfigObj>();
    // Only a config with an audio id of 0 or more has a sound; a negative id means none.
    if (cfg && cfg->m_Config && cfg->m_Config->m_AudioID >= 0)
      m_SoundConfigObjs.emplace_back(cfg);
  }
  if (engine::Transform* door = SceneObj(static_cast<int>(SceneObjEnum::Other_Door))) {
    engine::Transform* obstacle = door->Find("Town_Door/Door_Obstacle");
    m_HomeDoorObstacle = engine::Ref<engine::GameObject>(obstacle ? obstacle->gameObject() : nullptr);
  }
  // The bubbles' templates load now, before the first character asks.
  ui::BubbleInfo::PreLoadPrefab();
}

bool GameTownSceneControl::GetSceneObjPos(int objId, engine::Vector3& pos) const {
  engine::Transform* t = SceneObj(objId);
  // The position is written on failure too, as zero. Zero is also a valid place, so only the
  // return value tells the two apart.
  pos = t ? t->position() : engine::Vector3(0.0f);
  return t != nullptr;
}

bool GameTownSceneControl::GetSceneObj(int objId, engine::GameObject*& obj) const {
  engine::Transform* t = SceneObj(objId);
  obj = t ? t->gameObject() : nullptr;
  return obj != nullptr;
}

bool GameTownSceneControl::GetSceneBubbleInfo(int objId, ui::BubbleInfo*& info) const {
  engine::Transform* t = SceneObj(objId);
  info = t ? t->gameObject()->GetComponent<ui::BubbleInfo>() : nullptr;
  return info != nullptr;
}

void GameTownSceneControl::SetSceneObjHeadLookCameraTarget(int objId, bool setConfigToTarget) {
  engine::Transform* t = SceneObj(objId);
  if (!t) return;
  if (auto* cfg = t->gameObject()->GetComponent<camera::HeadLookCameraConfigObj>())
    cfg->m_IsSetConfigToTarget = setConfigToTarget;
}

bool GameTownSceneControl::ChangeGameObjectNameToSceneObjEnum(std::string_view objName, int& objEnum) {
  objEnum = 0;
  // Starts at 1 and stops before the end marker, so "None" and "SceneFuncObj_Num" are refused,
  // with objEnum left at 0.
  for (int value = 1; value < kSceneObjCount; ++value) {
    if (SceneObjName(value) == objName) {
      objEnum = value;
      return true;
    }
  }
  return false;
}

// ---- show states ----

void GameTownSceneControl::SetAllDollShowState(bool show) {
  for (const auto* table : {&m_PlayerDic, &m_PetDic, &m_NpcDic})
    for (const auto& [id, ctrl] : *table) SetModelActive(ModelOf(ctrl.get()), show);
}

void GameTownSceneControl::SetCanHideObjShowState(bool show, bool keepSceneRoots, bool canClick) {
  m_HideableShown = show;
  // With keepSceneRoots the roots stay as they are in both directions: roots hidden earlier are
  // not shown again by a call with show and keepSceneRoots both true.
  if (!keepSceneRoots)
    for (const auto& obj : m_CabHideSceneRoot)
      if (obj) obj->SetActive(show);
  CanClick = canClick;
  ui::BubbleInfo::SetUICanvas3DObjShow(show);
  SetAllDollShowState(show);
}

void GameTownSceneControl::SetNpcShowState(int npcId, bool show) {
  // Nothing records this choice, so the next SetAllDollShowState overrides it for this NPC.
  SetModelActive(ModelOf(Live(m_NpcDic, npcId)), show);
}

// ---- shadows, hologram, marker ----

void GameTownSceneControl::ResetModelShadowCaster() {
  // The list is emptied and rebuilt, so a replaced model does not stay listed and none is added
  // twice. Only the own player and its pet are put back, and a model that is null at this moment
  // is left out until the next call.
  characters::ShadowProjector::RemoveAllShadowCasterList();
  if (m_OwnShadow)
    if (engine::GameObject* model = ModelOf(m_OwnMoveCtrl.get()))
      characters::ShadowProjector::AddShadowCasterList(model, true, true);
  // Pets are kept under their owner's id, which is why the own player's id finds the own pet.
  if (m_OwnPetShadow)
    if (engine::GameObject* model = ModelOf(Live(m_PetDic, m_OwnPlayerId)))
      characters::ShadowProjector::AddShadowCasterList(model, true, true);
}

void GameTownSceneControl::AddHologramMaterial(engine::GameObject* target) {
  // Each call appends one more slot to every body renderer, so two calls need two removals. A null
  // target or material changes nothing.
  GameTownShaderControl::AppendToBodyRenderers(target, hologramMat);
}

void GameTownSceneControl::RemoveHologramMaterial(engine::GameObject* target) {
  // Takes at most one slot from each body renderer, the last that matches. Renderer copies count
  // as matches, such as "MAT_Town_01 (Instance)".
  GameTownShaderControl::RemoveLastNamedFromBodyRenderers(target, kHologramRemoveName);
}

void GameTownSceneControl::CreateGroundEffect(const engine::Vector3& targetPos) {
  // The earlier marker goes back first, so at most one is held; overwriting the reference alone
  // would leave the old effect unreleased.
  DeleteGroundEffect();
  m_GroundEffect = engine::Ref<core::PoolCtrl>(
      battle::KyrelBattleEngine::PlayEffectOnPosition(kGroundEffectName, targetPos.x, targetPos.y, targetPos.z, 0.0f));
}

void GameTownSceneControl::DeleteGroundEffect() {
  if (core::PoolCtrl* fx = m_GroundEffect.get()) fx->Release();
  // Dropping the reference after the release makes a second call do nothing, and keeps a pooled
  // effect from being released again through it.
  m_GroundEffect.reset();
}

core::PoolCtrl* GameTownSceneControl::GroundEffect() const { return m_GroundEffect.get(); }

engine::Vector3 GameTownSceneControl::WorldToScreenPoint(const engine::Vector3& worldPos) const {
  engine::Camera* cam = engine::Camera::main();
  // Without a main camera the result is zero, which a caller cannot tell from a real screen
  // corner.
  return cam ? cam->WorldToScreenPoint(worldPos) : engine::Vector3(0.0f);
}

engine::GameObject* GameTownSceneControl::OwnPlayerObj() const {
  PlayerMoveController* ctrl = m_OwnMoveCtrl.get();
  return ctrl ? ctrl->gameObject() : nullptr;
}

engine::GameObject* GameTownSceneControl::OwnPetObj() const {
  PlayerMoveController* pet = Live(m_PetDic, m_OwnPlayerId);
  return pet ? pet->gameObject() : nullptr;
}

characters::DollControl* GameTownSceneControl::OwnPlayerDC() const { return DollOf(m_OwnMoveCtrl.get()); }

engine::GameObject* GameTownSceneControl::HomeDoorObstacle() const { return m_HomeDoorObstacle.get(); }

// ---- script callbacks ----

void GameTownSceneControl::SetClickObjCallbackLuaFunc(lua::LuaTable luaSelf, lua::LuaFunction onClickObj,
                                                      lua::LuaFunction onClickEnd, lua::LuaFunction onOwnPlayerArrive,
                                                      lua::LuaFunction onSyncPos, lua::LuaFunction onClickAction) {
  // Every earlier reference goes back to the script state, the table and
  // the position and action functions included, so that a scene whose
  // scripts register again holds nothing of the old set.
  for (lua::LuaRef* ref : {static_cast<lua::LuaRef*>(&m_LuaSelf), static_cast<lua::LuaRef*>(&m_OnClickObjLuaFunc),
                           static_cast<lua::LuaRef*>(&m_OnClickEndLuaFunc),
                           static_cast<lua::LuaRef*>(&m_OnOwnPlayerArriveLuaFunc),
                           static_cast<lua::LuaRef*>(&m_OnSyncPosLuaFunc),
                           static_cast<lua::LuaRef*>(&m_OnClickActionLuaFunc)})
    ref->Release();
  // The arguments were taken by value, so they are moved into the members; this must follow the
  // release loop, which would otherwise drop the new references.
  m_LuaSelf = std::move(luaSelf);
  m_OnClickObjLuaFunc = std::move(onClickObj);
  m_OnClickEndLuaFunc = std::move(onClickEnd);
  m_OnOwnPlayerArriveLuaFunc = std::move(onOwnPlayerArrive);
  m_OnSyncPosLuaFunc = std::move(onSyncPos);
  m_OnClickActionLuaFunc = std::move(onClickAction);
}

// ---- release ----

void GameTownSceneControl::StopSceneSounds() {
  for (const auto& obj : m_SoundConfigObjs)
    if (obj) obj->StopSound();
  // Emptying the list means a second Release stops nothing twice; the next enable fills it again.
  m_SoundConfigObjs.clear();
}

void GameTownSceneControl::Release() {
  CloseHomeDoor();
  characters::ShadowProjector::RemoveAllShadowCasterList();
  // The own player is shown again while its controller is still held, so this must come before
  // RemoveAllPlayer.
  if (PlayerMoveController* own = m_OwnMoveCtrl.get()) own->SetShowState(true);
  RemoveAllPlayer();
  DeleteGroundEffect();
  // The listener position and camera mode belong to the audio manager, not to this controller, so
  // they are put back here instead of ending with it.
  audio::AudioManager::SetAudioListenerPos(engine::Vector3(0.0f));
  audio::AudioManager::CameraModuleMode = true;
  StopSceneSounds();
  RemoveAllNpc();
  CanClick = true;
  if (camera::HeadLookCamera* cam = m_HeadLookCamera.get()) cam->CameraAniState(false, false);
  // The bubble canvas state is set through a static call as well, so a scene released while its
  // bubbles were hidden must turn them on again.
  ui::BubbleInfo::SetUICanvas3DObjShow(true);
  // The base's own release comes last, after the steps above that still use the characters and the
  // camera.
  ReleaseAll();
}

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{
    "scenes::GameTownSceneControl", engine::reset_rank::kWorld, [] {
      // The radius is static and keeps a changed value from one controller to the next; the reset
      // restores 3, which must match the initial value in the class.
      GameTownSceneControl::s_RandomPointRadius = 3.0f;
    }};
}  // namespace

}  // namespace scenes
