#pragma once
// Glides the scene camera to a requested position and rotation, or places it
// there at once, through the camera module's base pose (Pos, Rot), and
// reports each finished one- or two-finger pan to its listener. Each frame a
// move covers the fraction m_fCurSpeed of what is left, measured per frame
// of 60 frames a second so that a move takes the same time at any frame
// rate, along the straight line to the target; the fraction grows by the
// frame time once the camera is within m_fSpeedUpEpsilon of the target, and
// the move ends within m_fFinishEpsilon (per axis).
#include <functional>
#include <memory>
#include <optional>

#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace gestures {
class GkPanRecognizer;
}

namespace camera {

class CameraModule;

class LerpMoveCamera : public engine::Behaviour {
 public:
  static constexpr float kReferenceFrameRate = 60.0f;
  static constexpr float kMinPanCm = 0.5f;
  static constexpr float kDefaultSpeed = 0.01f;
  static constexpr float kDefaultFinishEpsilon = 0.005f;

  LerpMoveCamera();
  ~LerpMoveCamera() override;

  float m_fSpeed = kDefaultSpeed;
  float m_fFinishEpsilon = kDefaultFinishEpsilon;
  float m_fSpeedUpEpsilon = 0.1f;
  std::function<void()> OnMoveFinished;
  std::function<void(const engine::Vector3&)> OnPanFinished;

  // Starts a move (a move under way is replaced, its fraction starts again
  // at m_fSpeed, or at kDefaultSpeed when that is not above 0).
  // A rotation that is no rotation (zero) keeps the camera's own. A position
  // that is not finite ends the move at its next step where the camera
  // stands, with its callback.
  void MoveTo(const engine::Vector3& position, const engine::Quaternion& rotation);
  // The transform's world pose at the call; nothing for a missing transform.
  void MoveTo(engine::Transform* target);
  // Jumps there; a move under way ends without its callback.
  void SetTarget(engine::Transform* target);
  void StopMove() { m_bMoving = false; }
  void SetEnableCameraModule(bool on);

  bool IsMoving() const { return m_bMoving; }
  float CurSpeed() const { return m_fCurSpeed; }
  gestures::GkPanRecognizer* PanRecognizer() const { return m_kPanRecognizer.get(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  static bool IsWithinEpsilon(const engine::Vector3& a, const engine::Vector3& b, float eps);

 private:
  void OnPanComplete(gestures::GkPanRecognizer& recognizer);

  std::shared_ptr<gestures::GkPanRecognizer> m_kPanRecognizer;
  std::weak_ptr<CameraModule> m_kCameraModule;
  bool m_bMoving = false;
  engine::Vector3 m_vTargetPos{0.0f};
  std::optional<engine::Quaternion> m_qTargetRot;
  float m_fCurSpeed = 0.0f;
};

}  // namespace camera
