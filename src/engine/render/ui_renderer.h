#pragma once
// Draws the UI from its meshes. A camera's draw takes the canvases it
// renders (screen-space camera canvases that name it and world-space
// canvases seen through it, their worldCamera else the main camera, when the
// canvas's layer is in its culling mask); after the cameras, the screen gets
// the overlay canvases (and the camera canvases without a camera). Within one
// draw the graphics go in the UI's drawing order (engine/ui/draw_order_key.h).
//
// Each graphic is drawn from its mesh (Graphic::mesh: OnPopulateMesh and the
// mesh modifiers) as textured, vertex-coloured triangles, its alpha times its
// canvas groups': an Image from its sprite's texture (the sprite's rect of
// it), else from its material's "_MainTex"; a RawImage from its texture
// through its uvRect; a text's glyph quads from the glyph atlas
// (engine/render/glyph_atlas.h) at the text's size in target pixels, and its
// emoji quads from its material's "_EmojiTex" through uv1; any other graphic
// in its vertex colours. Masks and RectMask2D clip their children to the
// pixels of their rect (scissor; a Mask that does not show its graphic leaves
// it out), as does a graphic's own clip rectangle; a material's "_Stencil",
// "_StencilComp", "_StencilOp", "_StencilReadMask", "_StencilWriteMask" and
// "_ColorMask" set the stencil test and the colour writes. Camera and world
// canvases are depth-tested against the camera's scene ("_ZTest" 8 turns
// that off); overlay canvases are not. Materials of the shaders
// "UI/DefaultGray" ("_GrayAmount"), "UI/NoAlpha" and "UI/MaskScreenSwitch"
// ("_Progress") shade their graphics their way.
//
// Every graphic drawn is recorded in the render log (RenderLog::uiDraws),
// in drawing order, whether or not anyone reads the pixels.
#include <memory>

#include "engine/render/texture2d.h"

namespace engine {

class Camera;
class Font;
class RenderTexture;
class VertexHelper;
namespace gpu {
struct Command;
}

class UiRenderer {
 public:
  // The canvases `camera` renders (null: the screen's overlay), into
  // `pass` (null: the log alone), inside `view` (target pixels).
  static void Record(const Camera* camera, const std::shared_ptr<RenderTexture>& target, gpu::Command* pass,
                     const PixelBox& view);
  // A mesh in the pass's pixels, drawn without a canvas and cut to `clip`:
  // its glyph quads (Text::GlyphQuad's) of `font` from the glyph atlas, one
  // atlas pixel on one pixel, every other triangle in its vertex colours.
  // The immediate-mode GUI draws so (engine/render/gui.h).
  static void RecordScreenMesh(const VertexHelper& mesh, Font* font, const PixelBox& clip, gpu::Command& pass);
};

}  // namespace engine
