/*
 * Runs a hall of member dolls: it makes and removes them by player id, sets them walking, labels
 * them, and turns taps and pans into calls to script callbacks. m_PlayerDic refers to each
 * member's move controller, while the dolls sit in the base class's table under a name made from
 * the id, and m_WanderTimers keeps the timers of members that roam. Enabling and disabling add and
 * remove the gesture recognizers; OnDestroy ends in Release, which removes the members before the
 * rest.
 */
#include "scenes/social/game_guild_scene_control.h"

#include <glm/geometric.hpp>

#include "characters/shadow_projector.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/math/random.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"
#include "lua/bind.h"
#include "lua/stack.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/scene_random_point.h"
#include "script/delay_lua_fun.h"
#include "ui/interaction/bubble_info.h"
#include "util/debug_log.h"

namespace scenes {

namespace {
constexpr float kBubbleViewLength = 0.0f;
constexpr float kBubbleViewBound = 0.1f;
}  // namespace

engine::Ref<GameGuildSceneControl>& GameGuildSceneControl::Instance() {
  static engine::Ref<GameGuildSceneControl> s_Instance;
  return s_Instance;
}

GameGuildSceneControl* GameGuildSceneControl::GetInst() { return Instance().get(); }

const SceneDollBase::DollControl::LoadedCallback& GameGuildSceneControl::OnDollLoaded() {
  // Made once and handed to every member's doll; a member needs nothing
  // done when its model arrives.
  static const DollControl::LoadedCallback s_OnDollLoaded = [](DollControl*) {};
  return s_OnDollLoaded;
}

GameGuildSceneControl::~GameGuildSceneControl() = default;

// ---- lifecycle -----------------------------------------------------------------

void GameGuildSceneControl::Awake() { Instance() = engine::Ref<GameGuildSceneControl>(this); }

void GameGuildSceneControl::OnEnable() {
  ActivateScene();
  AttachGestures();
}

void GameGuildSceneControl::OnDisable() { DetachGestures(); }

void GameGuildSceneControl::OnDestroy() {
  SceneDollBase::OnDestroy();
  Release();
}

void GameGuildSceneControl::ActivateScene() {
  // Set here as well as in Awake, so that the controller enabled last is the shared instance even
  // if another one woke after it.
  Instance() = engine::Ref<GameGuildSceneControl>(this);
  ui::BubbleInfo::SetUICanvas3DObjShow(true);
}

void GameGuildSceneControl::AttachGestures() {
  // Each recognizer is made once while enabled: a second registration would
  // hand every gesture to the scene twice.
  if (!m_TapRecognizer) {
    auto tap = std::make_shared<gestures::GkTapRecognizer>(m_TapMaxDuration, m_TapMaxMovement);
    m_TapRecognizer = tap;
    tap->gestureRecognizedEvent.Add<&GameGuildSceneControl::OnTap>(this);
    gestures::GestureKit::addGestureRecognizer(tap);
  }
  if (m_PanRecognizer) return;
  // The screen size is read once, here. A changed size reaches the pad only when it is made again,
  // after a disable and an enable.
  auto pan = std::make_shared<gestures::GkTouchPadRecognizer>(gestures::GkRect::Pixels(
      0.0f, 0.0f, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())));
  m_PanRecognizer = pan;
  pan->gestureRecognizedEvent.Add<&GameGuildSceneControl::OnPan>(this);
  pan->gestureCompleteEvent.Add<&GameGuildSceneControl::OnPanComplete>(this);
  gestures::GestureKit::addGestureRecognizer(pan);
}

void GameGuildSceneControl::DetachGestures() {
  if (m_TapRecognizer) {
    // Taken out of the kit first, so that no gesture arrives while the handlers come off. The
    // handlers are bound to this controller and must go before the pointer does, as others may
    // still share the recognizer.
    gestures::GestureKit::removeGestureRecognizer(m_TapRecognizer);
    m_TapRecognizer->gestureRecognizedEvent.Remove<&GameGuildSceneControl::OnTap>(this);
    m_TapRecognizer.reset();
  }
  if (m_PanRecognizer) {
    gestures::GestureKit::removeGestureRecognizer(m_PanRecognizer);
    m_PanRecognizer->gestureRecognizedEvent.Remove<&GameGuildSceneControl::OnPan>(this);
    m_PanRecognizer->gestureCompleteEvent.Remove<&GameGuildSceneControl::OnPanComplete>(this);
    m_PanRecognizer.reset();
  }
  // The pad leaves without an end: a pan under way ends with it, or the
  // next pan would report this one's start as its own.
  m_IsPanning = false;
  m_PanStartPos = engine::Vector2(0.0f);
}

// ---- members -------------------------------------------------------------------

