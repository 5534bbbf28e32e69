#pragma once
// Where a UI text meets the pixels. The UI painter (engine/render/ui_painter.h)
// hands every text it paints here, with the place it lands on its target.
// Glyphs come from the shapes of a font; the text model here
// (engine/text/text_layout.h) measures and holds no shapes, so a text leaves
// the pixels as they are.
#include "engine/render/texture2d.h"
#include "engine/math/math.h"

namespace engine {

class Text;

// Where a text lands.
struct TextPaint {
  PixelSurface* surface = nullptr;
  Rect rect;                   // the text's rect in the target's pixels, (0, 0) lower left
  PixelBox box;                // the pixels it may touch (masks, the camera's view, the target)
  float pixelsPerUnit = 1.0f;  // target pixels per unit of the text's own space (font sizes are in those units)
  Color32 color;               // the text's colour, the alpha times its canvas groups' alpha
};

class TextPainter {
 public:
  static void Paint(const Text& text, const TextPaint& where);
};

}  // namespace engine
