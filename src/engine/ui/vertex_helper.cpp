/*
 * Builds and edits an indexed triangle mesh held as a vertex list and an index list. Quads and
 * triangle streams are turned into both lists here; reading a stream back follows the indices, so
 * a vertex shared by two triangles comes out twice.
 */
#include "engine/ui/vertex_helper.h"

#include <algorithm>

namespace engine {

const UIVertex UIVertex::simpleVert{};

void VertexHelper::Clear() {
  verts_.clear();
  indices_.clear();
}

void VertexHelper::Reserve(int verts, int indices) {
  verts_.reserve(static_cast<std::size_t>(std::max(verts, 0)));
  indices_.reserve(static_cast<std::size_t>(std::max(indices, 0)));
}

void VertexHelper::AddVert(const Vector3& position, Color32 color, const Vector4& uv0) {
  UIVertex v = UIVertex::simpleVert;
  v.position = position;
  v.color = color;
  v.uv0 = uv0;
  verts_.push_back(v);
}

void VertexHelper::AddTriangle(int a, int b, int c) {
  indices_.push_back(a);
  indices_.push_back(b);
  indices_.push_back(c);
}

void VertexHelper::AddUIVertexQuad(const UIVertex quad[4]) {
  // Taken before the four pushes, so the indices point at the new vertices: with 4 vertices
  // already present the triangles are (4, 5, 6) and (6, 7, 4).
  const int start = currentVertCount();
  for (int i = 0; i < 4; ++i) verts_.push_back(quad[i]);
  AddTriangle(start, start + 1, start + 2);
  AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::PopulateUIVertex(UIVertex& v, int i) const {
  if (i >= 0 && i < currentVertCount()) v = verts_[static_cast<std::size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
  if (i >= 0 && i < currentVertCount()) verts_[static_cast<std::size_t>(i)] = v;
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
  stream.clear();
  for (int i : indices_)
    if (i >= 0 && i < currentVertCount()) stream.push_back(verts_[static_cast<std::size_t>(i)]);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
  Clear();
  for (const UIVertex& v : stream) verts_.push_back(v);
  // Leftover vertices that fill no triangle stay unindexed: 7 vertices give (0, 1, 2) and (3, 4,
  // 5).
  for (int i = 0; i + 2 < static_cast<int>(stream.size()); i += 3) AddTriangle(i, i + 1, i + 2);
}

}  // namespace engine
