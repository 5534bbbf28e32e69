#pragma once
// The frame's drawing, in the engine's render phase (after the late updates
// and the layout pass): every live canvas rebuilds the meshes of its dirty
// graphics (Canvas::RebuildMeshes), the screen starts afresh (transparent
// black), each enabled camera on an active object draws in depth order
// (equal depths in the order they were enabled), the overlay canvases go
// onto the screen, the immediate-mode GUI's pass runs and goes over them
// (engine/render/gui.h), and the drawing nobody can see any more is dropped
// (engine/render/draw_queue.h).
//
// A camera's draw: the objects its renderers stand on hear OnWillRenderObject
// (mirrors and water render their reflections there), the draw goes to the
// render log, then to the device: the camera clears its viewport as its
// clear flags say (solid colour and skybox: colour, depth and stencil to the
// background colour; depth: depth and stencil; nothing: nothing), draws its
// scene (engine/render/scene_renderer.h) and its canvases
// (engine/render/ui_renderer.h) into its target texture (else the screen, or
// the first buffer of its image effects when it has any), and its image
// effects run; the last of them draws into the camera's own target, in the
// camera's viewport there (EffectArea).
#include <memory>

namespace engine {

class Camera;
class RenderTexture;
struct PixelBox;
namespace gpu {
struct Surface;
}

class FrameDraw {
 public:
  // Joins the engine's frame (once; every camera and canvas that is enabled asks).
  static void EnsureFrameHook();
  // One camera draw as above (Camera::Render; the frame's own draws).
  static void DrawCamera(Camera& camera, bool onDemand);
  // The depth texture of the camera drawing now (Camera::current()), for
  // its image effects: the surface it drew into, whose depth it left there,
  // when its depthTextureMode asks for depth; else null.
  static std::shared_ptr<gpu::Surface> CurrentDepth();
  // Where a blit or quads into `destination` (null: the screen), a target
  // of that size, land: inside a camera's image effects, a draw into the
  // camera's own target lands in its viewport; any other draws over the
  // whole target (an empty box).
  static PixelBox EffectArea(const std::shared_ptr<RenderTexture>& destination, int width, int height);
};

}  // namespace engine
