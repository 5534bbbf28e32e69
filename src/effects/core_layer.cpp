/*
 * Thin adapters that let lower layers reach the effects code through their own interfaces: calls
 * go on to DeviceTool, the shared BlurShotManager or a CameraFovAdapter. The adapters hold no
 * state of their own beyond that adapter.
 */
#include "effects/core_layer.h"

#include <memory>

#include "effects/blur/blur_shot_manager.h"
#include "effects/camera/adjust_cam_fov_cfg.h"
#include "effects/device/device_tool.h"

namespace effects {

namespace {

class Core final : public core::IEffectsLayer {
 public:
  void KeepResolution() override { DeviceTool::KeepResolution(); }
};

class Login final : public login::IEffectsLayer {
 public:
  void BlurSnapshot() override { BlurShotManager::Instance().Snapshot(); }
  // Shows the picture of an earlier BlurSnapshot; with no shot held, Mount returns without adding
  // anything.
  void BlurMount(engine::GameObject* target, float depth) override { BlurShotManager::Instance().Mount(target, depth); }
  void BlurRemove() override { BlurShotManager::Instance().Remove(false); }
};

// One camera module's adapter.
class FovListener final : public camera::ICameraChangeListener {
 public:
  void OnCameraChange(engine::Camera& camera) override { adapter_.OnCameraChange(&camera); }

 private:
  CameraFovAdapter adapter_;
};

class Camera final : public camera::IEffectsLayer {
 public:
  // The caller owns the listener. Separate listeners agree on a camera, since what was adapted is
  // kept in its AdjustCamFovCfg.
  std::unique_ptr<camera::ICameraChangeListener> CreateFovAdapter() override {
    return std::make_unique<FovListener>();
  }
};

class Assets final : public assets::IDeviceLayer {
 public:
  bool IsMemoryLevelHigh() override { return DeviceTool::MemoryLevel() == DeviceLevel::High; }
};

}  // namespace

// The layer is built on the first call and lives until the program exits, so callers may keep the
// reference.
core::IEffectsLayer& CoreLayer() {
  static Core layer;
  return layer;
}
login::IEffectsLayer& LoginLayer() {
  static Login layer;
  return layer;
}
camera::IEffectsLayer& CameraLayer() {
  static Camera layer;
  return layer;
}
assets::IDeviceLayer& AssetsLayer() {
  static Assets layer;
  return layer;
}

}  // namespace effects
