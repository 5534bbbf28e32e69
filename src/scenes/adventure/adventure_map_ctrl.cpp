/*
 * Moves the camera along a curve and reports taps on scene objects. Pans and SetCurvePect write
 * only m_TargetPect; Update eases m_CurrentPect toward it, asks the curve for the pose there and
 * passes it to the camera module or to the plain camera. Awake chooses between those two and
 * creates the recognizers, so it has to run before OnEnable attaches them. Pans and taps are
 * ignored during the script countdown, which an accepted tap starts.
 */
#include "scenes/adventure/adventure_map_ctrl.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "camera/camera_module.h"
#include "core/game_manager.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "lua/stack.h"
#include "script/delay_lua_fun.h"
#include "script/lua_helper.h"
#include "ui/interaction/bubble_info.h"
#include "ui/tween/bezier_curve.h"

namespace scenes {

namespace {
using engine::Quaternion;
using engine::Vector3;
constexpr float kMinPanCm = 0.5f;

// A quaternion and its negative are the same rotation, so b is negated when the dot product is
// below zero, to turn the shorter way: at a dot of -0.9 the blend uses -b, whose dot with a is
// 0.9. A linear blend of two unit quaternions is in general shorter than one, hence the normalize.
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t) {
  const float sign = glm::dot(a, b) < 0.0f ? -1.0f : 1.0f;
  return glm::normalize(a * (1.0f - t) + b * (sign * t));
}
}  // namespace

AdventureMapCtrl::AdventureMapCtrl() = default;

// The recognizers are made in Awake, so both are still null if the component goes before that has
// run.
AdventureMapCtrl::~AdventureMapCtrl() {
  // The hub may keep the recognizers after this component has gone.
  if (m_PanRecognizer) m_PanRecognizer->gestureRecognizedEvent.Remove<&AdventureMapCtrl::OnPan>(this);
  if (m_TapRecognizer) m_TapRecognizer->gestureRecognizedEvent.Remove<&AdventureMapCtrl::OnTap>(this);
}

void AdventureMapCtrl::Awake() {
  ui::BubbleInfo::SetUICanvas3DObjShow(true);
  if (script::LuaHelper::GetGameManager()) {
    m_CameraModule = camera::FindCameraModule();
    // Update chooses its path by this flag, not by the pointer: if the module expires later,
    // Update stops there and does not turn to m_Camera, which is set only when there is no game
    // manager.
    m_HasCameraModule = !m_CameraModule.expired();
    if (!m_HasCameraModule) engine::Debug::LogError("[AdventureMapCtrl]the game manager has no \"CameraModule\"");
  } else {
    m_Camera = engine::Camera::main();
  }
  m_PanRecognizer = std::make_shared<gestures::GkPanRecognizer>(kMinPanCm);
  m_PanRecognizer->gestureRecognizedEvent.Add<&AdventureMapCtrl::OnPan>(this);
  m_TapRecognizer = std::make_shared<gestures::GkTapRecognizer>();
  m_TapRecognizer->boundaryFrame = gestures::GkRect::FullScreen();
  m_TapRecognizer->gestureRecognizedEvent.Add<&AdventureMapCtrl::OnTap>(this);
  m_Curve = engine::GameObject::FindObjectOfType<ui::BezierCurve>();
}

void AdventureMapCtrl::OnEnable() { AttachGestures(); }
void AdventureMapCtrl::OnDisable() { DetachGestures(); }
// Does nothing when OnDisable has already taken the tap recognizer off, since m_TapAdded is then
// false.
void AdventureMapCtrl::OnDestroy() { EnableTap(false); }

void AdventureMapCtrl::AttachGestures() {
  EnableTap(true);
  gestures::GestureKit::addGestureRecognizer(m_PanRecognizer);
}

void AdventureMapCtrl::DetachGestures() {
  EnableTap(false);
  gestures::GestureKit::removeGestureRecognizer(m_PanRecognizer);
}

void AdventureMapCtrl::EnableTap(bool on) {
  if (on) {
    // A request made while the component is disabled is dropped, not remembered; the next OnEnable
    // registers the recognizer itself.
    if (m_TapAdded || !isActiveAndEnabled() || !m_TapRecognizer) return;
    gestures::GestureKit::addGestureRecognizer(m_TapRecognizer);
    m_TapAdded = true;
  } else if (m_TapAdded) {
    gestures::GestureKit::removeGestureRecognizer(m_TapRecognizer);
    m_TapAdded = false;
  }
}

void AdventureMapCtrl::InitCallback(lua::LuaFunction callback, lua::LuaTable table) {
  m_TapCallback = std::move(callback);
  m_CallbackTable = std::move(table);
}

