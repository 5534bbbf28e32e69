#pragma once
// Where a graphic stands in the UI's drawing order: overlay canvases above
// camera canvases above world canvases, then the sorting layer and order of
// the canvas that sorts it, then the hierarchy (sibling indices from the
// root down; a child over its parent). Hit tests take the topmost graphic
// by it and the UI renderer draws by it, so what is hit is what is seen.
#include <cstdint>
#include <vector>

namespace engine {

class Canvas;
class Graphic;

struct DrawOrderKey {
  int mode = 0;  // overlay 2, camera 1, world 0
  int layer = 0;
  int order = 0;
  int depth = 0;
  // The root's place among the roots, the root's instance id, then the
  // sibling index of each object below it down to the graphic: `depth`
  // values, however deep the graphic stands (a key made again into the same
  // object reuses its room).
  std::vector<std::int64_t> path;

  // The key of a graphic under `canvas` (its nearest canvas).
  static void Make(const Graphic& g, const Canvas& canvas, DrawOrderKey& out);
  // True when a is drawn after (above) b.
  static bool Above(const DrawOrderKey& a, const DrawOrderKey& b);
};

}  // namespace engine