void GameGuildSceneControl::CreateOtherPlayer(const std::string& modelName, int modelScale, std::int32_t playerId,
                                              const std::string& playerName, const engine::Vector3& position,
                                              bool isRandomMove, int hpOffsetY, bool isOwnPlayer) {
  // Creating a member whose id is in use replaces it. The old one is removed in full first: both
  // dolls would go by DollName(playerId), and the old wander timer would run on beside the new
  // member.
  if (m_PlayerDic.count(playerId)) {
    RemoveOnePlayer(playerId);
    if (m_PlayerDic.count(playerId)) return;
  }
  DollControl* doll = GetOrCreateDoll(modelName, modelScale, DollName(playerId), m_OtherHeroRoot.get(this), position,
                                      DollTypeEnum::OtherPlayer, true, false, true, OnDollLoaded());
  if (!doll) {
    engine::Debug::LogError("GameGuildSceneControl.CreateOtherPlayer: no doll made for player " +
                            std::to_string(playerId) + " (the hall has no m_OtherHeroRoot)");
    return;
  }
  // modelScale is a percentage: 150 gives a local scale of 1.5 on all axes.
  doll->transform()->SetLocalScale(engine::Vector3(1.0f) * static_cast<float>(modelScale) / 100.0f);
  const float yaw = isOwnPlayer ? 0.0f : static_cast<float>(engine::Random::Range(0, 360));
  doll->SetBornPos(position, yaw);
  doll->HPOffsetY = hpOffsetY;

  engine::GameObject* go = doll->gameObject();
  // The doll may already carry a move controller, which is then used again, and Init runs only
  // while that controller has no doll.
  PlayerMoveController* move = go->GetComponent<PlayerMoveController>();
  if (!move) move = go->AddComponent<PlayerMoveController>();
  if (!move->PlayerDoll()) move->Init();
  if (!move->PlayerDoll()) util::DebugLog::LogErrorFormat("PlayerDoll[{0}] is null", {std::to_string(playerId)});
  move->PlayerID = playerId;
  // The wander timer captures this reference and not the raw pointer, so that WanderStep can tell
  // when the controller is gone.
  const engine::Ref<PlayerMoveController> moveRef(move);
  // isRandomMove counts for the other members only. The own player is steered by the joystick and
  // gets no wander timer.
  if (isOwnPlayer) {
    move->SetIsOwePlayer(true);
    move->SetIsCanJoyStickUntilAutoGoto(IsCanJoyStickUntilAutoGoto);
    move->SetIsJoyStickMode(true);
    move->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
  } else {
    move->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
    if (isRandomMove) {
      // Both times are drawn once per member, not once per step: a member that draws 3 and 7 keeps
      // them as long as its timer lives, and members do not all set off together.
      const float delay = engine::Random::Range(1.0f, 10.0f);
      const float cooldown = engine::Random::Range(5.0f, 10.0f);
      // On the base's list like any cooldown callback, but kept per member
      // so that removing the member stops it.
      m_WanderTimers[playerId] = m_TimerMgr.Wait(delay, -1.0f, cooldown, [this, moveRef] { WanderStep(moveRef); });
    }
  }
  move->SetPlayerName(playerName, true, kBubbleViewLength, kBubbleViewBound);
  m_PlayerDic[playerId] = moveRef;
}

// One step of a roaming member: picks a registered scene object at random and walks to a random
// point around it. The ids are copied into m_IdScratch because the map cannot be indexed by
// number; with three objects the draw must be 0, 1 or 2. If the chosen object's transform is gone,
// the member stays put until the next step.
void GameGuildSceneControl::WanderStep(const engine::Ref<PlayerMoveController>& move) {
  if (m_SceneObjDic.empty() || !move) return;
  m_IdScratch.clear();
  for (const auto& [id, trans] : m_SceneObjDic) m_IdScratch.push_back(id);
  const std::int32_t id = m_IdScratch[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(m_IdScratch.size())))];
  engine::Vector3 near(0.0f);
  if (!GetSceneObjPos(id, near)) return;
  engine::Vector3 target(0.0f);
  RandomPoint(near, target);
  bool arrived = false;
  move->GotoTarget(target, true, arrived);
}

bool GameGuildSceneControl::RandomPoint(const engine::Vector3& center, float range, engine::Vector3& result) {
  return RandomNavPoint(center, range, result);
}

bool GameGuildSceneControl::RandomPoint(const engine::Vector3& center, engine::Vector3& result) {
  return RandomNavPoint(center, s_RandomPointRadius, result);
}

