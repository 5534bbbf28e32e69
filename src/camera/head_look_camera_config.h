#pragma once
// What the follow camera needs to frame a target: field of view, orbit
// distance and angles, the look offset, blend speeds, the limits of the
// shared zoom, an optional curve along which the camera slides, and the sound
// that belongs to a configured object. HeadLookCameraConfigObj, placed on a
// scene object (a point of interest, a region, the scene controller), owns
// one configuration, the curve it describes (on the child "CurveRoot") and
// the object's sound. Configurations are shared by reference and read live.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace engine {
class AudioSource;
}

namespace ui {
class BezierCurve;
}

namespace camera {

enum class HeadLookCameraType { None = 0, Player = 1, Point = 2, Area = 3 };

class HeadLookCameraConfig : public engine::Object {
 public:
  HeadLookCameraConfig() = default;
  // Starts from the defaults and takes the kind, field of view, distance,
  // angles, camera speed, look offset, action delay, sound and curve flag;
  // the rest keeps its defaults (the camera snaps what it needs).
  HeadLookCameraConfig(const HeadLookCameraConfig& other);
  // Every field (what scripts assign to a configuration object).
  void AssignAll(const HeadLookCameraConfig& other);

  std::string m_Name;
  HeadLookCameraType m_HeadLookCameraType = HeadLookCameraType::None;
  int m_Level = 0;
  float m_CameraFOV = 45.0f;
  float m_Distance = 20.0f;
  float m_YawAngle = -15.0f;
  float m_PitchAngle = 30.0f;
  float m_CameraSpeed = 10.0f;
  float m_ChangeSpeed = 1.0f;
  float m_DistancePectMin = 20.0f;
  engine::Vector3 m_CameraLookOffset{0.0f};
  float m_ActionTimeDelay = -1.0f;
  int m_AudioID = -1;
  float m_MaxDis = -1.0f;
  // Pairs of (anchor local position, anchor first handle) in the curve root's space.
  std::vector<engine::Vector3> CurvePoints;
  float m_DistancePect = 100.0f;
  bool m_HasCurve = false;

  float CameraSpeed() const { return m_CameraSpeed; }
  void SetCameraSpeed(float s) { m_CameraSpeed = s; }
  const engine::Vector3& CameraLookOffset() const { return m_CameraLookOffset; }
  void SetCameraLookOffset(const engine::Vector3& v) { m_CameraLookOffset = v; }
};

class HeadLookCameraConfigObj : public engine::Behaviour {
 public:
  static constexpr const char* kCurveRootName = "CurveRoot";

  bool m_IsSetConfigToTarget = true;
  std::shared_ptr<HeadLookCameraConfig> m_Config = std::make_shared<HeadLookCameraConfig>();
  int m_PointStride = 2;

  void Awake() override;

  bool HasCurve() const { return m_Config->m_HasCurve; }
  void SetHasCurve(bool has);
  // The child "CurveRoot" (made at the object's origin when missing), first among its siblings.
  engine::GameObject* CurveRootObj();
  ui::BezierCurve* Curve() const { return m_Curve.get(); }

  // Moves the anchors a step towards the points (position, handle pairs);
  // only a point array of two vectors per anchor of the curve counts.
  void LerpToNewCurve(const std::vector<engine::Vector3>& points, float t);
  // Rebuilds the curve from the points (an odd or empty array is ignored).
  void LoadToCurve(const std::vector<engine::Vector3>& points);

  // The configuration's sound at this object, once while it sounds; the
  // stop leaves alone a source that has gone on to serve another sound.
  void PlaySound();
  void StopSound();
  // The sound while it is still this object's.
  engine::AudioSource* Sound() const;
  // A looping sound ends with the object that placed it.
  void OnDestroy() override { StopSound(); }

 private:
  void RefreshCurve();
  bool CheckCurve();

  engine::Ref<ui::BezierCurve> m_Curve;
  engine::Ref<engine::GameObject> m_CurveRoot;
  engine::Ref<engine::AudioSource> m_AudioSource;
  std::uint64_t m_AudioPlayId = 0;
  bool m_bCurveErrorLogged = false;
};

}  // namespace camera
