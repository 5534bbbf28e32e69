#pragma once
// What the model layer asks of the layers above it: the render-texture
// cameras of the camera layer (one per owner id, drawing a UI model into a
// texture) and the battle layer's effects at a position. Each is registered
// once at start-up (the client's wiring); while one is missing its calls do
// nothing (no camera, no effect).
#include <cstdint>
#include <string>

#include "engine/camera.h"

namespace engine {
class GameObject;
}

namespace characters {

class IRenderTextureCameraLayer {
 public:
  virtual ~IRenderTextureCameraLayer() = default;
  // The owner's camera object, made on first request; none (logged by the
  // camera layer) when none can be supplied.
  virtual engine::GameObject* GetRTCamreaObj(std::int32_t ownerId) = 0;
  virtual engine::Camera* GetRTCamrea(std::int32_t ownerId) = 0;
  virtual void DeleteRTCameraObj(std::int32_t ownerId) = 0;
  // The settings render textures are made with.
  virtual std::int32_t TextureDepth() = 0;
  virtual std::int32_t AntiAliasing() = 0;
  virtual engine::RenderTextureFormat TextureFormat() = 0;
};

class IBattleEffectLayer {
 public:
  virtual ~IBattleEffectLayer() = default;
  // Plays the named pooled effect at the world position and returns it to
  // its pool after `life` seconds (never for 0).
  virtual void PlayEffectOnPosition(const std::string& name, float x, float y, float z, float life) = 0;
};

struct UpperLayers {
  IRenderTextureCameraLayer* rtCameras = nullptr;
  IBattleEffectLayer* battle = nullptr;
};

// The registry (main thread).
UpperLayers& GetUpperLayers();

}  // namespace characters
