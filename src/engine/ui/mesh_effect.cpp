/*
 * Draws offset, recoloured copies of a graphic's triangles behind the graphic. Each ModifyMesh
 * pulls the mesh into a shared triangle stream, lets ApplyShadow lengthen it, and hands it back;
 * Outline does so with four passes. Enabling or disabling an effect only marks the graphic's
 * vertices dirty, and the mesh changes when it is next rebuilt.
 */
#include "engine/ui/mesh_effect.h"

#include "engine/objects/gameobject.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text_effects.h"

namespace engine {

Graphic* BaseMeshEffect::graphic() const { return gameObject()->GetComponent<Graphic>(); }

void BaseMeshEffect::OnEnable() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace engine

namespace engine {

namespace {
// One buffer for both effects, so its capacity is reused between rebuilds.
std::vector<UIVertex>& Stream() {
  static std::vector<UIVertex> stream;
  return stream;
}
}  // namespace

void Shadow::ApplyShadow(std::vector<UIVertex>& stream, std::size_t start, std::size_t end, float x, float y) const {
  const Color32 color = Color32::FromColor(effectColor);
  for (std::size_t i = start; i < end; ++i) {
    // The untouched vertex goes to the end and its old slot becomes the shadow, so the shadow's
    // triangles come first and the original is drawn over them.
    UIVertex v = stream[i];
    stream.push_back(v);
    v.position.x += x;
    v.position.y += y;
    Color32 c = color;
    if (useGraphicAlpha) c.a = MulChannel(c.a, stream[i].color.a);
    v.color = c;
    stream[i] = v;
  }
}

void Shadow::ModifyMesh(VertexHelper& vh) {
  if (!isActiveAndEnabled()) return;
  std::vector<UIVertex>& stream = Stream();
  vh.GetUIVertexStream(stream);
  ApplyShadow(stream, 0, stream.size(), effectDistance.x, effectDistance.y);
  vh.AddUIVertexTriangleStream(stream);
}

void Outline::ModifyMesh(VertexHelper& vh) {
  if (!isActiveAndEnabled()) return;
  std::vector<UIVertex>& stream = Stream();
  vh.GetUIVertexStream(stream);
  const float x = effectDistance.x, y = effectDistance.y;
  std::size_t start = 0;
  // Each pass shadows the originals the last one appended. With 6 vertices the ranges are 0-6,
  // 6-12, 12-18 and 18-24, and the stream ends at 30 with the originals last.
  for (const Vector2 d : {Vector2(x, y), Vector2(x, -y), Vector2(-x, y), Vector2(-x, -y)}) {
    const std::size_t end = stream.size();
    ApplyShadow(stream, start, end, d.x, d.y);
    start = end;
  }
  vh.AddUIVertexTriangleStream(stream);
}

}  // namespace engine
