#pragma once
// The follow camera of the town, island and map scenes. Every frame it works
// out where the scene camera should be and where it should look, and writes
// that pose and the field of view into the camera module. In the curve modes
// (Player, Area) the camera slides along the Bezier curve of its
// configuration object, whose root stands at the look point turned by the
// configuration's yaw and pitch, at the shared zoom Patch_DistancePect; in
// orbit mode (Point) it sits at a fixed direction and distance from a point of
// interest. Changes of target and configuration blend in at the configured
// speeds; with blocking on, a collider tagged "Block_01" between the target
// and the camera pulls the camera in to the hit point.
#include <memory>
#include <vector>

#include "camera/head_look_camera_config.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"

namespace camera {

class CameraModule;

class HeadLookCamera : public engine::Behaviour {
 public:
  static constexpr const char* kBlockTag = "Block_01";

  // The zoom in percent of the curve's length, one for the whole client.
  static float Patch_DistancePect;

  float m_DistancePect_Init = 50.0f;
  float m_ZoomScale = 0.02f;
  bool IsUseCameraBlock = false;
  // Place the camera at once on the next curve step.
  bool ChangeCameraImmediately = false;
  // Per-second blend of the final pose; the map scene sets it when it retargets.
  float tempCameraChangeSpeed = 0.0f;

  void Awake() override;
  void Update() override;

  // A configuration with isArea false orbits the target (Point); otherwise
  // the camera follows along the curve of the given region configuration
  // (Area) or of its own configuration object (Player).
  void SetTarget(engine::Transform* target, std::shared_ptr<HeadLookCameraConfig> config, bool isArea);
  // true hands the camera to a camera animation (the module stops applying
  // the follow pose); false takes it back, blending in from where the
  // animation left it (updateNow runs one step at once).
  void CameraAniState(bool isPlaying, bool updateNow);
  void ChangeCameraDistanceByOffset(float offset);
  const HeadLookCameraConfig* NowConfig() const { return m_NowConfig.get(); }

  // One follow step (the engine's frame runs it with the scaled frame time).
  void FollowStep(float deltaTime, bool force);

  // A chain of cubic Bezier segments over 3n + 1 points (std::out_of_range
  // for fewer than 4).
  static engine::Vector3 getPoint(const std::vector<engine::Vector3>& points, float t);

  bool Blocked() const { return m_Blocked; }
  const engine::Vector3& WantedPos() const { return m_WantedPos; }
  HeadLookCameraType CameraType() const { return m_CameraType; }
  // The configuration the camera is heading for, and what it follows.
  const std::shared_ptr<HeadLookCameraConfig>& TargetConfig() const { return m_TargetConfig; }
  engine::Transform* Target() const { return m_Target.get(); }
  bool SpeedTweenRunning() const { return m_SpeedTweenRunning; }

 private:
  CameraModule* GetCameraModule();
  void OnSpeedTweenComplete();
  void AdvanceSpeedTween(float dt);

  engine::Ref<engine::Transform> m_Target;
  engine::Ref<HeadLookCameraConfigObj> m_ConfigObj;
  std::weak_ptr<CameraModule> m_CameraModule;
  std::shared_ptr<HeadLookCameraConfig> m_TargetConfig;
  std::unique_ptr<HeadLookCameraConfig> m_NowConfig;
  bool m_UseCurve = true;
  bool m_SnapConfig = true;
  HeadLookCameraType m_CameraType = HeadLookCameraType::None;
  float m_CurChangeSpeed = 0.0f;
  engine::Vector3 m_LookPoint{0.0f};
  engine::Vector3 m_BasePos{0.0f};
  engine::Vector3 m_SmoothedPos{0.0f};
  engine::Vector3 m_ReturnOffset{0.0f};
  engine::Vector3 m_WantedPos{0.0f};
  engine::Vector3 m_LookDir{0.0f};
  bool m_Blocked = false;
  engine::Vector3 m_BlockPoint{0.0f};
  bool m_Resuming = false;
  engine::Vector3 m_ResumePos{0.0f};
  engine::Vector3 m_ResumeOffset{0.0f};
  bool m_SpeedTweenRunning = true;
  // The ramp of tempCameraChangeSpeed from 1 to 10 over one second.
  bool m_RampActive = false;
  float m_RampTime = 0.0f;
  std::vector<engine::RaycastHit> m_Hits;  // reused every step
};

}  // namespace camera
