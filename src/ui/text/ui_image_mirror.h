#pragma once
// A mesh effect for a simple image whose sprite holds one half or one
// quarter of a symmetric picture: the image's quad is squeezed into the
// left half (Horizontal), the bottom half (Vertical) or the lower-left
// quarter (Quater) of its rect, and mirrored copies fill the rest (the
// copies keep their sources' texture coordinates, which flips them). Sliced,
// tiled and filled images, other graphics and meshes of fewer than four
// vertices are left as they are.
#include "engine/objects/object.h"
#include "engine/ui/mesh_effect.h"

namespace ui {

class UIImageMirror : public engine::BaseMeshEffect {
 public:
  enum class MirrorDir { Horizontal = 0, Vertical = 1, Quater = 2 };
  MirrorDir _direction = MirrorDir::Horizontal;

  engine::RectTransform* RectTrans();
  // Sizes the rect so that the mirrored picture shows the sprite at its
  // native size: twice the sprite's width, height or both.
  void SetNativeSize();
  void ModifyMesh(engine::VertexHelper& vh) override;

 private:
  void MirrorMesh(engine::VertexHelper& vh, const engine::Rect& r);
  engine::Ref<engine::RectTransform> _rectTrans;
};

}  // namespace ui
