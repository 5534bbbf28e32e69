#pragma once
// Touch control of the battle camera. While switched on, one finger dragged
// across the screen orbits the camera about the battle scene's pivot
// ("BattleCamera/Node5_BattleTactics"; yaw and pitch change by RotateSpeed
// degrees per pixel), and two fingers pinched together or spread apart move
// it farther or nearer (MobileZoomSeepd world units per pixel of change in
// their separation). The camera stands on the first obstacle surface
// ("SceneObstacle" layer) between the pivot and its orbit position. It reads
// the raw touches and writes the pose through the camera module's Pos and Rot.
#include <array>
#include <memory>
#include <optional>

#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace engine {
struct Touch;
}

namespace camera {

class CameraModule;

class TouchCamera : public engine::Behaviour {
 public:
  enum class TouchState { None = 0, Rotate = 1 };
  static constexpr const char* kPivotPath = "BattleCamera/Node5_BattleTactics";
  static constexpr const char* kObstacleLayer = "SceneObstacle";

  float RotateSpeed = 0.1f;      // degrees per pixel
  float MobileZoomSeepd = 1.0f;  // world units per pixel of separation change
  float RotateYMin = 15.0f;      // lowest pitch, degrees
  float RotateYMax = 65.0f;      // highest pitch, degrees
  float DistanceMin = 8.0f;
  float DistanceMax = 20.0f;

  // Switches touch control on (afresh: no touches, distance and angles from
  // the camera's pose; a pivot where no number is keeps the distance held,
  // within the limits) or off (nothing else changes).
  void Active(bool on);
  void Update() override;

  bool IsActive() const { return m_IsActive; }
  float Distance() const { return m_Distance; }
  float Yaw() const { return m_Yaw; }
  float Pitch() const { return m_Pitch; }
  TouchState State() const { return m_State; }
  bool DistanceDirty() const { return m_DistanceDirty; }
  int ObstacleLayerMask();

  // What one frame of touches does (public for the benchmark and tests that
  // step the placement directly).
  void RotateBy(const engine::Vector3& delta);
  void ZoomBy(float amount);

 private:
  void HandleTouches();
  bool SameTouch(const engine::Touch& touch, std::size_t slot) const;
  void PlaceCamera();
  void ResyncDistance(const engine::Vector3& pivot);
  CameraModule* Module() const { return m_CamModule.lock().get(); }

  std::array<std::optional<engine::Vector2>, 2> m_LastTouchPos;
  // The fingers whose positions the slots hold: a step follows only the
  // same touches (a finger that lands in place of another starts afresh).
  std::array<int, 2> m_LastTouchId{-1, -1};
  engine::Vector2 m_PinchVector{0.0f};
  double m_LastPinchDistance = 0.0;  // fingers far apart are farther than a float holds
  std::weak_ptr<CameraModule> m_CamModule;
  bool m_IsActive = false;
  float m_Distance = 0.0f;
  float m_Yaw = 0.0f;
  float m_Pitch = 0.0f;
  engine::Ref<engine::GameObject> m_PivotNode;
  TouchState m_State = TouchState::None;
  bool m_DistanceDirty = false;
  int m_ObstacleMaskCache = -1;
  bool m_ObstacleMaskKnown = false;
};

// An Euler angle read in 0..360 as the signed angle it stands for (-180..180]:
// 350 degrees is -10.
float SignedAngle(float degrees);

}  // namespace camera
