/*
 * Passes the scene object's life cycle, corner markers and script callbacks on to the map camera
 * controller. Each method looks the controller up anew through Ctrl and does nothing without one.
 */
#include "camera/generic_map_scene_ctrl.h"

#include "engine/objects/transform.h"

namespace camera {

// Null when the reference is empty or its component does not implement IMapCameraCtrl.
IMapCameraCtrl* GenericMapSceneCtrl::Ctrl() const { return dynamic_cast<IMapCameraCtrl*>(CameraCtrl.get()); }

void GenericMapSceneCtrl::SetRayActions(std::function<void(engine::GameObject*)> onTap,
                                        std::function<void(float, float)> onPan) {
  IMapCameraCtrl* ctrl = Ctrl();
  if (!ctrl) return;
  ctrl->SetOnTapAction(std::move(onTap));
  ctrl->SetOnPanAction(std::move(onPan));
}

void GenericMapSceneCtrl::OnEnable() {
  if (IMapCameraCtrl* ctrl = Ctrl()) ctrl->Begin();
}

void GenericMapSceneCtrl::OnDisable() {
  if (IMapCameraCtrl* ctrl = Ctrl()) ctrl->End();
}

void GenericMapSceneCtrl::Start() {
  engine::Transform* lb = _PointLB.get();
  engine::Transform* rt = _PointRT.get();
  IMapCameraCtrl* ctrl = Ctrl();
  if (!lb || !rt || !ctrl) return;
  const engine::Vector3 a = lb->position(), b = rt->position();
  // Height is dropped and the corners are not sorted: markers at (-10, 2, -5) and (10, 2, 5) give
  // {-10, -5, 10, 5}.
  ctrl->InitSceneBound({a.x, a.z, b.x, b.z});
}

}  // namespace camera
