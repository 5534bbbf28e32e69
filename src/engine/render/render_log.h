#pragma once
// What the cameras draw, as data. In every frame, after the late updates
// and the layout pass (FramePhase::Render), each enabled camera on an
// active object draws once, in depth order (equal depths in the order they
// were enabled), and each draw is recorded; Camera::Render records a draw
// when it is called. A draw clears the camera's target and draws its
// renderers and the canvases it renders (engine/render/frame_draw.h); after
// the cameras, the overlay canvases are drawn onto the screen. The log holds
// the draws of the latest frame that drew: it starts afresh at the first
// draw of a new frame. Tests read it to see what went to the screen and to
// each render texture; the pixels themselves come from a read-back
// (engine/render/texture2d.h).
//
// A frame's lights and fog are taken once, at its first draw: every enabled
// light on an active object, in the order they were enabled, and the
// RenderSettings fog. Each draw counts the lights that reach its culling mask.
//
// Each camera draw also records the renderers it sees: the visible ones on
// the layers of its culling mask, in the order they were made, with their
// material lists (and the camera's replacement shader). The frame's
// projectors are taken with its lights. Blits and immediate-mode primitives
// (engine/render/graphics.h) are recorded as they happen, with a copy of their
// material's values.
//
// The UI the frame drew (engine/render/ui_renderer.h) is recorded too, one
// entry per graphic drawn, in the order they were drawn: after each camera's
// draw the canvases it renders, then the screen's overlay canvases.
//
// Recording allocates nothing once the log has held as many draws (the
// entries and their strings are reused).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/render/projector.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/ui/graphics.h"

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
  Matrix4x4 culling{1.0f};     // Camera::cullingMatrix
  bool invertCulling = false;  // GL::invertCulling when it drew
  int lightCount = 0;  // the frame's lights whose culling mask meets the camera's
  // Replacement rendering ("" when the camera draws with the objects' own shaders).
  std::string replacementShader;
  std::string replacementTag;
};

struct RendererDraw {
  int draw = 0;  // index of the camera draw in draws()
  Ref<Renderer> renderer;
  std::string objectName;
  int layer = 0;
  std::vector<std::string> materials;  // the shared material list by name ("" for an empty slot)
};

struct ProjectorRecord {
  int frame = 0;
  Ref<Projector> projector;
  std::string projectorName;
  bool orthographic = false;
  float orthographicSize = 0.0f;
  float fieldOfView = 0.0f;
  float aspectRatio = 1.0f;
  float nearClipPlane = 0.0f;
  float farClipPlane = 0.0f;
  int ignoreLayers = 0;
  std::string materialName;  // "" without a material
  Vector3 position{0.0f};
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct ImmediateVertex {
  Vector2 uv{0.0f};  // texture coordinates on unit 0
  Vector3 position{0.0f};
};

struct ImmediateDraw {
  int frame = 0;
  bool blit = false;  // Graphics::Blit; else a GL primitive
  int mode = 0;       // the primitive (GL::QUADS, ...)
  std::weak_ptr<RenderTexture> target;
  std::string targetName;  // "" for the screen
  std::string sourceName;  // a blit's source ("" for none)
  Ref<Material> material;  // the material of the pass in force (a primitive), or the blit's
  std::string materialName;
  std::string shaderName;
  int pass = -1;
  // The material's property values when it drew (kept from an earlier use
  // of the entry when there is no material: test `material` first).
  std::shared_ptr<Material> values;
  bool orthographic = false;  // GL::LoadOrtho in force
  std::vector<ImmediateVertex> vertices;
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

// The kind of graphic a UI draw drew: an image or a raw image (their
// pictures), a text (its glyphs and emoji), or another graphic (its mesh in
// its vertex colours).
enum class UiDrawKind { Image, RawImage, Text, Other };

struct UiDraw {
  int frame = 0;
  // The UI renderer's mark of what it last wrote here (0: nothing kept):
  // an entry it would fill with the same again is left as it is.
  std::uint64_t writer = 0;
  Ref<Canvas> canvas;      // the graphic's nearest canvas
  std::string canvasName;  // its object's name
  Ref<Graphic> graphic;
  std::string objectName;  // the graphic's object's name
  UiDrawKind kind = UiDrawKind::Image;
  // The target drawn into (null and "" for the screen).
  std::weak_ptr<RenderTexture> target;
  std::string targetName;
  Rect rect;     // the graphic's rectangle in the target's pixels, (0, 0) lower left
  PixelBox box;  // the pixels it covered, inside its masks, its camera's view and the target
  Color color;   // its colour, the alpha times its canvas groups' alpha
  std::string textureName;  // the sprite's or texture's name ("" for none)
  bool sampled = false;     // drawn from the texture's pixels, tinted; else the colour alone
  int glyphs = 0;           // a text's glyph quads drawn (shadows and outlines included)
};

class RenderLog {
 public:
  // The latest frame's draws, in the order they happened.
  static std::span<const CameraDraw> draws();
  // The lights and fog of the latest frame that drew.
  static std::span<const LightRecord> lights();
  static const FogRecord& fog();
  // The renderers each of those draws drew (RendererDraw::draw says which).
  static std::span<const RendererDraw> rendererDraws();
  static std::span<const ProjectorRecord> projectors();
  static std::span<const ImmediateDraw> immediateDraws();
  // A new entry for a blit or a primitive (engine/render/graphics.cpp fills it).
  static ImmediateDraw& AddImmediate();
  // The UI graphics drawn in the latest frame that drew, in drawing order.
  static std::span<const UiDraw> uiDraws();
  // Room for `count` new entries for drawn graphics at once, in order (a
  // canvas's graphics; engine/render/ui_renderer.cpp fills them), and the
  // entries of it not filled given back from its end.
  static std::span<UiDraw> AddUiDraws(std::size_t count);
  static void DropUiDraws(std::size_t count);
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
