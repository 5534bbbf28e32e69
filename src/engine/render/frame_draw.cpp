#include "engine/render/frame_draw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/render/camera.h"
#include "engine/render/draw_queue.h"
#include "engine/render/gui.h"
#include "engine/render/render_log.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/render/ui_renderer.h"
#include "engine/ui/canvas.h"

namespace engine {
namespace {

// The camera drawing now; draws nest (a reflection is drawn from inside a
// draw's OnWillRenderObject).
Camera*& Current() {
  static Camera* c = nullptr;
  return c;
}

// The camera whose image effects run now (none while a camera draws its
// scene, even inside another's effects).
Camera*& Effects() {
  static Camera* c = nullptr;
  return c;
}

// The surface the camera drawing now drew into.
gpu::SurfaceRef& CurrentSurface() {
  static gpu::SurfaceRef s;
  return s;
}

// Draws nest this deep at most: an object that asks for a reflection of
// itself from inside its reflection's draw stops there.
constexpr int kMaxDrawDepth = 8;

// The objects whose renderers `camera` is about to draw hear of it, each
// once, at its first renderer's place. Lists are kept per depth of nesting
// and reused. Only objects that hold a class with an OnWillRenderObject of
// its own have anything to hear; while no object does, nobody is told.
void NotifyWillRender(const Camera& camera, int depth) {
  if (detail::willRenderComponents == 0) return;
  static std::vector<Ref<GameObject>> objects[kMaxDrawDepth];
  static std::vector<Behaviour*> behaviours[kMaxDrawDepth];
  static std::uint64_t walks = 0;
  const std::uint64_t walk = ++walks;
  std::vector<Ref<GameObject>>& list = objects[depth];
  list.clear();
  for (const Renderer* r : Renderer::all()) {
    GameObject* go = r->gameObject();
    if (!r->isVisible() || !go) continue;
    const int layer = go->layer();
    if (layer < 0 || layer > 31 || (camera.cullingMask & (1 << layer)) == 0) continue;
    if (go->FirstInWalk(walk)) list.emplace_back(go);
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    GameObject* go = list[i].get();
    if (!go || !go->hearsWillRender()) continue;
    std::vector<Behaviour*>& bs = behaviours[depth];
    bs.clear();
    go->GetComponents(bs);
    for (std::size_t k = 0; k < bs.size(); ++k) {
      Ref<Behaviour> b(bs[k]);
      if (!b || !b->isActiveAndEnabled()) continue;
      // The game's code may change graphics, and draw cameras that check them.
      detail::BreakMeshChecks();
      b->OnWillRenderObject();
      detail::BreakMeshChecks();
    }
  }
}

// The camera's pixel rect as whole pixels of a target of that size.
PixelBox ViewOf(const Camera& camera, int width, int height, bool whole) {
  if (whole) return {0, 0, width, height};
  const Vector4 r = camera.pixelRect();
  const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
  const PixelBox box{x, y, x + static_cast<int>(std::lround(r.z)), y + static_cast<int>(std::lround(r.w))};
  return box.Intersect({0, 0, width, height});
}

// The camera's draw into `target` (null: the screen); the surface it drew into.
gpu::SurfaceRef RecordCamera(const Camera& camera, const std::shared_ptr<RenderTexture>& target) {
  gpu::SurfaceRef surface = target ? gpu::Queue::TargetSurface(*target) : gpu::Queue::ScreenSurface();
  // Drawn into the buffer of its image effects, the camera fills it.
  const PixelBox view = ViewOf(camera, surface->width, surface->height, target && target != camera.targetTexture());
  if (!gpu::Queue::Recording()) {
    UiRenderer::Record(&camera, target, nullptr, view);
    return surface;
  }
  gpu::Command& pass = gpu::Queue::Append(gpu::Command::Kind::Pass, surface, &camera);
  pass.viewport = view;
  switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor:
      pass.clearColor = true;
      pass.clearDepth = true;
      pass.clearValue = camera.backgroundColor;
      break;
    case CameraClearFlags::Depth:
      pass.clearDepth = true;
      break;
    case CameraClearFlags::Nothing:
      break;
  }
  SceneRenderer::Record(camera, pass);
  UiRenderer::Record(&camera, target, &pass, view);
  return surface;
}

void DrawOverlay() {
  gpu::SurfaceRef screen = gpu::Queue::ScreenSurface();
  const PixelBox view{0, 0, screen->width, screen->height};
  if (!gpu::Queue::Recording()) {
    UiRenderer::Record(nullptr, nullptr, nullptr, view);
    return;
  }
  static const char overlay = 0;
  gpu::Command& pass = gpu::Queue::Append(gpu::Command::Kind::Pass, std::move(screen), &overlay);
  pass.viewport = view;
  UiRenderer::Record(nullptr, nullptr, &pass, view);
}

// The immediate-mode GUI's pass, over all the rest (engine/render/gui.h).
void DrawGui() {
  if (!GUI::RunFramePass() || !gpu::Queue::Recording()) return;
  gpu::SurfaceRef screen = gpu::Queue::ScreenSurface();
  const PixelBox view{0, 0, screen->width, screen->height};
  static const char gui = 0;
  gpu::Command& pass = gpu::Queue::Append(gpu::Command::Kind::Pass, std::move(screen), &gui);
  pass.viewport = view;
  pass.uiViewProjection = glm::ortho(0.0f, static_cast<float>(std::max(view.x1, 1)), 0.0f,
                                     static_cast<float>(std::max(view.y1, 1)), -1.0e5f, 1.0e5f);
  GUI::Draw(pass);
}

// Each frame's screen starts transparent black, its depth and stencil clear.
void StartScreen() {
  if (!gpu::Queue::Recording()) return;
  gpu::SurfaceRef screen = gpu::Queue::ScreenSurface();
  const PixelBox whole{0, 0, screen->width, screen->height};
  static const char start = 0;
  gpu::Command& c = gpu::Queue::Append(gpu::Command::Kind::Pass, std::move(screen), &start);
  c.viewport = whole;
  c.clearColor = true;
  c.clearDepth = true;
  c.clearValue = Color(0.0f);
}

void DrawFrame() {
  // Until the next frame's drawing, anything may change a graphic (an error
  // thrown out of the game's code ends the drawing too).
  struct Close {
    ~Close() { detail::CloseMeshChecks(); }
  } close;
  detail::OpenMeshChecks();
  Canvas::RebuildMeshes();
  StartScreen();
  static std::vector<Camera*> cameras;
  Camera::GetAllCameras(cameras);
  // A camera's draw may draw others (reflections), which walk the cameras
  // again: the frame's order is copied out.
  static std::vector<Ref<Camera>> order;
  order.clear();
  for (Camera* c : cameras) order.emplace_back(c);
  for (const Ref<Camera>& c : order)
    if (Camera* cam = c.get(); cam && cam->isActiveAndEnabled()) FrameDraw::DrawCamera(*cam, false);
  DrawOverlay();
  DrawGui();
  gpu::Queue::Prune();
}

}  // namespace

