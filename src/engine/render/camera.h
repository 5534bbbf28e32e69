#pragma once
// Cameras: projection settings and the conversions between world, screen
// and viewport points; their draws are made in the frame's render phase
// (engine/render/frame_draw.h). The camera looks along
// its transform's forward (+z); screen (0,0) is the lower left of its pixel
// rect, and a screen point's z is the distance in front of the camera.
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/asset.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"

namespace engine {

namespace gpu {
class Queue;
}

// Colour formats of render textures, by the engine's codes.
enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Shadowmap = 3, RGB565 = 4, ARGB4444 = 5,
                                 ARGB1555 = 6, Default = 7, ARGB2101010 = 8, DefaultHDR = 9, ARGBFloat = 11,
                                 RGFloat = 12, RGHalf = 13, RFloat = 14, RHalf = 15, R8 = 16 };

// A texture a camera can draw into (a framebuffer on the device): its size,
// depth-buffer bits, format and sample count, and whether it is created (its
// pixels exist: they are made by Create, or by the first draw into it, and
// dropped by Release).
class RenderTexture : public Texture, public std::enable_shared_from_this<RenderTexture> {
 public:
  RenderTexture(int width, int height, int depth = 24, RenderTextureFormat format = RenderTextureFormat::ARGB32,
                std::string name = "RenderTexture");
  ~RenderTexture() override;
  int depth() const { return depth_; }
  RenderTextureFormat format() const { return format_; }
  int antiAliasing = 1;
  bool useMipMap = false;
  // False stores linear colour (no sRGB conversion on read and write).
  bool sRGB = true;
  Drawn<bool> clampWrap = false;  // clamped addressing instead of repeat

  // Makes its pixels; false, with an error line, when a side is larger than
  // the device draws into (gpu::TargetFits): nothing is then drawn into it.
  bool Create();
  void Release();
  bool IsCreated() const { return created_; }
  // Tells the device the pixels need not be kept (ours keeps them: nothing changes).
  void DiscardContents() {}

  // A texture from the pool of temporaries: one of that size, depth and
  // format given back earlier, else a new one. Give it back with
  // ReleaseTemporary as soon as it is no longer drawn from. One given back
  // and not taken again within a few frames is dropped from the pool, its
  // pixels with it.
  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                     RenderTextureFormat format = RenderTextureFormat::ARGB32);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
  // How many temporaries are out of the pool and in it (tests).
  static int temporariesInUse();
  static int temporariesPooled();

 private:
  friend class RenderTargets;
  friend class gpu::Queue;
  int depth_;
  RenderTextureFormat format_;
  mutable bool created_ = false;  // set by the pixel store
};

// A projection whose near plane is `clipPlane` (a, b, c, d in view space,
// a x + b y + c z + d = 0), the far plane tilted to match: q = P^-1 (sgn a,
// sgn b, 1, 1), c' = clipPlane * 2 / (clipPlane . q), and row 2 of P becomes
// c' - row 3.
Matrix4x4 ObliqueProjection(const Matrix4x4& projection, const Vector4& clipPlane);

struct Ray {
  Vector3 origin{0.0f};
  Vector3 direction{0.0f, 0.0f, 1.0f};
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

enum class RenderingPath { UsePlayerSettings = -1, VertexLit = 0, Forward = 1, DeferredLighting = 2,
                           DeferredShading = 3 };

// Textures a camera renders beside its colour (flags).
namespace DepthTextureMode {
inline constexpr int None = 0;
inline constexpr int Depth = 1;
inline constexpr int DepthNormals = 2;
inline constexpr int MotionVectors = 4;
}  // namespace DepthTextureMode

class Camera : public Behaviour {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;
  int cullingMask = -1;  // every layer
  float depth = 0.0f;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
  Vector4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // normalised viewport: x, y, width, height
  bool allowHDR = false;
  bool allowMSAA = false;
  bool useOcclusionCulling = true;
  int depthTextureMode = DepthTextureMode::None;
  RenderingPath renderingPath = RenderingPath::UsePlayerSettings;

