#pragma once
// The touch look-around of a map scene. The scene's follow camera aims at
// its target plus the look offset of its configuration; this controller
// moves that offset under one- and two-finger drags, kept inside a
// rectangle of the ground plane, reports what a tap's ray hits, and sets
// the follow target. While it runs it parks the follow cameras' shared zoom
// at 0 and gives the old value back when it ends.
//
// It is a component of the map scene's object (the scene's data set its
// tuning and references), which the map scene control drives through its
// CameraCtrl reference: Begin when the control is enabled, End when it is
// disabled, InitSceneBound from its corner markers.
#include <functional>
#include <memory>
#include <vector>

#include "camera/generic_map_scene_ctrl.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "ui/tween/tween.h"

namespace engine {
class Camera;
class GameObject;
class Transform;
}  // namespace engine

namespace camera {
class HeadLookCamera;
class HeadLookCameraConfig;
class HeadLookCameraConfigObj;
}  // namespace camera
namespace gestures {
class GkPanRecognizer;
class GkTapRecognizer;
}  // namespace gestures

namespace scenes {

class MapCameraCtrl : public engine::Component, public camera::IMapCameraCtrl {
 public:
  using TapAction = std::function<void(engine::GameObject*)>;
  using PanAction = std::function<void(float, float)>;
  // Called with the finished tween (shared, so a caller may keep it).
  using TweenDone = std::function<void(const ui::TweenPtr&)>;

  MapCameraCtrl();
  ~MapCameraCtrl() override;

  // Layers a tap's ray may hit (bit n for layer n); none by default.
  int EventLayer = 0;
  // World units the look point moves per pixel of pan.
  float DragSpeed = 0.008f;
  // The look offset CameraFollowTarget installs.
  engine::Vector3 _playerLookPoint{0.0f, 1.0f, 0.0f};
  // Gets each tap's hit object (null for a miss).
  TapAction OnTapAction;
  // Gets each pan step's turned and scaled delta (x, z), before the clamp.
  PanAction OnPanAction;
  engine::Ref<camera::HeadLookCameraConfigObj> _headLookObj;
  engine::Ref<camera::HeadLookCamera> _camFollow;
  engine::Ref<engine::Transform> Target;
  // Shifts the bounds rectangle (x and z).
  engine::Vector3 BoundsOffset{0.0f};

  // Adds the gestures and parks the shared zoom. A second Begin before End
  // does nothing: the zoom saved by the first stays saved and the gestures
  // are not added twice.
  void Begin() override;
  // Removes the gestures and restores the zoom saved by Begin. Without a
  // Begin no gesture is removed, and the zoom becomes the value last saved
  // (0 when Begin never ran).
  void End() override;
  void CameraFollowTarget(engine::Transform* node);
  // Tweens the look offset by `offset` (not clamped to the bounds). An
  // offset that leads to no number moves nothing, and a time past any number
  // is none; the completion comes in either case.
  void MoveCameraOffset(const engine::Vector3& offset, float duration, TweenDone onComplete);
  // x0, z0, x1, z1, ...: the bounds become the rectangle around the pairs.
  // An odd count is refused (error log, bounds kept); no pairs leave the
  // controller without a rectangle, and pans then keep the look point
  // where it is.
  void InitSceneBound(const std::vector<float>& points) override;
  void SetOnTapAction(TapAction onTap) override { OnTapAction = std::move(onTap); }
  void SetOnPanAction(PanAction onPan) override { OnPanAction = std::move(onPan); }

  // x and z clamped to the rectangle, y as given.
  static engine::Vector3 Clamp(const engine::Vector3& value, const engine::Vector3& min, const engine::Vector3& max);

  camera::HeadLookCameraConfig* HeadLook() const;
  // The camera taps cast from: the one found before while it lives, else the
  // camera module's, else the engine's main camera.
  engine::Camera* SceneCamera();

  bool Begun() const { return m_bBegun; }
  float SavedDistancePect() const { return _pathDistance; }
  const engine::Vector3& MinCorner() const { return _minCorner; }
  const engine::Vector3& MaxCorner() const { return _maxCorner; }
  bool HasBounds() const { return m_bHasBounds; }
  const std::shared_ptr<gestures::GkTapRecognizer>& TapRecognizer() const { return _tapRecognizer; }
  const std::shared_ptr<gestures::GkPanRecognizer>& PanRecognizer() const { return _panRecognizer; }

 private:
  void OnTap(gestures::GkTapRecognizer& recognizer);
  void OnPan(gestures::GkPanRecognizer& recognizer);
  static bool CalcSceneBound(const std::vector<float>& points, const engine::Vector3& offset, engine::Vector3& min,
                             engine::Vector3& max);

  float _pathDistance = 0.0f;
  std::shared_ptr<gestures::GkTapRecognizer> _tapRecognizer;
  std::shared_ptr<gestures::GkPanRecognizer> _panRecognizer;
  engine::Ref<engine::Camera> _sceneCam;
  engine::Quaternion _dragRot{0.0f, 0.0f, 0.0f, 0.0f};
  engine::Vector3 _minCorner{0.0f};
  engine::Vector3 _maxCorner{0.0f};
  bool m_bHasBounds = true;
  bool m_bBegun = false;
};

}  // namespace scenes