void AdventureMapCtrl::SetCurvePect(float pect) {
  if (!std::isfinite(pect)) {
    engine::Debug::LogWarning("[AdventureMapCtrl]CurvePect of no number (" + std::to_string(pect) +
                              ") refused, the camera keeps its place");
    return;
  }
  m_TargetPect = pect;
}

void AdventureMapCtrl::OnPan(gestures::GkPanRecognizer& recognizer) {
  if (script::DelayLuaFun::IsInCountDown() || recognizer.isOnUI) return;
  // A positive x delta moves back toward the curve's start: from 0.4, a delta of 100 over the
  // divisor 1000 gives 0.3. The clamp below also brings a target that SetCurvePect left outside 0
  // to 1 back into range at the next pan.
  float t = m_TargetPect - recognizer.deltaTranslation.x / m_PanDivisor;
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  m_TargetPect = t;
}

void AdventureMapCtrl::OnTap(gestures::GkTapRecognizer& recognizer) {
  // Tested before SetNow, so a tap made during the countdown does not prolong it.
  if (script::DelayLuaFun::IsInCountDown()) return;
  script::DelayLuaFun::SetNow();  // a tap on the UI starts the lock as well
  if (recognizer.isOnUI) return;
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  const engine::Vector2 at = recognizer.touchLocation();
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cam->ScreenPointToRay(Vector3(at.x, at.y, 0.0f)), hit, engine::Physics::kInfinity,
                                engine::Physics::DefaultRaycastLayers) ||
      !hit.collider)
    return;
  const std::string& name = hit.collider->gameObject()->name();
  if (m_TapCallback) m_TapCallback.Invoke<void>(m_CallbackTable, name);
  if (m_NativeTap) m_NativeTap(name);
}

void AdventureMapCtrl::EaseFraction() {
  // The step grows with the frame time: 0.02 s at speed 5 gives k = 0.1, which takes a shown 0.2
  // with target 0.7 to 0.25. From 0.2 s upward k is clamped to 1, so a long frame cannot overshoot
  // the target.
  const float k = engine::Clamp01(engine::Time::deltaTime() * m_LerpSpeed);
  // Eased in double: a target near the float's limit one way and a shown
  // fraction near it the other way are further apart than a float holds,
  // and the infinity (then no number) the shown fraction would take it
  // would keep for good. The eased value lies between the two, a float
  // again, and a full step lands on the target itself.
  const double kd = k;
  m_CurrentPect = static_cast<float>(static_cast<double>(m_CurrentPect) * (1.0 - kd) +
                                     static_cast<double>(m_TargetPect) * kd);
}

void AdventureMapCtrl::GetCurrentCamPosAndRot(Vector3& position, Vector3& angles) {
  ui::BezierCurve* curve = m_Curve.get();
  if (!curve) {
    // Without a track the camera stays where it is.
    if (!m_NoCurveLogged) engine::Debug::LogError("[AdventureMapCtrl]the scene has no BezierCurve");
    // Stays set, so the error is logged once for this component and not on every query.
    m_NoCurveLogged = true;
    position = Vector3(0.0f);
    angles = Vector3(0.0f);
    return;
  }
  position = curve->GetPointAt(m_CurrentPect, angles);
}

void AdventureMapCtrl::GetCurrentCamPosAndRot(Vector3& position, Quaternion& rotation) {
  Vector3 angles(0.0f);
  GetCurrentCamPosAndRot(position, angles);
  rotation = engine::Euler(angles);
}

void AdventureMapCtrl::Update() {
  // The easing is skipped too, so a target moved in the meantime is approached only once movement
  // is allowed again.
  if (!IsCanMoveCamera || !m_Curve) return;
  EaseFraction();
  Vector3 p(0.0f);
  Quaternion r = engine::kIdentity;
  GetCurrentCamPosAndRot(p, r);
  if (m_HasCameraModule) {
    std::shared_ptr<camera::CameraModule> module = m_CameraModule.lock();
    if (!module) return;
    const Vector3 held = module->Pos();
    // Leaves the module alone once the pose is reached: a squared distance below 1e-10 means less
    // than 0.00001 units apart, and a dot product this close to 1 means practically the same
    // rotation.
    if (glm::dot(held - p, held - p) < 1e-10f && glm::dot(module->Rot(), r) > 0.999999f) return;
    module->SetPos(p);
    module->SetRot(r);
    module->OnLateUpdate();
    return;
  }
  engine::Camera* cam = m_Camera.get();
  if (!cam) return;
  engine::Transform* t = cam->transform();
  // Here the pose is eased as well, after the fraction, so the plain camera trails the track
  // point: k = 0.1 covers a tenth of the remaining way in this frame. The module path above takes
  // the pose directly.
  const float k = engine::Clamp01(engine::Time::deltaTime() * m_LerpSpeed);
  t->SetPosition(engine::Lerp(t->position(), p, k));
  t->SetRotation(Nlerp(t->rotation(), r, k));
}

}  // namespace scenes
