#pragma once
// What the model layer asks of the layers above it: the render-texture
// cameras of the camera layer (one per owner id, drawing a UI model into a
// texture), the camera layer's touch gestures (the model rotation by touch)
// and the battle layer's effects at a position. Each is registered at
// start-up by the layer that provides it; while one is missing its calls do
// nothing (no camera, no effect, no gesture).
//
// Gesture recognizers travel as the core's handles (core::IGestureRecognizer):
// an any-touch recognizer reports a touch entering its rectangle as
// Recognized and the touch leaving or ending as Complete; a pan recognizer
// reports each step of a recognized pan as Recognized.
#include <cstdint>
#include <memory>
#include <string>

#include "core/input_manager.h"
#include "engine/render/camera.h"
#include "engine/math/math.h"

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

// What a recognizer's report carries.
struct GestureReading {
  engine::Vector2 touchLocation{0.0f};     // mean position of its touches, pixels
  bool isOnUI = false;                     // its touches began over a UI element
  engine::Vector2 deltaTranslation{0.0f};  // a pan's movement since its previous report, pixels
};

class IGestureLayer {
 public:
  using RecognizerPtr = std::shared_ptr<core::IGestureRecognizer>;
  virtual ~IGestureLayer() = default;
  // An any-touch recognizer over a rectangle given in the gesture
  // rectangle's own units (scaled by the hub's runtime scale).
  virtual RecognizerPtr MakeAnyTouch(float x, float y, float width, float height) = 0;
  // A pan recognizer for one or two touches anywhere on the screen.
  virtual RecognizerPtr MakePan(float minDistanceCm) = 0;
  virtual void Add(const RecognizerPtr& recognizer) = 0;
  // Unregisters (and resets) the recognizer.
  virtual void Remove(const RecognizerPtr& recognizer) = 0;
  virtual GestureReading Read(const core::IGestureRecognizer& recognizer) = 0;
};

struct UpperLayers {
  IRenderTextureCameraLayer* rtCameras = nullptr;
  IGestureLayer* gestures = nullptr;
  IBattleEffectLayer* battle = nullptr;
};

// The registry (main thread).
UpperLayers& GetUpperLayers();

}  // namespace characters
