#include "engine/render/text_painter.h"

#include "engine/ui/graphics.h"

namespace engine {

void TextPainter::Paint(const Text& /*text*/, const TextPaint& /*where*/) {}

}  // namespace engine
