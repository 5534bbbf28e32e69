#include "camera/camera_module.h"

#include "engine/camera.h"
#include "engine/transform.h"

namespace camera {

void CameraModule::Bind(engine::Camera* cam) {
  camera_ = cam;
  parentPosOffset_ = engine::Vector3(0.0f);
  fovOffset_ = 0.0f;
  if (!cam) return;
  fov_ = cam->fieldOfView;
  if (engine::Transform* p = cam->transform()->parent()) parentPos_ = p->localPosition();
}

void CameraModule::RebindIfChanged() {
  engine::Camera* main = engine::Camera::main();
  if (main != camera_.get()) Bind(main);
}

void CameraModule::OnStart() { Bind(engine::Camera::main()); }

void CameraModule::OnLateUpdate() {
  RebindIfChanged();
  engine::Camera* cam = camera_.get();
  if (!cam) return;
  cam->fieldOfView = fovOffset_ + fov_;
  if (engine::Transform* p = cam->transform()->parent()) p->SetLocalPosition(parentPos_ + parentPosOffset_);
}

void CameraModule::SaveFov() {
  RebindIfChanged();
  if (engine::Camera* cam = camera_.get()) savedFov_ = cam->fieldOfView;
}

engine::Camera* CameraModule::GetCamera() {
  RebindIfChanged();
  return camera_.get();
}

float CameraModule::CameraFieldOfView() {
  engine::Camera* cam = GetCamera();
  return cam ? cam->fieldOfView : 0.0f;
}

engine::Transform* CameraModule::CameraTransform() {
  engine::Camera* cam = GetCamera();
  return cam ? cam->transform() : nullptr;
}

void CameraModule::HideScene() {
  engine::Camera* cam = GetCamera();
  if (!cam || savedCullingMask_) return;
  savedCullingMask_ = cam->cullingMask;
  cam->cullingMask = 0;
}

void CameraModule::ShowScene() {
  engine::Camera* cam = GetCamera();
  if (cam && savedCullingMask_) cam->cullingMask = *savedCullingMask_;
  savedCullingMask_.reset();
}

}  // namespace camera
