// The level's touches: a tap recognizer whose taps are cast into the scene
// and reported hit by hit (nearest first), a pan recognizer kept registered
// for its settings, and a full-screen touch pad that reports where a moved
// touch began and keeps taps out while it lasts. The shared click throttle
// keeps taps apart; CanClick switches taps and touch-pad reports off.
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/time.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"
#include "scenes/adventure/level/adventure_level_ctrl.h"
#include "scenes/social/scene_gestures.h"
#include "script/delay_lua_fun.h"

namespace scenes {

void AdventureLevelCtrl::AddGestureRecognizers() {
  if (!m_TapRecognizer) {
    m_TapRecognizer = std::make_shared<gestures::GkTapRecognizer>(m_TapMaxDuration, m_TapMaxMovementCm);
    HookTapRecognizer();
  }
  if (!m_PanRecognizer) {
    m_PanRecognizer = std::make_shared<gestures::GkPanRecognizer>(kPanMinCm);
    HookPanRecognizer();
  }
  if (!m_TouchPadRecognizer) {
    m_TouchPadRecognizer = std::make_shared<gestures::GkTouchPadRecognizer>(ScreenRect());
    HookTouchPadRecognizer();
  }
}

gestures::GkRect AdventureLevelCtrl::ScreenRect() {
  return gestures::GkRect::Pixels(0.0f, 0.0f, static_cast<float>(engine::Screen::width()),
                                  static_cast<float>(engine::Screen::height()));
}

void AdventureLevelCtrl::HookTapRecognizer() {
  m_TapRecognizer->gestureRecognizedEvent.Add<&AdventureLevelCtrl::OnTap>(this);
  RegisterGesture(m_TapRecognizer);
}

void AdventureLevelCtrl::HookPanRecognizer() {
  m_PanRecognizer->gestureRecognizedEvent.Add<&AdventureLevelCtrl::OnPan>(this);
  m_PanRecognizer->gestureCompleteEvent.Add<&AdventureLevelCtrl::OnPanComplete>(this);
  m_PanRecognizer->set_minDistanceToPanCm(kPanMinCm);
  RegisterGesture(m_PanRecognizer);
}

void AdventureLevelCtrl::HookTouchPadRecognizer() {
  m_TouchPadRecognizer->gestureRecognizedEvent.Add<&AdventureLevelCtrl::OnTouchPad>(this);
  m_TouchPadRecognizer->gestureCompleteEvent.Add<&AdventureLevelCtrl::OnTouchPadComplete>(this);
  RegisterGesture(m_TouchPadRecognizer);
}

void AdventureLevelCtrl::RemoveGestureRecognizers() {
  DropGesture(m_TapRecognizer);
  DropGesture(m_PanRecognizer);
  DropGesture(m_TouchPadRecognizer);
}

// Out of the hub as by RemoveGestureRecognizers (its warnings too) and in
// again as by AddGestureRecognizers, in the same order, each in the state a
// new one starts in. The objects are kept and restarted: making them again
// at every reset allocated them, their lists and their handler lists. One
// that is running its own pass or event (a reset from a tap's script) is
// left to that pass and a new one takes its place, as before.
void AdventureLevelCtrl::RenewGestureRecognizers() {
  auto drop = [](const auto& r) {
    if (r) gestures::GestureKit::removeGestureRecognizer(r);
  };
  drop(m_TapRecognizer);
  drop(m_PanRecognizer);
  drop(m_TouchPadRecognizer);
  if (m_TapRecognizer && !m_TapRecognizer->busy())
    m_TapRecognizer->Restart(m_TapMaxDuration, m_TapMaxMovementCm);
  else
    m_TapRecognizer = std::make_shared<gestures::GkTapRecognizer>(m_TapMaxDuration, m_TapMaxMovementCm);
  HookTapRecognizer();
  if (m_PanRecognizer && !m_PanRecognizer->busy())
    m_PanRecognizer->Restart(kPanMinCm);
  else
    m_PanRecognizer = std::make_shared<gestures::GkPanRecognizer>(kPanMinCm);
  HookPanRecognizer();
  if (m_TouchPadRecognizer && !m_TouchPadRecognizer->busy())
    m_TouchPadRecognizer->Restart(ScreenRect());
  else
    m_TouchPadRecognizer = std::make_shared<gestures::GkTouchPadRecognizer>(ScreenRect());
  HookTouchPadRecognizer();
}

void AdventureLevelCtrl::SetPanCheckMoveValue(float moveValue, float minPanCm) {
  m_PanCheckMoveValue = moveValue;
  if (m_PanRecognizer) m_PanRecognizer->set_minDistanceToPanCm(minPanCm);
}

void AdventureLevelCtrl::AddExcludeOnKyrelGUIModuleList(const std::string& name) {
  if (m_TapRecognizer) gestures::GkAbstractGestureRecognizer::AddExcludeUIModuleList(name);
}

void AdventureLevelCtrl::OnTap(gestures::GkTapRecognizer& r) {
  if (script::DelayLuaFun::IsInCountDown()) return;
  // Only a tap that goes on to the scene starts the throttle's interval: a
  // tap dropped here must not hold back the next one.
  if (!CanClick || m_TouchPad.moved) return;
  script::DelayLuaFun::SetNow();
  std::vector<engine::RaycastHit>& hits = m_TapPicker.Cast(r.touchLocation());
  m_LastTapRay = m_TapPicker.lastRay();
  if (hits.empty()) return;
  // Held by reference first: a script called for one hit may destroy the
  // objects of the hits behind it.
  std::vector<engine::Ref<engine::GameObject>> objects;
  objects.reserve(hits.size());
  for (const engine::RaycastHit& hit : hits) objects.emplace_back(hit.gameObject());
  for (const auto& obj : objects) {
    if (!m_TapCallbackFunc) return;
    if (engine::GameObject* go = obj.get()) m_TapCallbackFunc(go);
  }
}

void AdventureLevelCtrl::OnTouchPad(gestures::GkTouchPadRecognizer& r) {
  if (script::DelayLuaFun::IsInCountDown() || !CanClick) return;
  if (m_TouchPad.Track(r.touchLocation(), m_PanCheckMoveValue) && m_PanLeftCallbackFunc)
    m_PanLeftCallbackFunc(m_TouchPad.startPos);
}

void AdventureLevelCtrl::OnTouchPadComplete(gestures::GkTouchPadRecognizer&) {
  m_TouchPad.End();
}

}  // namespace scenes