void FrameDraw::DrawCamera(Camera& camera, bool onDemand) {
  static int depth = 0;
  if (depth >= kMaxDrawDepth) return;
  Camera* previous = Current();
  Camera* previousEffects = Effects();
  gpu::SurfaceRef previousSurface = std::move(CurrentSurface());
  Current() = &camera;
  Effects() = nullptr;
  CurrentSurface().reset();
  ++depth;
  Ref<Camera> alive(&camera);
  NotifyWillRender(camera, depth - 1);
  if (alive) {
    RenderLog::Record(camera, onDemand);
    const std::shared_ptr<RenderTexture> effects = camera.ImageEffectSource();
    CurrentSurface() = RecordCamera(camera, effects ? effects : camera.targetTexture());
  }
  // An effect may destroy or disable things; the camera is looked at anew.
  if (alive) {
    Effects() = &camera;
    camera.RunImageEffects();
    Effects() = nullptr;
  }
  --depth;
  Current() = previous;
  Effects() = previousEffects;
  CurrentSurface() = std::move(previousSurface);
}

gpu::SurfaceRef FrameDraw::CurrentDepth() {
  const Camera* camera = Current();
  if (!camera || (camera->depthTextureMode & DepthTextureMode::Depth) == 0) return nullptr;
  return CurrentSurface();
}

PixelBox FrameDraw::EffectArea(const std::shared_ptr<RenderTexture>& destination, int width, int height) {
  const Camera* camera = Effects();
  if (!camera || destination != camera->targetTexture()) return {};
  return ViewOf(*camera, width, height, false);
}

void FrameDraw::EnsureFrameHook() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  Engine::Get().AddFrameHook(FramePhase::Render, DrawFrame);
}

void RenderCamera(const Camera& camera) { (void)RecordCamera(camera, camera.targetTexture()); }

void Camera::Render() { FrameDraw::DrawCamera(*this, true); }

Camera* Camera::current() { return Current(); }

}  // namespace engine
