#pragma once
// The shadow and outline effects of UI texts and images: mesh modifiers
// (engine/ui/mesh_effect.h) that draw a copy of the graphic's triangles under
// it, moved by effectDistance and in effectColor (its alpha times the
// vertex's with useGraphicAlpha); the outline draws four copies, at
// (+x, +y), (+x, -y), (-x, +y) and (-x, -y). Code switches them on and off
// with the behaviour's enabled flag; a change of their settings shows at the
// graphic's next rebuild (SetVerticesDirty).
#include <cstddef>
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/mesh_effect.h"

namespace engine {

class Shadow : public BaseMeshEffect {
 public:
  Color effectColor{0.0f, 0.0f, 0.0f, 0.5f};
  Vector2 effectDistance{1.0f, -1.0f};
  bool useGraphicAlpha = true;

  void ModifyMesh(VertexHelper& vh) override;

 protected:
  // The triangles of stream[start, end) get copies at the end, and their own
  // places take the shifted, recoloured copies (drawn first, so under them).
  void ApplyShadow(std::vector<UIVertex>& stream, std::size_t start, std::size_t end, float x, float y) const;
};

class Outline : public Shadow {
 public:
  void ModifyMesh(VertexHelper& vh) override;
};

}  // namespace engine
