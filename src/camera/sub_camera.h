#pragma once
// A second camera on the main camera that draws a list of layers after it.
// Showing it takes those layers out of the main camera's culling mask and
// gives them to the sub camera (drawn one above the main camera, clearing
// nothing); hiding it gives the main camera back exactly the bits of those
// layers that it had when the sub camera was shown. While the camera module
// hides the main camera, both work on the mask the module keeps for its show
// (the hidden camera draws nothing meanwhile). It also moves and turns
// the main camera through the camera module, so its user steers the pair
// from one place.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace camera {

class CameraModule;

class SubCamera : public engine::Behaviour {
 public:
  // Finds the node at the path (or the node made earlier under that name,
  // shown or hidden), or makes an object of that name, takes or adds the
  // component and sets it up: the main camera's settings, mask 0, clearing
  // nothing, depth one above the main camera's, hanging under the main
  // camera at its origin, hidden. A non-empty layer list replaces the
  // component's own.
  static SubCamera* CreateSubCamera(const std::string& name, const std::vector<std::string>& layerNames);

  void ShowSubCamera(bool show);
  void SetSubCameraClearFlags(engine::CameraClearFlags flags);
  // A position of no number or an endless one moves nothing.
  void SetMainCameraPos(const engine::Vector3& worldPos);
  void SetMainCameraRot(const engine::Vector3& eulerDegrees);

  // The main camera the sub camera belongs to (looked up again once the one
  // kept is destroyed).
  engine::Camera* LastMainCamera();
  engine::Camera* Sub_Camera() const { return m_SubCamera.get(); }
  const std::vector<std::string>& LayerNames() const { return m_LayerNames; }
  bool IsShown() const { return m_bShown; }

  static const std::vector<std::string>& DefaultLayers();

 private:
  void InitSubCamera(engine::GameObject* node, const std::string& name, const std::vector<std::string>& layerNames);
  int ListedMask() const;

  std::weak_ptr<CameraModule> m_CameraModule;
  engine::Ref<engine::Camera> m_LastMainCamera;
  engine::Ref<engine::Camera> m_SubCamera;
  engine::Ref<engine::GameObject> m_CameraNode;
  std::vector<std::string> m_LayerNames = DefaultLayers();
  std::string m_Name;  // the name it was created under
  // While shown: the main camera whose layers it took, and the bits of the
  // listed layers that camera had.
  bool m_bShown = false;
  engine::Ref<engine::Camera> m_MaskOwner;
  int m_FoundBits = 0;
};

// Copies a camera's settings (projection, mask, depth, clearing, viewport,
// target texture, depth-texture mode) onto another, and its world placement.
void CopyCameraSettings(const engine::Camera& from, engine::Camera& to);

}  // namespace camera
