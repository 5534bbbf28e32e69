#include "scenes/adventure/map_camera_ctrl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "camera/camera_module.h"
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"

namespace scenes {

namespace {
using engine::Vector3;
constexpr float kTapRayLength = 1000.0f;
constexpr float kMinPanCm = 0.5f;

float ClampAxis(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
}  // namespace

MapCameraCtrl::MapCameraCtrl()
    : _tapRecognizer(std::make_shared<gestures::GkTapRecognizer>()),
      _panRecognizer(std::make_shared<gestures::GkPanRecognizer>(kMinPanCm)) {
  // For the controller's whole life; Begin and End only register them.
  _tapRecognizer->gestureRecognizedEvent.Add<&MapCameraCtrl::OnTap>(this);
  _panRecognizer->gestureRecognizedEvent.Add<&MapCameraCtrl::OnPan>(this);
}

MapCameraCtrl::~MapCameraCtrl() {
  // The hub may hold the recognizers longer than this controller lives.
  _tapRecognizer->gestureRecognizedEvent.Remove<&MapCameraCtrl::OnTap>(this);
  _panRecognizer->gestureRecognizedEvent.Remove<&MapCameraCtrl::OnPan>(this);
  if (m_bBegun && gestures::GestureKit::existing()) {
    gestures::GestureKit::removeGestureRecognizer(_tapRecognizer);
    gestures::GestureKit::removeGestureRecognizer(_panRecognizer);
  }
}

camera::HeadLookCameraConfig* MapCameraCtrl::HeadLook() const {
  camera::HeadLookCameraConfigObj* obj = _headLookObj.get();
  return obj ? obj->m_Config.get() : nullptr;
}

void MapCameraCtrl::Begin() {
  if (m_bBegun) return;  // the zoom saved by the first Begin is the one to give back
  m_bBegun = true;
  _pathDistance = camera::HeadLookCamera::Patch_DistancePect;
  camera::HeadLookCamera::Patch_DistancePect = 0.0f;
  gestures::GestureKit::addGestureRecognizer(_tapRecognizer);
  gestures::GestureKit::addGestureRecognizer(_panRecognizer);
  camera::HeadLookCameraConfig* config = HeadLook();
  if (!config) {
    engine::Debug::LogError("[MapCameraCtrl]no head-look configuration: pans keep their last turn");
    return;
  }
  _dragRot = engine::Euler(0.0f, config->m_YawAngle, 0.0f);
}

void MapCameraCtrl::End() {
  // Without a Begin there is nothing to take out of the hub; the zoom still
  // goes back to the value kept, 0 when no Begin ever saved one.
  if (m_bBegun) {
    m_bBegun = false;
    gestures::GestureKit::removeGestureRecognizer(_tapRecognizer);
    gestures::GestureKit::removeGestureRecognizer(_panRecognizer);
  }
  camera::HeadLookCamera::Patch_DistancePect = _pathDistance;
}

void MapCameraCtrl::CameraFollowTarget(engine::Transform* node) {
  Target = node;
  camera::HeadLookCamera* follow = _camFollow.get();
  camera::HeadLookCameraConfig* config = HeadLook();
  if (!follow || !config) {
    engine::Debug::LogError("[MapCameraCtrl]CameraFollowTarget: no follow camera or head-look configuration");
    return;
  }
  follow->SetTarget(node, nullptr, false);
  follow->CameraAniState(true, false);
  follow->CameraAniState(false, false);
  config->m_CameraLookOffset = _playerLookPoint;
  follow->tempCameraChangeSpeed = config->m_CameraSpeed;
}

void MapCameraCtrl::MoveCameraOffset(const Vector3& offset, float duration, TweenDone onComplete) {
  camera::HeadLookCameraConfig* config = HeadLook();
  if (!config) {
    engine::Debug::LogError("[MapCameraCtrl]MoveCameraOffset: no head-look configuration");
    // There is no look offset to move; the caller still hears the move end
    // (a move of nothing, over no time), or a script that waits for it would
    // wait for good.
    if (onComplete) {
      ui::TweenPtr tween =
          ui::Tweens::DOVector([] { return Vector3(0.0f); }, [](const Vector3&) {}, Vector3(0.0f), 0.0f);
      std::weak_ptr<ui::Tween> self = tween;
      tween->OnComplete([self, done = std::move(onComplete)] {
        if (auto t = self.lock()) done(t);
      });
    }
    return;
  }
  Vector3 goal = config->CameraLookOffset() + offset;
  // A move by no number (a script's 0/0, or past any float) would leave the
  // look offset there: the follow camera holds still while it is, and the
  // pans' clamp keeps what is no number. The offset stays; the caller still
  // hears the move end.
  if (!engine::Finite(goal)) {
    engine::Debug::LogError("[MapCameraCtrl]MoveCameraOffset: an offset of no number, the look offset stays");
    goal = config->CameraLookOffset();
  }
  // A time past any number never ends, and its caller would wait for good.
  if (!std::isfinite(duration)) duration = 0.0f;
  engine::Ref<camera::HeadLookCameraConfig> held(config);
  ui::TweenPtr tween = ui::Tweens::DOVector(
      [held] { return held ? held->CameraLookOffset() : Vector3(0.0f); },
      [held](const Vector3& v) {
        if (held) held->SetCameraLookOffset(v);
      },
      goal, duration);
  if (onComplete) {
    std::weak_ptr<ui::Tween> self = tween;
    tween->OnComplete([self, done = std::move(onComplete)] {
      if (auto t = self.lock()) done(t);
    });
  }
}

bool MapCameraCtrl::CalcSceneBound(const std::vector<float>& points, const Vector3& offset, Vector3& min,
                                   Vector3& max) {
  constexpr float kMax = std::numeric_limits<float>::max();
  float minX = kMax, minZ = kMax, maxX = -kMax, maxZ = -kMax;
  bool any = false;
  for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
    const float x = points[i], z = points[i + 1];
    // A point where no number is bounds nothing: alone it would leave the
    // corners at the float's extremes, and every pan would throw the look
    // point to the far end of the range.
    if (!std::isfinite(x) || !std::isfinite(z)) continue;
    any = true;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minZ = std::min(minZ, z);
    maxZ = std::max(maxZ, z);
  }
  if (!any) return false;
  min = Vector3(minX + offset.x, 0.0f, minZ + offset.z);
  max = Vector3(maxX + offset.x, 0.0f, maxZ + offset.z);
  return true;
}

void MapCameraCtrl::InitSceneBound(const std::vector<float>& points) {
  if (points.size() % 2 != 0) {
    engine::Debug::LogError("[MapCameraCtrl]InitSceneBound: an odd number of values (" +
                            std::to_string(points.size()) + "), the bounds stay as they were");
    return;
  }
  if (points.empty()) {
    // A rectangle around no point would throw every pan to the far end of
    // the float range; without one the look point stays where it is.
    engine::Debug::LogWarning("[MapCameraCtrl]InitSceneBound: no points, pans keep the look point");
    m_bHasBounds = false;
    return;
  }
  if (!CalcSceneBound(points, BoundsOffset, _minCorner, _maxCorner)) {
    // Only points of no number: no rectangle, as for a list of none.
    engine::Debug::LogWarning("[MapCameraCtrl]InitSceneBound: no point is a number, pans keep the look point");
    m_bHasBounds = false;
    return;
  }
  m_bHasBounds = true;
}

Vector3 MapCameraCtrl::Clamp(const Vector3& value, const Vector3& min, const Vector3& max) {
  return Vector3(ClampAxis(value.x, min.x, max.x), value.y, ClampAxis(value.z, min.z, max.z));
}

engine::Camera* MapCameraCtrl::SceneCamera() {
  if (_sceneCam) return _sceneCam.get();
  engine::Camera* cam = nullptr;
  if (auto module = camera::FindCameraModule()) cam = module->GetCamera();
  if (!cam) cam = engine::Camera::main();
  _sceneCam = cam;
  return cam;
}

void MapCameraCtrl::OnTap(gestures::GkTapRecognizer& recognizer) {
  if (recognizer.isOnUI) return;
  engine::Camera* cam = SceneCamera();
  if (!cam) {
    engine::Debug::LogError("[MapCameraCtrl]no scene camera for the tap");
    return;
  }
  const engine::Vector2 at = recognizer.touchLocation();
  const engine::Ray ray = cam->ScreenPointToRay(Vector3(at.x, at.y, 0.0f));
  engine::GameObject* result = nullptr;
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(ray, hit, kTapRayLength, EventLayer) && hit.collider)
    result = hit.collider->gameObject();
  if (OnTapAction) OnTapAction(result);
}

void MapCameraCtrl::OnPan(gestures::GkPanRecognizer& recognizer) {
  if (recognizer.isOnUI) return;
  Vector3 d = Vector3(-recognizer.deltaTranslation.x, 0.0f, -recognizer.deltaTranslation.y) * DragSpeed;
  d = _dragRot * d;
  d.y = 0.0f;
  if (engine::Transform* target = Target.get()) {
    camera::HeadLookCameraConfig* config = HeadLook();
    if (!config) {
      engine::Debug::LogError("[MapCameraCtrl]pan: no head-look configuration");
    } else if (m_bHasBounds) {
      const Vector3 at = target->position();
      const Vector3 p = Clamp(at + config->m_CameraLookOffset + d, _minCorner, _maxCorner);
      config->m_CameraLookOffset = p - at;
    }
  }
  if (OnPanAction) OnPanAction(d.x, d.z);
}

}  // namespace scenes
