#pragma once
// Paints the UI into the headless render targets, in the render phase after
// the cameras' clears. A camera's draw (RenderCamera) paints the canvases it
// renders into its target, inside its pixel rect: screen-space camera
// canvases that name it and world-space canvases seen through it (their
// worldCamera, else the main camera), when the canvas's layer is in its
// culling mask. After the cameras, the screen gets the overlay canvases (and
// the camera canvases without a camera). Within one paint the graphics go in
// the UI's drawing order (engine/ui/draw_order_key.h).
//
// A graphic is its rectangle in the target's pixels: the box around its
// corners, covering the pixels whose centres lie inside. An Image or a
// RawImage fills it with its colour, the alpha times its canvas groups'
// alpha, blended over what is there (the 8-bit arithmetic of
// engine/render/texture2d.h); where its sprite's texture or its raw texture
// holds pixels (a Texture2D, a created render texture) each pixel takes the
// nearest texel, tinted by the colour. Masks and RectMask2D clip to the box
// of their rect (a Mask that does not show its graphic leaves it out), and a
// graphic's own clip rectangle (Graphic::SetClipRect) clips it too. A Text
// goes to the TextPainter, which draws its glyphs. Any other graphic (one of
// its own shape, such as a mask with a hole) paints the triangles of its mesh
// (Graphic::mesh) flat in its colour. Graphics that are inactive or disabled, under a
// disabled canvas, or whose alpha comes to zero are not painted.
//
// Every painted graphic is recorded in the render log (RenderLog::uiDraws).
// Nothing allocates once the buffers have grown to the frame's graphics.
namespace engine {

class Camera;

class UiPainter {
 public:
  // The canvases `camera` renders, into its target.
  static void PaintCamera(const Camera& camera);
  // The overlay canvases, onto the screen.
  static void PaintOverlay();
};

}  // namespace engine
