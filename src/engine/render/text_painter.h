#pragma once
// Where a UI text meets the pixels. The UI painter (engine/render/ui_painter.h)
// hands every text it paints here, with the place it lands on its target.
// The text's layout (Text::layout) places its glyphs; each is drawn from
// FreeType's bitmap of it at the text's size in target pixels, its coverage
// blending the text's colour (or a <color> tag's) over what is there, inside
// the box the text may touch. The painter keeps the text axis-aligned, as it
// does the rest of the UI.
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
  // Draws the text's shown glyphs; returns how many were drawn.
  static int Paint(const Text& text, const TextPaint& where);
};

}  // namespace engine
