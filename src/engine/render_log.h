#pragma once
// What the cameras would draw, as data. In every frame, after the late
// updates and the layout pass (FramePhase::Render), each enabled camera on an
// active object draws once, in depth order (equal depths in the order they
// were enabled), and each draw is recorded; Camera::Render records a draw
// when it is called. The log holds the draws of the latest frame that drew:
// it starts afresh at the first draw of a new frame. Tests read it to see
// what would be on the screen and in each render texture.
//
// A frame's lights and fog are taken once, at its first draw: every enabled
// light on an active object, in the order they were enabled, and the
// RenderSettings fog. Each draw counts the lights that reach its culling mask.
//
// Recording allocates nothing once the log has held as many draws (the
// entries and their strings are reused).
#include <cstdint>
#include <span>
#include <string>

#include "engine/camera.h"
#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

struct CameraDraw {
  int frame = 0;            // Time::frameCount when it drew
  Ref<Camera> camera;       // null once the camera is gone
  std::string cameraName;   // its object's name
  int cullingMask = 0;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  float depth = 0.0f;
  int depthTextureMode = 0;  // DepthTextureMode flags it rendered beside colour
  // The target texture (null and "" for the screen) and the pixel size drawn.
  std::weak_ptr<RenderTexture> target;
  std::string targetName;
  int pixelWidth = 0, pixelHeight = 0;
  bool onDemand = false;  // Camera::Render, not the frame's own draw
  Matrix4x4 worldToCamera{1.0f};
  Matrix4x4 projection{1.0f};
  int lightCount = 0;  // the frame's lights whose culling mask meets the camera's
};

struct LightRecord {
  int frame = 0;
  Ref<Light> light;        // null once the light is gone
  std::string lightName;   // its object's name
  LightType type = LightType::Point;
  Color color{1.0f};
  float intensity = 1.0f;
  float range = 10.0f;
  float spotAngle = 30.0f;
  int cullingMask = -1;
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1.0f;
  Vector3 position{0.0f};
  Vector3 forward{0.0f, 0.0f, 1.0f};  // where a directional or spot light points
};

struct FogRecord {
  bool enabled = false;
  Color color{0.0f};
  FogMode mode = FogMode::ExponentialSquared;
  float density = 0.0f;
  float startDistance = 0.0f;
  float endDistance = 0.0f;
  Color ambientLight{0.0f};
};

class RenderLog {
 public:
  // The latest frame's draws, in the order they happened.
  static std::span<const CameraDraw> draws();
  // The lights and fog of the latest frame that drew.
  static std::span<const LightRecord> lights();
  static const FogRecord& fog();
  // The frame those draws belong to (0 before any draw).
  static int frame();
  // How many frames drew since the last reset (one count per frame).
  static int framesDrawn();
  static void Record(const Camera& camera, bool onDemand);
  // Joins the engine's frame (every camera that is enabled does).
  static void EnsureFrameHook();
  static void Reset();
};

}  // namespace engine
