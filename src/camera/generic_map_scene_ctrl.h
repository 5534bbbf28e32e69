#pragma once
// The scene component of the adventure map scenes that connects the scene to
// its map camera controller and to the scripts: it tells the controller the
// extent of the scene (the x and z of two corner markers), switches the
// controller's touch handling on and off with the scene object, and lets the
// scripts install the controller's tap and pan callbacks.
#include <functional>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace camera {

// What the map scene control drives of the map camera controller, a
// component of the map layer above this one.
class IMapCameraCtrl {
 public:
  virtual ~IMapCameraCtrl() = default;
  // Saves and zeroes the follow camera's shared zoom and registers the tap and pan gestures.
  virtual void Begin() = 0;
  // Unregisters them and restores the zoom.
  virtual void End() = 0;
  // x and z of two corner points.
  virtual void InitSceneBound(const std::vector<float>& bounds) = 0;
  virtual void SetOnTapAction(std::function<void(engine::GameObject*)> onTap) = 0;
  virtual void SetOnPanAction(std::function<void(float, float)> onPan) = 0;
};

class GenericMapSceneCtrl : public engine::Behaviour {
 public:
  // The map camera controller (a component implementing IMapCameraCtrl).
  engine::Ref<engine::Component> CameraCtrl;
  // Where the scripts place the map's models.
  engine::Ref<engine::Transform> ModelRoot;
  engine::Ref<engine::Transform> _PointLB;
  engine::Ref<engine::Transform> _PointRT;

  // Replaces the controller's tap and pan callbacks (an empty one clears its slot).
  void SetRayActions(std::function<void(engine::GameObject*)> onTap, std::function<void(float, float)> onPan);

  void OnDisable() override;
  void OnEnable() override;
  void Start() override;

 protected:
  IMapCameraCtrl* Ctrl() const;
};

}  // namespace camera
