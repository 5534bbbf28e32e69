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
// in its vertex colours. RectMask2D clips its children to the pixels of its
// rect (scissor), as does a graphic's own clip rectangle. A Mask clips them
// to its graphic's shape through the stencil: the graphic's triangles, where
// its picture is not transparent, raise the stencil's level on the way in
// (drawn in colour only when the mask shows its graphic), what the mask holds
// draws where the level is its own, and the same triangles lower the level
// on the way out, so that masks nest; a Mask whose own graphic is not drawn
// with what it holds (none, or under another canvas's sorting) clips by its
// rect alone. A material's "_Stencil", "_StencilComp", "_StencilOp",
// "_StencilReadMask", "_StencilWriteMask" and "_ColorMask" set the stencil
// test and the colour writes of a graphic no Mask holds. Camera and world
// canvases are depth-tested against the camera's scene ("_ZTest" 8 turns
// that off; overlay canvases are not), and each canvas that sorts on its
// own draws among the camera's blended renderers by its sorting layer and
// order, then by the lowest render queue of its graphics' materials (the
// overlay material's 4000 comes after the effects' 3000). Materials of the
// shaders "UI/DefaultGray" ("_GrayAmount"), "UI/NoAlpha" and "UI/MaskScreenSwitch"
// ("_Progress") shade their graphics their way.
//
// Drawing is kept between frames. The graphics of each canvas that sorts on
// its own (a root canvas, or a nested one that overrides the sorting, with
// the canvases under it that do not) keep their vertices in world space and
// their batches; a graphic is built again only when what it is drawn from
// changed (its mesh, material, picture or the picture's pixels, placement,
// canvas groups or masks, its camera's view), and the canvas's batch list
// only when a graphic's triangles, look or place on the target changed, or
// the set, the order, the masks or the sorting of its graphics did. What a
// graphic is drawn from says when it is written (engine/core/drawn.h): a
// draw after which nothing was written, moved or marked dirty looks at no
// graphic, and one after which only meshes were marked or moved compares no
// graphic's material, pictures or colour. Batches
// are ordered as UI toolkits order them: a graphic stands one level above
// the earlier ones it overlaps that look otherwise, the levels are drawn in
// turn, and within a level each look's graphics are one batch, so that what
// overlaps keeps its order and what does not shares draws. Where many
// graphics pile up on one spot, a graphic may stand higher than that (fewer
// shared draws, the same order where they overlap): the ordering's cost
// grows with the graphics, never with their pairs. The device
// uploads only the vertices that changed (engine/render/gpu_device.h,
// UiGeometry).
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
