#pragma once
// The UI mesh path: the vertices a graphic builds its mesh from. A graphic's
// OnPopulateMesh fills a VertexHelper (vertices and triangles); the mesh
// modifiers on its object (engine/ui/mesh_effect.h) then rewrite it, and the
// result is the graphic's mesh until something marks it dirty.
#include <cstdint>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/pool_allocator.h"
#include "engine/math/math.h"
#include "engine/render/texture2d.h"

namespace engine {

// One vertex of a UI mesh, in the graphic's own space.
struct UIVertex {
  Vector3 position{0.0f};
  Vector3 normal{0.0f, 0.0f, -1.0f};
  Vector4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
  Color32 color{255, 255, 255, 255};
  Vector4 uv0{0.0f};
  Vector4 uv1{0.0f};
  friend bool operator==(const UIVertex&, const UIVertex&) = default;
  // The default vertex: white, facing the camera, no texture coordinates.
  static const UIVertex simpleVert;
};

namespace detail {
// The room of the graphics' meshes: free lists by size (engine::BlockPool),
// so that a graphic made with a copy (a panel's masks, a list's items) takes
// the room its mesh reserves from graphics that went before it.
struct MeshBlocks : BlockPoolOf<MeshBlocks> {};
}  // namespace detail

class VertexHelper {
 public:
  using Vertices = std::vector<UIVertex, PoolAllocator<UIVertex, detail::MeshBlocks>>;
  using Indices = std::vector<int, PoolAllocator<int, detail::MeshBlocks>>;

  // Empties the vertices and triangles (keeps their room).
  void Clear();
  // Room for this many vertices and indices (a graphic whose mesh size is
  // known makes it once, with the graphic).
  void Reserve(int verts, int indices);
  int currentVertCount() const { return static_cast<int>(verts_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }

  void AddVert(const Vector3& position, Color32 color, const Vector4& uv0);
  void AddVert(const UIVertex& v) { verts_.push_back(v); }
  // Three indices into the vertices, counter-clockwise as seen.
  void AddTriangle(int a, int b, int c);
  // Four vertices and the two triangles (0, 1, 2) and (2, 3, 0) over them.
  void AddUIVertexQuad(const UIVertex quad[4]);
  // Vertex i into `v`, and `v` into vertex i (out-of-range indices are ignored).
  void PopulateUIVertex(UIVertex& v, int i) const;
  void SetUIVertex(const UIVertex& v, int i);

  // Every triangle's three vertices in turn (a stream of 3 per triangle).
  void GetUIVertexStream(std::vector<UIVertex>& stream) const;
  // Replaces the mesh by a stream of triangles (3 vertices each).
  void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);

  const Vertices& vertices() const { return verts_; }
  const Indices& indices() const { return indices_; }

 private:
  Vertices verts_;
  Indices indices_;
};

}  // namespace engine
