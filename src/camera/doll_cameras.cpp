/*
 * Answers the dolls' camera requests by forwarding each one to the static members of RTCameraCtrl.
 * The layer keeps no cameras or settings of its own, so the ids are those of RTCameraCtrl and the
 * texture settings are read there at each call.
 */
#include "camera/doll_cameras.h"

#include "camera/rt_camera_ctrl.h"

namespace camera {

namespace {
class Layer final : public characters::IRenderTextureCameraLayer {
 public:
  engine::GameObject* GetRTCamreaObj(std::int32_t id) override { return RTCameraCtrl::GetRTCamreaObj(id); }
  engine::Camera* GetRTCamrea(std::int32_t id) override { return RTCameraCtrl::GetRTCamrea(id); }
  void DeleteRTCameraObj(std::int32_t id) override { RTCameraCtrl::DeleteRTCameraObj(id); }
  std::int32_t TextureDepth() override { return RTCameraCtrl::texture_depth; }
  std::int32_t AntiAliasing() override { return RTCameraCtrl::antiAliasing; }
  engine::RenderTextureFormat TextureFormat() override { return RTCameraCtrl::texture_format(); }
};
}  // namespace

characters::IRenderTextureCameraLayer& DollCameraLayer() {
  static Layer layer;
  return layer;
}

}  // namespace camera