  // Null for the screen.
  std::shared_ptr<RenderTexture> targetTexture() const { return target_; }
  void set_targetTexture(std::shared_ptr<RenderTexture> t) { target_ = std::move(t); }
  // Size of what the camera draws into: its share of the screen, or of its target texture.
  int pixelWidth() const;
  int pixelHeight() const;
  Vector4 pixelRect() const;
  // pixelWidth / pixelHeight unless set; ResetAspect returns to that.
  float aspect() const;
  void set_aspect(float a) { aspect_ = a; }
  void ResetAspect() { aspect_ = 0.0f; }

  // From the transform and the settings, unless set; a set matrix stays
  // until its Reset (as reflection cameras need).
  Matrix4x4 worldToCameraMatrix() const;
  void set_worldToCameraMatrix(const Matrix4x4& m);
  void ResetWorldToCameraMatrix();
  Matrix4x4 projectionMatrix() const;
  void set_projectionMatrix(const Matrix4x4& m);
  void ResetProjectionMatrix();
  // What the camera culls with: projection x world-to-camera, unless set.
  Matrix4x4 cullingMatrix() const;
  void set_cullingMatrix(const Matrix4x4& m);
  void ResetCullingMatrix();
  // The projection with its near plane replaced by `clipPlane`, a plane in
  // this camera's view space (ObliqueProjection below).
  Matrix4x4 CalculateObliqueMatrix(const Vector4& clipPlane) const;

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  // From the near plane through the screen point.
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;

  // The enabled camera on an active object tagged "MainCamera" (the first
  // by depth), or null. Cached; looked up again when the cached one is
  // destroyed, disabled or retagged.
  static Camera* main();
  // Enabled cameras on active objects, by depth (equal depths in the order
  // they were enabled): the order in which they draw.
  static std::vector<Camera*> allCameras();
  // The same into `out` (its capacity kept); returns the count.
  static int GetAllCameras(std::vector<Camera*>& out);
  static int allCamerasCount();
  // The camera drawing now (its draw, its objects' OnWillRenderObject and
  // its image effects), or null between draws.
  static Camera* current();

  // Draws now: the draw goes to the render log (engine/render/render_log.h)
  // and to the device: the camera clears its target as its clear flags say
  // and draws the mesh renderers of its culling mask and the canvases it
  // renders. Works on a disabled camera too, as render-on-demand cameras need.
  void Render();
  // Whether the frame's own draw (after the late updates) includes this
  // camera; true for every enabled camera on an active object.
  bool isDrawnEachFrame() const { return isActiveAndEnabled(); }

  // Replacement rendering: every object is drawn with the sub-shader of
  // `shader` whose value of `tag` matches that of the object's own shader
  // (an empty tag: the shader's first sub-shader for everything). The
  // render log records both with each draw.
  void SetReplacementShader(std::string shader, std::string tag);
  void ResetReplacementShader();
  const std::string& replacementShader() const { return replacement_shader_; }
  const std::string& replacementTag() const { return replacement_tag_; }

  // Runs the image effects on the camera's object after one of its draws
  // (the frame's own draw and Render call it).
  void RunImageEffects();
  // Where a draw of the camera goes when image effects follow it: the first
  // of the buffers the effects pass the picture through (null when no
  // enabled effect stands on its object: the draw goes to its target).
  std::shared_ptr<RenderTexture> ImageEffectSource();

  void OnEnable() override;
  void OnDisable() override;
  ~Camera() override;

 private:
  std::shared_ptr<RenderTexture> target_;
  float aspect_ = 0.0f;
  // Set matrices (has*_: in force).
  Matrix4x4 worldToCamera_{1.0f}, projection_{1.0f}, culling_{1.0f};
  bool hasWorldToCamera_ = false, hasProjection_ = false, hasCulling_ = false;
  std::string replacement_shader_;
  std::string replacement_tag_;
  std::shared_ptr<RenderTexture> effect_buffers_[2];  // what the effects read and write between them
};

// A behaviour on a camera's object that redraws what the camera drew (an
// image effect). After each draw of the camera the enabled effects on its
// object run in component order, those at the opaque stage first (they come
// after the opaque geometry, before the transparent), each given the image
// so far (`source`) and where its result goes (`destination`: the next
// effect's source, or the camera's target; null for the screen).
class ImageEffect : public Behaviour {
 public:
  virtual void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                             const std::shared_ptr<RenderTexture>& destination) = 0;
  virtual bool atOpaqueStage() const { return false; }
};

}  // namespace engine
