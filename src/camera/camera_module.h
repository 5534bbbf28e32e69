#pragma once
// The camera game module ("CameraModule"): binds to the main camera at its
// start (again whenever the main camera changes) and, after every frame's
// updates, sets the camera's field of view to Fov + FovOffset and, when the
// camera has a parent, the parent's local position to the position it had
// when bound plus ParentPosOffset. The core's camera timers drive it
// through ICameraRig.
#include <optional>

#include "core/camera_rig.h"
#include "core/game_module.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Camera;
}

namespace camera {

class CameraModule : public core::GameModule, public core::ICameraRig {
 public:
  void OnStart() override;
  void OnLateUpdate() override;

  float Fov() const override { return fov_; }
  void SetFov(float fov) override { fov_ = fov; }
  float FovOffset() const { return fovOffset_; }
  void SetFovOffset(float offset) override { fovOffset_ = offset; }
  const engine::Vector3& ParentPosOffset() const { return parentPosOffset_; }
  void SetParentPosOffset(const engine::Vector3& offset) override { parentPosOffset_ = offset; }
  void SaveFov() override;
  float LoadFov() const override { return savedFov_; }
  void ResetModule() override { savedCullingMask_.reset(); }
  float CameraFieldOfView() override;
  engine::Transform* CameraTransform() override;

  // The module's camera, re-bound first when the main camera changed.
  engine::Camera* GetCamera();
  // Hides the scene (culling mask 0), keeping the mask to show it again.
  void HideScene();
  void ShowScene();
  bool HasSavedCullingMask() const { return savedCullingMask_.has_value(); }

 private:
  void Bind(engine::Camera* cam);
  void RebindIfChanged();

  engine::Ref<engine::Camera> camera_;
  engine::Vector3 parentPos_{0.0f};
  engine::Vector3 parentPosOffset_{0.0f};
  float fov_ = 0.0f;
  float fovOffset_ = 0.0f;
  float savedFov_ = 0.0f;
  std::optional<int> savedCullingMask_;
};

}  // namespace camera
