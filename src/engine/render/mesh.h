#pragma once
// Meshes: vertex positions, normals, texture coordinates and a triangle
// list (three vertex indices a triangle) that code reads, copies and edits,
// and that the mesh renderers draw. A MeshFilter holds the mesh its object's renderer draws:
// `sharedMesh` is the asset itself (shared with every filter that holds it),
// `mesh` the filter's own copy, made on first access, as renderers do with
// their materials. Built-in meshes ("Cube", "Quad", "Plane") are shared
// assets named in templates ("MeshFilter": {"mesh": "Plane"}).
//
// Setting an array that keeps its length allocates nothing, so code that
// rewrites the vertices every frame runs without allocating.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/resources/asset.h"

namespace engine {

class Mesh : public Asset, public std::enable_shared_from_this<Mesh> {
 public:
  explicit Mesh(std::string name = "");
  // A copy of another mesh's arrays under "<name> (Instance)".
  static std::shared_ptr<Mesh> Instance(const Mesh& source);
  // A built-in mesh by name ("Cube": the unit cube, 24 vertices with their
  // face normals; "Quad": the unit square in x-y facing -z; "Plane": 10 x 10
  // units in x-z, 11 x 11 vertices facing +y; each with texture coordinates
  // 0..1 across every face), or null for another name.
  static std::shared_ptr<Mesh> BuiltIn(std::string_view name);

  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  const std::vector<Vector3>& vertices() const { return vertices_; }
  // A new vertex count resizes the normals too (new ones are zero). Fewer
  // vertices drop the triangles that name one of those gone, with an error
  // line: a mesh never hands the device an index past its vertices. The
  // mesh's box is fitted to the new vertices.
  void SetVertices(std::span<const Vector3> vertices);
  // Copies the positions into `out` (its room kept).
  void GetVertices(std::vector<Vector3>& out) const { out.assign(vertices_.begin(), vertices_.end()); }
  const std::vector<Vector3>& normals() const { return normals_; }
  // One normal per vertex; another count is refused with an error line.
  void SetNormals(std::span<const Vector3> normals);
  // Texture coordinates, one per vertex, or none.
  const std::vector<Vector2>& uv() const { return uv_; }
  // One per vertex (or none); another count is refused with an error line.
  void SetUVs(std::span<const Vector2> uv);
  const std::vector<int>& triangles() const { return triangles_; }
  // Three indices a triangle, each below vertexCount; a list that is not is
  // refused with an error line and the mesh keeps its triangles.
  void SetTriangles(std::span<const int> triangles);
  // Each vertex's normal: the normalised sum of the normals of the triangles
  // that use it, weighted by their areas (a vertex of no triangle gets zero).
  void RecalculateNormals();
  // The box around the vertices (empty at the origin without any); setting
  // the vertices fits it too.
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  // The engine's hint that the vertices change often.
  void MarkDynamic() { dynamic_ = true; }
  bool isDynamic() const { return dynamic_; }
  // Drops every array.
  void Clear();
  // Goes up with every change of an array (the device takes a new copy).
  std::uint64_t version() const { return version_; }

 private:
  void DropTrianglesPastVertices();

  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<int> triangles_;
  std::uint64_t version_ = 0;
  Bounds bounds_;
  bool dynamic_ = false;
};

class MeshFilter : public Component {
 public:
  const std::shared_ptr<Mesh>& sharedMesh() const { return shared_; }
  void set_sharedMesh(std::shared_ptr<Mesh> m);
  // Goes up whenever the filter takes another mesh.
  std::uint64_t meshChange() const { return meshChanged_; }
  // This filter's own mesh: the first access replaces the shared mesh with a
  // copy of it that only this filter uses (an empty mesh without one).
  std::shared_ptr<Mesh> mesh();
  void set_mesh(std::shared_ptr<Mesh> m) { set_sharedMesh(std::move(m)); }
  bool hasInstancedMesh() const { return instanced_; }

  void CopyFrom(const Component& other) override;

 private:
  std::shared_ptr<Mesh> shared_;
  bool instanced_ = false;
  std::uint64_t meshChanged_ = 0;
};

// Object kinds that come with a mesh, a renderer and a collider.
enum class PrimitiveType { Cube = 3, Plane = 4, Quad = 5 };

// A new object named after the kind ("Cube") with a MeshFilter holding the
// built-in mesh, a MeshRenderer and a collider that fits it (a BoxCollider;
// for the plane a flat box).
GameObject* CreatePrimitive(PrimitiveType type);

// Registers MeshFilter with the component registry.
void RegisterMeshComponents();

}  // namespace engine
