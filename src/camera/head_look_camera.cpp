/*
 * Moves the follow camera one step per frame: SetTarget picks the mode and the configuration to
 * head for, and FollowStep blends a private copy of that configuration towards it, derives a
 * position and look direction, and writes pose and field of view into the camera module. The
 * configuration is read live, so edits to it show up in the next step. CameraAniState switches the
 * module off for an animation and later starts a resume, which the next completed non-immediate
 * step turns into an offset and a speed ramp that Update advances. The zoom is static and thus
 * shared by all instances.
 */
#include "camera/head_look_camera.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <stdexcept>

#include "camera/camera_math.h"
#include "camera/camera_module.h"
#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "ui/tween/bezier_curve.h"

namespace camera {

// Zero means not chosen yet; Awake then seeds it.
float HeadLookCamera::Patch_DistancePect = 0.0f;

namespace {

constexpr float kRampFrom = 1.0f;
constexpr float kRampTo = 10.0f;
constexpr float kRampSeconds = 1.0f;

engine::Quaternion PitchYaw(float pitch, float yaw) { return engine::Euler(pitch, yaw, 0.0f); }

// Every value of a configuration that the follow blends towards is a number.
bool Followable(const HeadLookCameraConfig& c) {
  for (float v : {c.m_CameraSpeed, c.m_ChangeSpeed, c.m_CameraFOV, c.m_Distance, c.m_YawAngle, c.m_PitchAngle,
                  c.m_DistancePect, c.m_DistancePectMin})
    if (!std::isfinite(v)) return false;
  if (!engine::Finite(c.m_CameraLookOffset)) return false;
  // LerpToNewCurve blends these points into the live anchors, which would hold on to a NaN just as
  // the scalar blends would.
  for (const engine::Vector3& p : c.CurvePoints)
    if (!engine::Finite(p)) return false;
  return true;
}

}  // namespace

void HeadLookCamera::Awake() {
  // The first camera to wake sets the shared zoom; later ones find it non-zero and leave it as the
  // player has it.
  if (Patch_DistancePect == 0.0f) Patch_DistancePect = m_DistancePect_Init;
  if (!m_ConfigObj) {
    if (auto* obj = GetComponent<HeadLookCameraConfigObj>()) {
      m_ConfigObj = obj;
      obj->SetHasCurve(true);
    }
  }
  m_Hits.reserve(16);
}

CameraModule* HeadLookCamera::GetCameraModule() {
  // The module is held weakly, so an expired one is looked up again. The returned raw pointer
  // carries no ownership and is fetched anew for each use.
  if (auto m = m_CameraModule.lock()) return m.get();
  auto m = FindCameraModule();
  m_CameraModule = m;
  return m.get();
}

void HeadLookCamera::Update() {
  // The ramp goes first, so the step already uses this frame's speed, and on the ramp's last frame
  // returns to the configured one.
  AdvanceSpeedTween(engine::Time::deltaTime());
  FollowStep(engine::Time::deltaTime(), false);
}

void HeadLookCamera::AdvanceSpeedTween(float dt) {
  if (!m_RampActive) return;
  m_RampTime += dt;
  // Linear in time: 0.5 s into the ramp the speed is 1 + 9 * 0.5 = 5.5. The clamp stops it at 10
  // when a long frame overshoots the end.
  tempCameraChangeSpeed = kRampFrom + (kRampTo - kRampFrom) * engine::Clamp01(m_RampTime / kRampSeconds);
  if (m_RampTime >= kRampSeconds) OnSpeedTweenComplete();
}

void HeadLookCamera::OnSpeedTweenComplete() {
  m_RampActive = false;
  m_SpeedTweenRunning = false;
}

void HeadLookCamera::SetTarget(engine::Transform* target, std::shared_ptr<HeadLookCameraConfig> config,
                               bool isArea) {
  m_Target = target;
  if (config && !isArea) {
    m_TargetConfig = std::move(config);
    m_UseCurve = false;
    // A zero offset tells the first orbit step to record a new one.
    m_ReturnOffset = engine::vec::zero;
    m_CameraType = HeadLookCameraType::Point;
  } else {
    // Leaving orbit, the angles and distances jump to the new configuration at once, while the
    // position still eases back through m_ReturnOffset.
    if (m_CameraType == HeadLookCameraType::Point) m_SnapConfig = true;
    if (config) {
      m_TargetConfig = std::move(config);
      m_CameraType = HeadLookCameraType::Area;
    } else {
      HeadLookCameraConfigObj* obj = m_ConfigObj.get();
      m_TargetConfig = obj ? obj->m_Config : nullptr;
      m_CameraType = HeadLookCameraType::Player;
    }
    m_UseCurve = true;
  }
  // Made once, then only blended. The copy leaves change speed, zoom and minimum zoom at their
  // defaults, which the first step corrects because m_SnapConfig starts out true.
  if (!m_NowConfig && m_TargetConfig) m_NowConfig = std::make_unique<HeadLookCameraConfig>(*m_TargetConfig);
}

void HeadLookCamera::FollowStep(float deltaTime, bool force) {
  engine::Transform* target = m_Target.get();
  // Written as a negated comparison so that a NaN frame time is turned away along with zero and
  // negative ones.
  if (!(deltaTime > 0.0f) || !target) return;
  CameraModule* module = GetCameraModule();
  if (!module || (!module->Enable && !force)) return;
  HeadLookCameraConfig* want = m_TargetConfig.get();
  if (!want || !m_NowConfig) return;
  HeadLookCameraConfig& now = *m_NowConfig;
  // A configuration given no number (for a frame, a script's slip) is not
  // followed: the blends keep what they reach, so one such step would keep
  // the camera at no number for good.
  if (!Followable(*want)) return;

  if (m_SnapConfig || ChangeCameraImmediately) {
    m_SnapConfig = false;
    now.m_CameraSpeed = want->m_CameraSpeed;
    now.m_ChangeSpeed = want->m_ChangeSpeed;
    now.m_CameraFOV = want->m_CameraFOV;
    now.m_Distance = want->m_Distance;
    now.m_YawAngle = want->m_YawAngle;
    now.m_PitchAngle = want->m_PitchAngle;
    now.m_DistancePect = want->m_DistancePect;
    now.m_CameraLookOffset = want->m_CameraLookOffset;
    now.m_DistancePectMin = want->m_DistancePectMin;
  }
  m_CurChangeSpeed = want->m_ChangeSpeed;
  // Share of the remaining gap closed in this step: a change speed of 1 at 0.02 s gives 0.02, or 2
  // percent.
  const float k = m_CurChangeSpeed * deltaTime;
  now.m_CameraSpeed = engine::Lerp(now.m_CameraSpeed, want->m_CameraSpeed, k);
  now.m_CameraFOV = engine::Lerp(now.m_CameraFOV, want->m_CameraFOV, k);
  now.m_Distance = engine::Lerp(now.m_Distance, want->m_Distance, k);
  now.m_YawAngle = engine::Lerp(now.m_YawAngle, want->m_YawAngle, k);
  now.m_PitchAngle = engine::Lerp(now.m_PitchAngle, want->m_PitchAngle, k);
  now.m_DistancePect = engine::Lerp(now.m_DistancePect, want->m_DistancePect, k);
  now.m_CameraLookOffset = engine::Lerp(now.m_CameraLookOffset, want->m_CameraLookOffset, k);

  const engine::Vector3 targetPos = target->position();
  // A target where no number is (for a frame, a script's slip) is not
  // followed: every blend below starts from where the last step left the
  // camera, so one such step would leave it there for good.
  if (!engine::Finite(targetPos)) return;
  m_LookPoint = targetPos + now.m_CameraLookOffset;
  engine::Vector3 next;
  if (m_UseCurve) {
    HeadLookCameraConfigObj* obj = m_ConfigObj.get();
    ui::BezierCurve* curve = nullptr;
    if (obj) {
      engine::Transform* root = obj->CurveRootObj()->transform();
      // The root has to be placed before the curve is sampled below, since the anchors are local
      // to it and the sample is used as a world position.
      root->SetPositionAndRotation(m_LookPoint, PitchYaw(now.m_PitchAngle, now.m_YawAngle));
      obj->LerpToNewCurve(want->CurvePoints, k);
      curve = obj->Curve();
    }
    // Only raises the zoom, gradually: 10 with a minimum of 20 and k = 0.02 becomes 10.2. The
    // upper limit is kept by ChangeCameraDistanceByOffset.
    if (Patch_DistancePect < want->m_DistancePectMin)
      Patch_DistancePect = engine::Lerp(Patch_DistancePect, want->m_DistancePectMin, k);
    now.m_DistancePect = Patch_DistancePect;
    m_BasePos = engine::vec::zero;
    if (curve) {
      engine::Vector3 dir;
      // The zoom is a percentage and the curve takes a fraction, so 50 samples at 0.5.
      m_BasePos = curve->GetPointAt(Patch_DistancePect / 100.0f, dir);
    }
    if (m_BasePos.y < m_LookPoint.y) m_BasePos.y = m_LookPoint.y;
    // Skips blocking, easing and the field of view for this step. The request is cleared only
    // here, so one made in orbit mode stays pending until a curve step.
    if (ChangeCameraImmediately) {
      module->SetPos(m_BasePos);
      module->SetRot(LookAlong(m_LookPoint - m_BasePos, module->Rot()));
      m_ReturnOffset = engine::vec::zero;
      ChangeCameraImmediately = false;
      m_ResumePos = m_BasePos;
      return;
    }
    m_ReturnOffset = engine::Lerp(m_ReturnOffset, engine::vec::zero, k);
    next = m_BasePos + m_ReturnOffset;
  } else {
    // Uses the target angles, not the blended ones; the easing comes from the position blend
    // below. A distance of 20 at 50 percent puts the camera 10 units out.
    const engine::Vector3 d = PitchYaw(want->m_PitchAngle, want->m_YawAngle) * engine::vec::back;
    m_BasePos = targetPos + d * want->m_Distance * want->m_DistancePect / 100.0f;
    // Remembers how far orbit lies from the position before it. An offset of 8 units is added to
    // the curve position on return and shrinks by k each step, so with k = 0.1 the first one uses
    // 7.2.
    if (engine::Approximately(m_ReturnOffset, engine::vec::zero)) m_ReturnOffset = m_BasePos - m_SmoothedPos;
    next = engine::Lerp(m_SmoothedPos, m_BasePos, k);
  }
  // m_SmoothedPos keeps the unobstructed path. The block, height and resume adjustments below
  // change only m_WantedPos and so do not feed into the next orbit blend.
  m_WantedPos = m_SmoothedPos = next;
  m_LookDir = m_LookPoint - m_WantedPos;

  m_Blocked = false;
  if (IsUseCameraBlock) {
    m_BlockPoint = m_WantedPos;
    const engine::Vector3 away = -m_LookDir;
    const float reach = glm::distance(targetPos, m_WantedPos);
    const float len = glm::length(away);
    m_Hits.clear();
    // Guards the division by len and skips a cast of no length.
    if (len > 1e-6f && reach > 0.0f) {
      engine::Ray ray;
      ray.origin = targetPos;
      ray.direction = away / len;
      engine::Physics::RaycastAll(ray, m_Hits, reach, engine::Physics::AllLayers);
      // The loop below stops at the first tagged hit, so that one must be the nearest.
      std::sort(m_Hits.begin(), m_Hits.end(),
                [](const engine::RaycastHit& a, const engine::RaycastHit& b) { return a.distance < b.distance; });
    }
    for (const engine::RaycastHit& hit : m_Hits) {
      engine::GameObject* go = hit.gameObject();
      if (go && go->CompareTag(kBlockTag)) {
        m_BlockPoint = hit.point;
        m_Blocked = true;
        break;
      }
    }
    if (m_Blocked) {
      m_WantedPos = m_BlockPoint;
      m_LookDir = m_LookPoint - m_BlockPoint;
    } else {
      // Starting from the module's position lets the camera drift back out after an obstruction
      // instead of jumping.
      m_WantedPos = engine::Lerp(module->Pos(), m_WantedPos, now.m_CameraSpeed * deltaTime);
    }
  }
  // Comes after blocking so that a hit point below the target is lifted too.
  if (m_WantedPos.y < targetPos.y) m_WantedPos.y = targetPos.y;

  // Must wait until m_WantedPos is final, because the offset is measured from it. Adding the
  // offset makes the blend begin near m_ResumePos and fade to the follow position as the offset
  // decays.
  if (m_Resuming) {
    m_ResumeOffset = m_ResumePos - m_WantedPos;
    m_Resuming = false;
    tempCameraChangeSpeed = kRampFrom;
    m_SpeedTweenRunning = true;
    m_RampActive = true;
    m_RampTime = 0.0f;
  }
  if (!m_SpeedTweenRunning) tempCameraChangeSpeed = now.m_CameraSpeed;
  m_ResumeOffset = engine::Lerp(m_ResumeOffset, engine::vec::zero, k);
  const float s = tempCameraChangeSpeed * deltaTime;
  module->SetPos(engine::Lerp(module->Pos(), m_WantedPos + m_ResumeOffset, s));
  module->SetFov(now.m_CameraFOV);
  // While blocked the camera keeps its rotation and only the position moves.
  if (!m_Blocked) {
    const engine::Quaternion current = module->Rot();
    module->SetRot(Nlerp(current, LookAlong(m_LookDir, current), s));
  }
}

void HeadLookCamera::CameraAniState(bool isPlaying, bool updateNow) {
  CameraModule* module = GetCameraModule();
  if (!module) return;
  // Only a module that is switched off is resumed, so repeating the call with false does not
  // restart the ramp.
  if (!isPlaying && !module->Enable) {
    if (engine::Camera* cam = module->GetCamera()) {
      m_Resuming = true;
      if (updateNow) {
        // Enable is still false at this point, hence the forced step. m_Resuming is set beforehand
        // because the step consumes it.
        FollowStep(engine::Time::deltaTime(), true);
      } else {
        engine::Transform* t = cam->transform();
        m_ResumePos = t->position();
        // The module takes over the pose the animation left on the camera, so the next blend
        // starts from there.
        module->SetPos(t->position());
        module->SetRot(t->rotation());
      }
    }
  }
  module->Enable = !isPlaying;
}

void HeadLookCamera::ChangeCameraDistanceByOffset(float offset) {
  // With the default scale of 0.02, an offset of 100 moves the zoom from 50 to 52. A result under
  // the minimum is lifted to it at once, not eased as in FollowStep.
  float v = Patch_DistancePect + m_ZoomScale * offset;
  if (v > 100.0f) v = 100.0f;
  else if (m_TargetConfig && v < m_TargetConfig->m_DistancePectMin) v = m_TargetConfig->m_DistancePectMin;
  Patch_DistancePect = v;
}

engine::Vector3 HeadLookCamera::getPoint(const std::vector<engine::Vector3>& points, float t) {
  if (points.size() < 4) throw std::out_of_range("HeadLookCamera.getPoint: fewer than 4 points");
  // Neighbouring segments share an end point: 7 points make 2 segments. Points beyond the last
  // full segment are ignored, such as the eighth of 8.
  const int n = static_cast<int>((points.size() - 1) / 3);
  auto seg = [&](int i, float u) {
    const engine::Vector3& p0 = points[static_cast<std::size_t>(3 * i)];
    const engine::Vector3& p1 = points[static_cast<std::size_t>(3 * i + 1)];
    const engine::Vector3& p2 = points[static_cast<std::size_t>(3 * i + 2)];
    const engine::Vector3& p3 = points[static_cast<std::size_t>(3 * i + 3)];
    const float v = 1.0f - u;
    return v * v * v * p0 + 3.0f * v * v * u * p1 + 3.0f * v * u * u * p2 + u * u * u * p3;
  };
  // At t = 1 the index below would equal n and read past the last segment.
  if (t >= 1.0f) return seg(n - 1, 1.0f);
  if (t < 0.0f) t = 0.0f;
  const float x = static_cast<float>(n) * t;
  const int i = static_cast<int>(x);
  // With 2 segments, t = 0.75 gives x = 1.5: segment 1 at its halfway point.
  return seg(i, x - static_cast<float>(i));
}

namespace {
// The shared zoom.
[[maybe_unused]] const engine::ResetRegistration kReset{"camera::HeadLookCamera", engine::reset_rank::kWorld,
                                                        [] { HeadLookCamera::Patch_DistancePect = 0.0f; }};
}  // namespace

}  // namespace camera
