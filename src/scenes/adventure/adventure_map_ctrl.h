#pragma once
// The camera of the adventure map: the scene's Bezier curve is the camera's
// track, and its place on the track a fraction from 0 (first point) to 1
// (last point). Horizontal pans move the target fraction, each frame the
// shown fraction eases toward it and the camera takes the curve's point
// there, turned by the curve's direction angles (Euler degrees). A tap's
// ray reports the hit object's name to the scripts' callback. With a game
// manager the camera moves through the camera module; without one (a scene
// started on its own) the scene's main camera eases toward the pose.
#include <functional>
#include <memory>
#include <string>

#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "lua/ref.h"

namespace engine {
class Camera;
}
namespace camera {
class CameraModule;
}  // namespace camera
namespace gestures {
class GkPanRecognizer;
class GkTapRecognizer;
}  // namespace gestures
namespace ui {
class BezierCurve;
}

namespace scenes {

class AdventureMapCtrl : public engine::Behaviour {
 public:
  AdventureMapCtrl();
  ~AdventureMapCtrl() override;

  // While false the per-frame step does nothing (pans still move the target).
  bool IsCanMoveCamera = false;

  float CurvePect() const { return m_TargetPect; }
  // Not clamped: the curve treats values past its ends as the ends. A
  // value that is no number or past any float is refused (the target
  // stays): the easing and the pans would keep it for good.
  void SetCurvePect(float pect);
  // Registers the tap recognizer (only while the component is active and
  // enabled, and once) or unregisters it.
  void EnableTap(bool on);
  // Replaces the callback and its table (none clears them).
  void InitCallback(lua::LuaFunction callback, lua::LuaTable table);
  // For native callers (tests, other controllers).
  void SetTapCallback(std::function<void(const std::string&)> onTap) { m_NativeTap = std::move(onTap); }

  // The curve's pose at the shown fraction: Euler angles, or the rotation
  // they make. A query moves nothing: the fraction eases once a frame, in
  // the per-frame step, however often it is read.
  void GetCurrentCamPosAndRot(engine::Vector3& position, engine::Vector3& angles);
  void GetCurrentCamPosAndRot(engine::Vector3& position, engine::Quaternion& rotation);

  float CurrentPect() const { return m_CurrentPect; }
  bool TapAdded() const { return m_TapAdded; }
  ui::BezierCurve* Curve() const { return m_Curve.get(); }
  const std::shared_ptr<gestures::GkPanRecognizer>& PanRecognizer() const { return m_PanRecognizer; }
  const std::shared_ptr<gestures::GkTapRecognizer>& TapRecognizer() const { return m_TapRecognizer; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void AttachGestures();
  void DetachGestures();
  void OnPan(gestures::GkPanRecognizer& recognizer);
  void OnTap(gestures::GkTapRecognizer& recognizer);
  // One easing step of the shown fraction toward the target.
  void EaseFraction();

  std::weak_ptr<camera::CameraModule> m_CameraModule;
  bool m_HasCameraModule = false;
  engine::Ref<engine::Camera> m_Camera;
  engine::Ref<ui::BezierCurve> m_Curve;
  float m_TargetPect = 0.0f;
  float m_PanDivisor = 1000.0f;
  float m_LerpSpeed = 5.0f;
  float m_CurrentPect = 0.0f;
  std::shared_ptr<gestures::GkPanRecognizer> m_PanRecognizer;
  std::shared_ptr<gestures::GkTapRecognizer> m_TapRecognizer;
  // Called with m_CallbackTable and the tapped object's name.
  lua::LuaFunction m_TapCallback;
  lua::LuaTable m_CallbackTable;
  std::function<void(const std::string&)> m_NativeTap;
  bool m_TapAdded = false;
  bool m_NoCurveLogged = false;
};

}  // namespace scenes
