#pragma once
// One off-screen camera per key (the instance id of the model holder that
// asks), for drawing one model into a render texture. The cameras hang under
// the persistent root "RTCameraRoot", 200 units below the origin and
// OneOffset apart along x, and see no farther than OneOffset, so each model
// is seen by its own camera only. A slot number grows with every camera made
// while any lives and starts again at 1 once all are gone. The class also
// holds the settings its users make their render textures with; it makes no
// texture itself.
#include <cstdint>
#include <map>

#include "engine/render/camera.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"

namespace camera {

struct RTCameraInfo {
  std::int32_t InstanceID = 0;
  engine::Ref<engine::GameObject> RTCameraObj;
  engine::Ref<engine::Camera> RTCamera;
};

class RTCameraCtrl {
 public:
  static std::int32_t OneOffset;  // spacing along x and each camera's far clip
  static std::int32_t CamFov;     // each camera's field of view, degrees
  static std::int32_t antiAliasing;
  static std::int32_t texture_depth;

  static void AddRTCamrea(std::int32_t key);
  static engine::GameObject* GetRTCamreaObj(std::int32_t key);
  static engine::Camera* GetRTCamrea(std::int32_t key);
  static void HideRTCameraObj(std::int32_t key);
  static void DeleteRTCameraObj(std::int32_t key);

  // The render-texture format code (0: 32-bit ARGB). Writing keeps the code
  // only on an OpenGL ES 3 device; elsewhere it stores 0.
  static std::int32_t rt_texture_format();
  static void set_rt_texture_format(std::int32_t code);
  static engine::RenderTextureFormat texture_format() {
    return static_cast<engine::RenderTextureFormat>(rt_texture_format());
  }

  static engine::GameObject* RootObj();
  static std::int32_t CameraIndex();
  static std::size_t CameraCount();
  static void ResetForTests();

 private:
  // Records whose object was destroyed elsewhere are no cameras: they are dropped.
  static void Prune();
  static RTCameraInfo* Live(std::int32_t key);
  static RTCameraInfo CreateRTCameraObj(std::int32_t slot);
};

}  // namespace camera