// Lets go of one member in a fixed order: the timer, the controller, the doll and last the entry
// in m_PlayerDic. An unknown id does nothing. delayedBubbles is passed on to the controller's
// Release; removing a single player sets it, clearing the whole hall does not.
void GameGuildSceneControl::RemoveMember(std::int32_t playerId, bool delayedBubbles) {
  auto it = m_PlayerDic.find(playerId);
  if (it == m_PlayerDic.end()) return;
  if (auto t = m_WanderTimers.find(playerId); t != m_WanderTimers.end()) {
    // Erasing the map's pointer alone would not end the timer, which is also on the base's list,
    // so it is stopped explicitly.
    t->second->Stop();
    m_WanderTimers.erase(t);
  }
  // A member whose scene object is already gone (a scene torn down around
  // the controller) is only forgotten; its doll is taken off the table by
  // its key.
  const engine::Ref<PlayerMoveController> move = it->second;
  std::string key = DollKey(DollName(playerId));
  if (move) {
    DollControl* doll = move->PlayerDoll();
    // The name is read before Release, since the controller need not know its doll afterwards.
    // Without a doll, the name of the controller's own object serves as the key.
    key = doll ? doll->gameObject()->name() : move->gameObject()->name();
    move->Release(delayedBubbles);
  }
  RemoveDoll(key, false, true);
  // Erased by id and not through the iterator, so that nothing depends on it staying valid across
  // Release and RemoveDoll.
  m_PlayerDic.erase(playerId);
}

void GameGuildSceneControl::RemoveOnePlayer(std::int32_t playerId) { RemoveMember(playerId, true); }

void GameGuildSceneControl::RemoveAllPlayer() {
  // RemoveMember erases from m_PlayerDic, so the ids are gathered before the first removal. The
  // loop runs over a local copy because m_IdScratch is shared with WanderStep.
  m_IdScratch.clear();
  for (const auto& [id, move] : m_PlayerDic) m_IdScratch.push_back(id);
  const std::vector<std::int32_t> ids = m_IdScratch;
  for (std::int32_t id : ids) RemoveMember(id, false);
  m_PlayerDic.clear();
}

void GameGuildSceneControl::Release() {
  characters::ShadowProjector::RemoveAllShadowCasterList();
  // Comes before ReleaseAll so that each member passes through RemoveMember, which stops its timer
  // and releases its controller.
  RemoveAllPlayer();
  ui::BubbleInfo::SetUICanvas3DObjShow(true);
  ReleaseAll();
}

// Gives null without a message both for an unknown id and for a member whose controller is gone,
// so callers need only one test.
PlayerMoveController* GameGuildSceneControl::FindPlayer(std::int32_t playerId) const {
  auto it = m_PlayerDic.find(playerId);
  return it == m_PlayerDic.end() ? nullptr : it->second.get();
}

// The stricter lookup for walking orders. An unknown id gives null silently, but a member that is
// listed and has lost its controller or doll is logged, with `what` naming the calling method.
PlayerMoveController* GameGuildSceneControl::MemberWithDoll(std::int32_t playerId, const char* what) const {
  auto it = m_PlayerDic.find(playerId);
  if (it == m_PlayerDic.end()) return nullptr;
  PlayerMoveController* move = it->second.get();
  if (!move || !move->PlayerDoll()) {
    engine::Debug::LogError(std::string("GameGuildSceneControl.") + what + ": player " + std::to_string(playerId) +
                            " has no doll any more");
    return nullptr;
  }
  return move;
}

bool GameGuildSceneControl::OnePlayerGoto(std::int32_t playerId, const engine::Vector3& targetPos) {
  PlayerMoveController* move = MemberWithDoll(playerId, "OnePlayerGoto");
  if (!move) return false;
  bool arrived = false;
  // The result is GotoTarget's own answer; whether the member had already arrived is not passed
  // on.
  return move->GotoTarget(targetPos, true, arrived);
}

bool GameGuildSceneControl::OnePlayerGotoObj(std::int32_t playerId, engine::GameObject* targetObj) {
  PlayerMoveController* move = MemberWithDoll(playerId, "OnePlayerGotoObj");
  if (!move) return false;
  if (!targetObj) {
    engine::Debug::LogError("GameGuildSceneControl.OnePlayerGotoObj: no target object for player " +
                            std::to_string(playerId));
    return false;
  }
  bool arrived = false;
  return move->GotoTargetObj(targetObj, true, arrived);
}

void GameGuildSceneControl::SetOnePlayerHeadWord(std::int32_t playerId, const std::string& word, float duration,
                                                 bool rotateWithCamera) {
  if (PlayerMoveController* move = FindPlayer(playerId))
    move->SetPlayerHeadWord(word, duration, rotateWithCamera, false, kBubbleViewLength, kBubbleViewBound);
}

void GameGuildSceneControl::ModifyPlayerNickName(std::int32_t playerId, const std::string& playerName) {
  if (PlayerMoveController* move = FindPlayer(playerId))
    move->SetPlayerName(playerName, true, kBubbleViewLength, kBubbleViewBound);
}

// ---- scene objects -------------------------------------------------------------

