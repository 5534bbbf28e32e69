// The town's touches: a tap recognizer whose taps are cast into the scene
// and reported hit by hit (nearest first) to the scripts, a pan recognizer
// whose vertical moves on the right of the screen zoom the follow camera, and
// a full-screen touch pad that tells the scripts where a drag began and keeps
// taps out while a drag is under way.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "camera/head_look_camera_config.h"
#include "characters/doll_control.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/core/time.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"
#include "lua/bind.h"
#include "script/delay_lua_fun.h"
#include "scenes/social/game_town_scene_control.h"
#include "scenes/social/scene_gestures.h"
#include "scenes/social/scene_tap_picker.h"

namespace scenes {

namespace {

constexpr float kZoomPanMinCm = 0.5f;
constexpr float kZoomAreaLeftRate = 0.4f;
constexpr int kOwnPlayerHitId = -2;
constexpr int kWalkHitId = -3;

bool ContainsBlockTag(const std::string& tag) {
  std::string lower(tag);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("block") != std::string::npos;
}

// "A_12_B" -> {"A", "12", "B"}: the parts between each "_".
std::vector<std::string_view> SplitName(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = name.find('_', start);
    parts.push_back(name.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool ParseInt(std::string_view text, int& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data() + (text.front() == '+' ? 1 : 0), end, out);
  return ec == std::errc() && p == end;
}

}  // namespace

// ---- recognizers ----

void GameTownSceneControl::AttachGestures() {
  if (!m_TapRecognizer) {
    m_TapRecognizer = std::make_shared<gestures::GkTapRecognizer>(m_TapMaxDuration, m_TapMaxMovement);
    m_TapRecognizer->gestureRecognizedEvent.Add<&GameTownSceneControl::OnTap>(this);
  }
  RegisterGesture(m_TapRecognizer);
  if (!m_PanRecognizer) {
    m_PanRecognizer = std::make_shared<gestures::GkPanRecognizer>(kZoomPanMinCm);
    m_PanRecognizer->gestureRecognizedEvent.Add<&GameTownSceneControl::OnZoomPan>(this);
    m_PanRecognizer->gestureCompleteEvent.Add<&GameTownSceneControl::OnZoomPanComplete>(this);
    m_PanRecognizer->set_minDistanceToPanCm(kZoomPanMinCm);
  }
  RegisterGesture(m_PanRecognizer);
  if (!m_TouchPadRecognizer) {
    m_TouchPadRecognizer = std::make_shared<gestures::GkTouchPadRecognizer>(gestures::GkRect::Pixels(
        0.0f, 0.0f, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())));
    m_TouchPadRecognizer->gestureRecognizedEvent.Add<&GameTownSceneControl::OnPan>(this);
    m_TouchPadRecognizer->gestureCompleteEvent.Add<&GameTownSceneControl::OnPanComplete>(this);
  }
  RegisterGesture(m_TouchPadRecognizer);
}

void GameTownSceneControl::DetachGestures() {
  DropGesture(m_TapRecognizer);
  DropGesture(m_PanRecognizer);
  DropGesture(m_TouchPadRecognizer);
  // The recognizers leave without an end: a drag under way ends with them,
  // or it would keep the next tap out and lend its start to the next drag.
  m_PanDrag.End();
}

// ---- settings ----

void GameTownSceneControl::SetJoyStickUIPenetrateArea(float widthRate, float heightRate) {
  m_JoyStickAreaWidthRate = widthRate;
  m_JoyStickAreaHeightRate = heightRate;
}

void GameTownSceneControl::SetPanCheckMoveValue(float panMinDistance, float zoomPanMinCm) {
  m_PanMinDistance = panMinDistance;
  if (m_PanRecognizer) m_PanRecognizer->set_minDistanceToPanCm(zoomPanMinCm);
}

void GameTownSceneControl::AddExcludeOnUIModuleList(const std::string& moduleName) {
  if (m_TapRecognizer) gestures::GkAbstractGestureRecognizer::AddExcludeUIModuleList(moduleName);
}

// ---- taps ----

void GameTownSceneControl::OnTap(gestures::GkTapRecognizer& r) {
  if (!SceneTapPicker::TakeDebounce()) return;
  if (!CanClick) return;
  const engine::Vector2 loc = r.touchLocation();
  if (r.isOnUI) {
    const bool inJoyStickArea = loc.x < static_cast<float>(engine::Screen::width()) * m_JoyStickAreaWidthRate &&
                                loc.y < static_cast<float>(engine::Screen::height()) * m_JoyStickAreaHeightRate;
    if (!inJoyStickArea || r.isOnUI_Obj) return;
  }
  if (m_PanDrag.moved) return;
  PickAt(loc);
}

void GameTownSceneControl::PickAt(const engine::Vector2& loc) {
  std::vector<engine::RaycastHit>& hits = m_TapPicker.Cast(loc);
  if (hits.empty()) return;
  OnClickObjFunc(hits);
}

void GameTownSceneControl::OnClickObjFunc(std::vector<engine::RaycastHit>& hits) {
  if (m_CameraAniPlaying || hits.empty()) return;
  DeleteGroundEffect();
  // Looked up per tap: another town may name its layers otherwise.
  const int characterLayer = engine::LayerMask::NameToLayer("Character");
  // The colliders are held by reference first: a script called for one hit
  // may destroy the objects of the hits behind it.
  m_TapColliders.clear();
  for (const engine::RaycastHit& hit : hits) m_TapColliders.emplace_back(hit.collider);
  for (std::size_t i = 0; i < hits.size() && i < m_TapColliders.size(); ++i) {
    const engine::RaycastHit& hit = hits[i];
    engine::Collider* collider = m_TapColliders[i].get();
    engine::GameObject* go = collider ? collider->gameObject() : nullptr;
    if (!go) continue;
    if (ContainsBlockTag(go->tag())) continue;
    HitRecord record;
    record.obj = engine::Ref<engine::GameObject>(go);
    record.kind = SceneClickObjTypeEnum::None;
    record.id = -1;
    if (auto* cfg = go->GetComponent<camera::HeadLookCameraConfigObj>()) {
      const float delay = cfg->m_Config->m_ActionTimeDelay;
      const auto type = cfg->m_Config->m_HeadLookCameraType;
      if (type == camera::HeadLookCameraType::Area) record.kind = SceneClickObjTypeEnum::AreaFunc;
      if (type == camera::HeadLookCameraType::Point) record.kind = SceneClickObjTypeEnum::PointFunc;
      int value = 0;
      if (ChangeGameObjectNameToSceneObjEnum(go->name(), value)) record.id = value;
      if (delay >= 0.0f) {
        engine::Ref<GameTownSceneControl> self(this);
        SetDelayTimeCallback(delay == 0.0f ? 0.001f : delay, [self, record] {
          if (self) self->InvokeClickAction(record);
        });
      }
    } else if (go->GetComponent<characters::DollControl>()) {
      // A doll the town has let go of waits only for its load to end before
      // it goes: it is no character of the town any more.
      if (IsLeavingDoll(go)) continue;
      const auto parts = SplitName(go->name());
      int id = 0;
      if (parts.size() != 3 || !ParseInt(parts[1], id)) {
        record.kind = SceneClickObjTypeEnum::OwnPlayer;
        record.id = kOwnPlayerHitId;
      } else {
        record.id = id;
        if (parts[0] == "OtherPlayer")
          record.kind = SceneClickObjTypeEnum::OtherPlayer;
        else if (parts[0] == "Pet")
          record.kind = id == m_OwnPlayerId ? SceneClickObjTypeEnum::OwnPet : SceneClickObjTypeEnum::OtherPet;
      }
    } else {
      record.kind = SceneClickObjTypeEnum::Walk;
      record.id = kWalkHitId;
    }
    if (go->layer() == characterLayer && record.kind == SceneClickObjTypeEnum::Walk) continue;
    if (m_OnClickObjLuaFunc.IsAlive())
      m_OnClickObjLuaFunc.Invoke<void>(m_LuaSelf, static_cast<int>(record.kind), lua::Owned<engine::Vector3>{new engine::Vector3(hit.point)}, go, record.id);
  }
  if (m_OnClickEndLuaFunc.IsAlive()) m_OnClickEndLuaFunc.Invoke<void>(m_LuaSelf);
}

void GameTownSceneControl::InvokeClickAction(const HitRecord& record) {
  if (m_OnClickActionLuaFunc.IsAlive())
    m_OnClickActionLuaFunc.Invoke<void>(m_LuaSelf, static_cast<int>(record.kind), record.obj.get(), record.id);
}

// ---- zoom and drag ----

void GameTownSceneControl::OnZoomPan(gestures::GkPanRecognizer& r) {
  if (script::DelayLuaFun::IsInCountDown() || !CanClick || r.isOnUI || !m_PanDrag.moved) return;
  if (r.startPoint().x > static_cast<float>(engine::Screen::width()) * kZoomAreaLeftRate)
    ChangeCameraDistanceByOffset(-r.deltaTranslation.y);
}

void GameTownSceneControl::OnZoomPanComplete(gestures::GkPanRecognizer&) { m_PanDrag.moved = false; }

void GameTownSceneControl::OnPan(gestures::GkTouchPadRecognizer& r) {
  if (script::DelayLuaFun::IsInCountDown() || !CanClick) return;
  if (m_PanDrag.Track(r.touchLocation(), m_PanMinDistance) && m_PanLeftCallback) m_PanLeftCallback(m_PanDrag.startPos);
}

void GameTownSceneControl::OnPanComplete(gestures::GkTouchPadRecognizer&) {
  m_PanDrag.End();
}

}  // namespace scenes
