/*
 * Holds the framing values of a follow target and keeps the curve and the sound that belong to
 * them. The curve lives on a child object that is found or made on demand; SetHasCurve builds or
 * destroys it, and the methods that move or reload its anchors first pass through CheckCurve. The
 * sound is tracked as a source plus a play id, since the source alone does not prove that it still
 * plays this object's sound.
 */
#include "camera/head_look_camera_config.h"

#include "camera/upper_layers.h"
#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "ui/tween/bezier_curve.h"

namespace camera {

// The base is built new and not copied. Name, level, change speed, both zoom values and the curve
// points are left out, so a user of the copy has to fill in those it needs, as the follow camera
// does by snapping.
HeadLookCameraConfig::HeadLookCameraConfig(const HeadLookCameraConfig& o) : engine::Object() {
  m_HeadLookCameraType = o.m_HeadLookCameraType;
  m_CameraFOV = o.m_CameraFOV;
  m_Distance = o.m_Distance;
  m_YawAngle = o.m_YawAngle;
  m_PitchAngle = o.m_PitchAngle;
  m_CameraSpeed = o.m_CameraSpeed;
  m_CameraLookOffset = o.m_CameraLookOffset;
  m_ActionTimeDelay = o.m_ActionTimeDelay;
  m_AudioID = o.m_AudioID;
  m_MaxDis = o.m_MaxDis;
  m_HasCurve = o.m_HasCurve;
}

// Writes into the existing object, so everyone sharing it sees the new values. A field added to
// the class has to be added here by hand.
void HeadLookCameraConfig::AssignAll(const HeadLookCameraConfig& o) {
  if (&o == this) return;
  m_Name = o.m_Name;
  m_HeadLookCameraType = o.m_HeadLookCameraType;
  m_Level = o.m_Level;
  m_CameraFOV = o.m_CameraFOV;
  m_Distance = o.m_Distance;
  m_YawAngle = o.m_YawAngle;
  m_PitchAngle = o.m_PitchAngle;
  m_CameraSpeed = o.m_CameraSpeed;
  m_ChangeSpeed = o.m_ChangeSpeed;
  m_DistancePectMin = o.m_DistancePectMin;
  m_CameraLookOffset = o.m_CameraLookOffset;
  m_ActionTimeDelay = o.m_ActionTimeDelay;
  m_AudioID = o.m_AudioID;
  m_MaxDis = o.m_MaxDis;
  CurvePoints = o.CurvePoints;
  m_DistancePect = o.m_DistancePect;
  m_HasCurve = o.m_HasCurve;
}

void HeadLookCameraConfigObj::Awake() { m_Config->m_Name = gameObject()->name(); }

void HeadLookCameraConfigObj::SetHasCurve(bool has) {
  // The flag comes first because RefreshCurve decides by it.
  m_Config->m_HasCurve = has;
  RefreshCurve();
}

engine::GameObject* HeadLookCameraConfigObj::CurveRootObj() {
  // The child is searched for by name once and then remembered, so an authored root is reused and
  // no second one is made.
  if (!m_CurveRoot) {
    engine::Transform* t = transform();
    engine::Transform* found = nullptr;
    for (int i = 0; i < t->childCount(); ++i)
      if (t->GetChild(i)->gameObject()->name() == kCurveRootName) {
        found = t->GetChild(i);
        break;
      }
    if (!found) {
      engine::GameObject* root = engine::GameObject::Create(kCurveRootName);
      found = root->transform();
      found->SetParent(t, true);
      // The local pose is set after parenting, so whatever the parenting made of it is replaced
      // and the root sits exactly on its parent.
      found->SetLocalPosition(engine::vec::zero);
      found->SetLocalRotation(engine::kIdentity);
      found->SetLocalScale(engine::vec::one);
    }
    m_CurveRoot = found->gameObject();
  }
  m_CurveRoot->transform()->SetAsFirstSibling();
  return m_CurveRoot.get();
}

void HeadLookCameraConfigObj::RefreshCurve() {
  if (!m_Config->m_HasCurve) {
    // The curve component sits on the root and goes with it; both references are dropped
    // afterwards so that switching the curve on again starts afresh.
    if (engine::GameObject* root = m_CurveRoot.get()) engine::Object::DestroyImmediate(root);
    m_Curve.reset();
    m_CurveRoot.reset();
    return;
  }
  // A newly enabled curve may report an error again.
  m_bCurveErrorLogged = false;
  if (m_Curve) return;
  engine::GameObject* root = CurveRootObj();
  ui::BezierCurve* curve = root->GetComponent<ui::BezierCurve>();
  if (!curve) curve = root->AddComponent<ui::BezierCurve>();
  m_Curve = curve;
  if (curve->pointCount() > 0) return;  // an authored curve stays as it is
  curve->drawColor = {1.0f, 0.0f, 0.0f, 1.0f};
  struct Anchor {
    engine::Vector3 pos, handle;
  };
  // Default path in the root's space, from the look point back to 30 units behind it. Its three
  // anchors match a CurvePoints list of six vectors.
  static constexpr Anchor kDefault[] = {
      {{0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 4.0f}},
      {{0.0f, -3.0f, -18.0f}, {0.0f, 0.0f, 2.0f}},
      {{0.0f, 0.0f, -30.0f}, {0.0f, -2.0f, 0.0f}},
  };
  for (int i = 0; i < 3; ++i) curve->AddPointAt(engine::vec::zero, true);
  for (int i = 0; i < 3; ++i) {
    ui::BezierPoint* p = (*curve)[i];
    p->set_localPosition(kDefault[i].pos);
    p->set_handle1(kDefault[i].handle);
  }
  // Gives the new curve the configured direction until a follow step turns the root itself.
  root->transform()->SetLocalRotation(engine::Euler(m_Config->m_PitchAngle, m_Config->m_YawAngle, 0.0f));
}

bool HeadLookCameraConfigObj::CheckCurve() {
  if (m_Config->m_HasCurve && m_Curve) {
    m_bCurveErrorLogged = false;
    return true;
  }
  // Told once: the follow camera asks every frame, and a switched-off curve
  // stays off until a curve is given again.
  if (!m_bCurveErrorLogged) {
    m_bCurveErrorLogged = true;
    engine::Debug::LogError(std::string("m_HasCurve[") + (m_Config->m_HasCurve ? "True" : "False") +
                            "],m_Curve == " + (m_Curve ? m_Curve->gameObject()->name() : std::string("null")));
  }
  return false;
}

void HeadLookCameraConfigObj::LerpToNewCurve(const std::vector<engine::Vector3>& points, float t) {
  if (!CheckCurve()) return;
  const int n = static_cast<int>(points.size());
  // Also covers a configuration without points: the curve then keeps its present shape.
  if (n < 1 || m_PointStride <= 0 || n % m_PointStride != 0) return;
  ui::BezierCurve* curve = m_Curve.get();
  // Two vectors belong to each anchor, so 6 vectors fit only a curve of 3; anchor 2 reads entries
  // 4 and 5.
  if (curve->pointCount() != n / 2) return;
  // Keeps a long frame from carrying the anchors past their goal.
  const float k = engine::Clamp01(t);
  for (int b = 0; b < curve->pointCount(); ++b) {
    ui::BezierPoint* p = (*curve)[b];
    if (!p) continue;
    p->set_localPosition(engine::Lerp(p->localPosition(), points[static_cast<std::size_t>(2 * b)], k));
    p->set_handle1(engine::Lerp(p->handle1(), points[static_cast<std::size_t>(2 * b + 1)], k));
  }
}

void HeadLookCameraConfigObj::LoadToCurve(const std::vector<engine::Vector3>& points) {
  if (!CheckCurve()) return;
  const std::size_t n = points.size();
  if (n < 1 || n % 2 != 0) return;
  ui::BezierCurve* curve = m_Curve.get();
  // Cleared only after the checks, so a rejected list leaves the old curve in place.
  curve->ClearPoint();
  for (std::size_t a = 0; a < n; a += 2) {
    curve->AddPointAt(points[a], true);
    curve->lastPt()->set_handle1(points[a + 1]);
  }
}

engine::AudioSource* HeadLookCameraConfigObj::Sound() const {
  engine::AudioSource* source = m_AudioSource.get();
  IAudioLayer* audio = GetUpperLayers().audio;
  // Without an audio layer or a play id there is nothing to compare, and the stored source is
  // returned as it is.
  if (!source || !audio || m_AudioPlayId == 0) return source;
  // If the stored id is 7 and the source now plays 9, it serves another sound and is no longer
  // reported as this one.
  return audio->PlayIdOf(source) == m_AudioPlayId ? source : nullptr;
}

void HeadLookCameraConfigObj::PlaySound() {
  // A negative id, the default, means no sound; 0 is a usable id.
  if (m_Config->m_AudioID < 0 || Sound()) return;
  IAudioLayer* audio = GetUpperLayers().audio;
  if (!audio) return;
  m_AudioSource = audio->PlaySound(m_Config->m_AudioID, transform()->position(), m_Config->m_MaxDis);
  m_AudioPlayId = audio->PlayIdOf(m_AudioSource.get());
}

void HeadLookCameraConfigObj::StopSound() {
  engine::AudioSource* source = Sound();
  if (source)
    if (IAudioLayer* audio = GetUpperLayers().audio) audio->StopSound(source);
  // Forgotten even when nothing was stopped, so a later PlaySound begins with a clean state.
  m_AudioSource.reset();
  m_AudioPlayId = 0;
}

}  // namespace camera
