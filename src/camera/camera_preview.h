#pragma once
// CameraPreview shows inside the UI what a separate camera sees: at its start
// it makes one render texture (1920 x 1080, no depth buffer, point filtered)
// and binds it as the camera's target and as the texture of the raw image on
// its own object. A later SetCamera moves the texture to the new camera and
// gives the previous one the screen back; so does the preview's end.
//
// CameraRotate makes its object orbit a target about the vertical axis while
// always facing it (20 x speedMod degrees per second of scaled time).
#include <memory>

#include "engine/render/camera.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace camera {

class CameraPreview : public engine::Behaviour {
 public:
  static constexpr int kWidth = 1920;
  static constexpr int kHeight = 1080;

  // Ignored for a missing or destroyed camera.
  void SetCamera(engine::Camera* camera);
  const std::shared_ptr<engine::RenderTexture>& PreviewTexture() const { return m_PreviewTexture; }

  void Start() override;
  // A preview that goes gives the camera it drew for the screen back.
  void OnDestroy() override;

  // The camera whose picture is shown (set in the scene or by SetCamera;
  // writing it binds nothing until the next SetCamera or the start).
  engine::Ref<engine::Camera> ObjectCamera;

 private:
  void Bind(engine::Camera* camera);

  std::shared_ptr<engine::RenderTexture> m_PreviewTexture;
  engine::Ref<engine::Camera> m_BoundCamera;
};

class CameraRotate : public engine::Behaviour {
 public:
  void Update() override;

  engine::Ref<engine::Transform> target;
  float speedMod = 0.1f;

 private:
  engine::Vector3 targetPos{0.0f};
};

}  // namespace camera