void GameGuildSceneControl::SetSceneObjPos(std::int32_t objId, engine::Transform* trans) {
  // try_emplace keeps the first transform registered under an id; a second call with the same id
  // changes nothing.
  m_SceneObjDic.try_emplace(objId, engine::Ref<engine::Transform>(trans));
}

bool GameGuildSceneControl::GetSceneObjPos(std::int32_t objId, engine::Vector3& pos) const {
  // Cleared before the lookup, so after a false return the caller holds zeros and not its earlier
  // value.
  pos = engine::Vector3(0.0f);
  auto it = m_SceneObjDic.find(objId);
  if (it == m_SceneObjDic.end() || !it->second) return false;
  pos = it->second->position();
  return true;
}

// ---- touch ---------------------------------------------------------------------

void GameGuildSceneControl::SetPanLeftCallbackFunc(lua::LuaFunction callback) { m_PanLeftCallback = std::move(callback); }

// The rates are shares of the screen, counted from the corner where touch coordinates are zero.
// With 0.5 and 0.4 on a screen of 1000 by 500, OnTap lets taps through at x below 500 and y below
// 200.
void GameGuildSceneControl::SetJoyStickUIPenetrateArea(float widthRate, float heightRate) {
  m_JoyStickAreaWidthRate = widthRate;
  m_JoyStickAreaHeightRate = heightRate;
}

void GameGuildSceneControl::AddExcludeOnUIModuleList(const std::string& moduleName) {
  // A name given while no tap recognizer exists, as when the controller is disabled, is not added
  // and must be given again.
  if (m_TapRecognizer) gestures::GkAbstractGestureRecognizer::AddExcludeUIModuleList(moduleName);
}

void GameGuildSceneControl::OnTap(gestures::GkTapRecognizer& recognizer) {
  // Asked before the other checks, so even a tap turned away below has gone through the debounce.
  if (!SceneTapPicker::TakeDebounce()) return;
  const engine::Vector2 at = recognizer.touchLocation();
  if (recognizer.isOnUI) {
    // Over the UI only the joystick's area lets a tap through, and only
    // when no UI object took it.
    const bool inArea = at.x < static_cast<float>(engine::Screen::width()) * m_JoyStickAreaWidthRate &&
                        at.y < static_cast<float>(engine::Screen::height()) * m_JoyStickAreaHeightRate;
    if (!inArea || recognizer.isOnUI_Obj) return;
  }
  // Cast hands back a reference, so the erase below shortens that list in place without a copy for
  // each tap.
  std::vector<engine::RaycastHit>& hits = m_Picker.Cast(at);
  // A member the hall has let go of waits only for its load to end before
  // it goes: a tap that meets nothing else meets nothing.
  std::erase_if(hits, [this](const engine::RaycastHit& h) { return IsLeavingDoll(h.gameObject()); });
  if (hits.empty()) return;
  OnClickObjFunc(hits);
}

// Expects the hits sorted nearest first, with at least one that is not a leaving doll, as OnTap
// ensures. The callback runs whatever the loop finds, with the name then in ClickObjParam.
void GameGuildSceneControl::OnClickObjFunc(const std::vector<engine::RaycastHit>& hits) {
  // The nearest object, past members the hall has let go of.
  for (const engine::RaycastHit& hit : hits) {
    if (IsLeavingDoll(hit.gameObject())) continue;
    ClickObjParam = HitObjectName(hit);
    break;
  }
  if (GetClickObjFun.IsAlive()) GetClickObjFun.Invoke<void>(ClickObjParam);
}

void GameGuildSceneControl::OnPan(gestures::GkTouchPadRecognizer& recognizer) {
  if (script::DelayLuaFun::IsInCountDown()) return;
  const engine::Vector2 at = recognizer.touchLocation();
  // The first event of a pan only sets the start, which gives a distance of 0; later events are
  // measured from there and not from the event before.
  if (!m_IsPanning) {
    m_IsPanning = true;
    m_PanStartPos = at;
  }
  // Runs at every event beyond the limit, not once per pan. From a start at (100, 50), a touch at
  // (140, 80) is 50 away and counts if m_PanMinDistance is below 50.
  if (glm::distance(at, m_PanStartPos) > m_PanMinDistance && m_PanLeftCallback.IsAlive())
    m_PanLeftCallback.Invoke<void>(lua::Owned<engine::Vector2>{new engine::Vector2(m_PanStartPos)});
}

void GameGuildSceneControl::OnPanComplete(gestures::GkTouchPadRecognizer& /*recognizer*/) {
  // Clearing the flag is what makes the next OnPan record a new start. This happens during a
  // countdown too, although OnPan itself does nothing then.
  m_IsPanning = false;
  m_PanStartPos = engine::Vector2(0.0f);
}

}  // namespace scenes
