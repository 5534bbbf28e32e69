/*
 * Fills an image's rect with a sprite and its reflections by rewriting the mesh. ModifyMesh
 * decides whether the mesh qualifies, then MirrorMesh squeezes the quad towards the rect's left
 * edge, bottom edge or both, and appends reflected vertices and triangles for the rest.
 * SetNativeSize is a separate call that sizes the rect for the doubled picture.
 */
#include "ui/text/ui_image_mirror.h"

#include "engine/objects/gameobject.h"
#include "engine/ui/graphics.h"

namespace ui {
namespace {

// m is the rect's minimum plus its maximum on that axis, so m - p reflects p about the centre. For
// x from 10 to 110, m is 120: a vertex at 10 lands on 110, and one at 60 stays on the seam.
void AddMirrored(engine::VertexHelper& vh, int index, int axis, float m) {
  engine::UIVertex v;
  vh.PopulateUIVertex(v, index);
  v.position[axis] = m - v.position[axis];
  vh.AddVert(v);
}

}  // namespace

engine::RectTransform* UIImageMirror::RectTrans() {
  if (!_rectTrans) _rectTrans = engine::Ref<engine::RectTransform>(gameObject()->rectTransform());
  return _rectTrans.get();
}

void UIImageMirror::ModifyMesh(engine::VertexHelper& vh) {
  if (!isActiveAndEnabled()) return;
  auto* image = dynamic_cast<engine::Image*>(graphic());
  if (!image || image->type != engine::Image::Type::Simple) return;
  // Another effect before this one may have left less than the image's quad.
  if (vh.currentVertCount() < 4) return;
  MirrorMesh(vh, image->GetPixelAdjustedRect());
}

void UIImageMirror::MirrorMesh(engine::VertexHelper& vh, const engine::Rect& r) {
  const int count = vh.currentVertCount();
  const bool x = _direction == MirrorDir::Horizontal || _direction == MirrorDir::Quater;
  const bool y = _direction == MirrorDir::Vertical || _direction == MirrorDir::Quater;
  for (int i = 0; i < count; ++i) {
    engine::UIVertex v;
    vh.PopulateUIVertex(v, i);
    // Halves the distance to the minimum edge: for x from 10 to 110, 10 stays and 110 becomes 60.
    if (x) v.position.x = (v.position.x + r.xMin()) * 0.5f;
    if (y) v.position.y = (v.position.y + r.yMin()) * 0.5f;
    vh.SetUIVertex(v, i);
  }
  const float mx = r.xMin() + r.xMax(), my = r.yMin() + r.yMax();
  switch (_direction) {
    case MirrorDir::Horizontal:
      // On a four-vertex quad the copies get indices 4 and 5. Vertices 2 and 3 lie on the seam and
      // serve both halves.
      AddMirrored(vh, 0, 0, mx);
      AddMirrored(vh, 1, 0, mx);
      vh.AddTriangle(2, 4, 3);
      vh.AddTriangle(2, 5, 4);
      break;
    case MirrorDir::Vertical:
      AddMirrored(vh, 0, 1, my);
      AddMirrored(vh, 3, 1, my);
      vh.AddTriangle(2, 1, 4);
      vh.AddTriangle(2, 4, 5);
      break;
    case MirrorDir::Quater:
      AddMirrored(vh, 0, 0, mx);
      AddMirrored(vh, 1, 0, mx);
      vh.AddTriangle(2, 4, 3);
      vh.AddTriangle(2, 5, 4);
      AddMirrored(vh, 0, 1, my);
      AddMirrored(vh, 3, 1, my);
      // Vertex 4 is itself a copy, so it must be added first; reflecting it again gives vertex 8,
      // the corner diagonally opposite vertex 0.
      AddMirrored(vh, 4, 1, my);
      vh.AddTriangle(7, 1, 6);
      vh.AddTriangle(7, 2, 1);
      vh.AddTriangle(7, 5, 2);
      vh.AddTriangle(7, 8, 5);
      break;
  }
}

void UIImageMirror::SetNativeSize() {
  auto* image = dynamic_cast<engine::Image*>(graphic());
  if (!image) return;
  const std::shared_ptr<engine::Sprite> sprite = image->overrideSprite();
  if (!sprite) return;
  const float w = sprite->rect.value().z, h = sprite->rect.value().w;
  engine::RectTransform* rt = RectTrans();
  if (!rt) return;
  // With both anchors at one point, the size delta is the rect's whole size.
  rt->SetAnchorMax(rt->anchorMin());
  switch (_direction) {
    case MirrorDir::Horizontal: rt->SetSizeDelta({2 * w, h}); break;
    case MirrorDir::Vertical: rt->SetSizeDelta({w, 2 * h}); break;
    case MirrorDir::Quater: rt->SetSizeDelta({2 * w, 2 * h}); break;
  }
  image->SetVerticesDirty();
}

}  // namespace ui
