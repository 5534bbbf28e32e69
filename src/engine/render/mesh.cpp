/*
 * Builds, edits and checks triangle meshes and hands them to objects through MeshFilter. The
 * setters for normals, texture coordinates and triangles check their input against the current
 * vertices, so SetVertices has to come first. Each accepted edit raises version_, which tells a
 * holder of a device copy that it is out of date. The built-in shapes are generated once through
 * those same setters and then shared, while MeshFilter::mesh() swaps the shared mesh for a private
 * copy before a caller edits it. CreatePrimitive joins a built-in shape, a renderer and a collider
 * into a new object.
 */
#include "engine/render/mesh.h"

#include <array>
#include <cmath>
#include <map>

#include "engine/core/debug.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_field.h"
#include "engine/render/renderer.h"

namespace engine {

// ---- the mesh -----------------------------------------------------------------------

Mesh::Mesh(std::string name) : Asset(std::move(name)) {}

// The version is not copied: the instance counts its own edits from 0.
std::shared_ptr<Mesh> Mesh::Instance(const Mesh& source) {
  auto m = std::make_shared<Mesh>(source.name() + " (Instance)");
  m->vertices_ = source.vertices_;
  m->normals_ = source.normals_;
  m->uv_ = source.uv_;
  m->triangles_ = source.triangles_;
  m->bounds_ = source.bounds_;
  m->dynamic_ = source.dynamic_;
  return m;
}

void Mesh::SetVertices(std::span<const Vector3> vertices) {
  const std::size_t before = vertices_.size();
  vertices_.assign(vertices.begin(), vertices.end());
  // Per-vertex arrays follow the new count so that they stay parallel to the positions. Empty
  // texture coordinates stay empty, since a mesh may have none.
  if (vertices_.size() != before) {
    normals_.resize(vertices_.size(), Vector3(0.0f));
    if (!uv_.empty()) uv_.resize(vertices_.size(), Vector2(0.0f));
  }
  // Growing or keeping the count cannot put an existing index out of range, so only shrinking
  // needs the scan.
  if (vertices_.size() < before) DropTrianglesPastVertices();
  RecalculateBounds();
  ++version_;
}

// Compacts the list in place: kept never runs ahead of t, so no triangle is overwritten before it
// is read. With 3 vertices left, {0,1,2, 1,2,3} keeps the first triangle, kept ends at 3 and
// dropped is (6 - 3) / 3 = 1.
void Mesh::DropTrianglesPastVertices() {
  const auto count = static_cast<std::size_t>(vertexCount());
  std::size_t kept = 0;
  for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    if (static_cast<std::size_t>(triangles_[t]) >= count || static_cast<std::size_t>(triangles_[t + 1]) >= count ||
        static_cast<std::size_t>(triangles_[t + 2]) >= count)
      continue;
    for (std::size_t k = 0; k < 3; ++k) triangles_[kept++] = triangles_[t + k];
  }
  const std::size_t dropped = (triangles_.size() - kept) / 3;
  if (dropped == 0) return;
  triangles_.resize(kept);
  Debug::LogError("Mesh.vertices: " + std::to_string(dropped) + " triangles named vertices past the " +
                  std::to_string(count) + " vertices of mesh '" + name() + "' and were dropped");
}

void Mesh::SetNormals(std::span<const Vector3> normals) {
  if (normals.size() != vertices_.size()) {
    Debug::LogError("Mesh.normals: " + std::to_string(normals.size()) + " normals for " +
                    std::to_string(vertices_.size()) + " vertices of mesh '" + name() + "'");
    return;
  }
  normals_.assign(normals.begin(), normals.end());
  ++version_;
}

// An empty span passes the check and removes the coordinates.
void Mesh::SetUVs(std::span<const Vector2> uv) {
  if (!uv.empty() && uv.size() != vertices_.size()) {
    Debug::LogError("Mesh.uv: " + std::to_string(uv.size()) + " texture coordinates for " +
                    std::to_string(vertices_.size()) + " vertices of mesh '" + name() + "'");
    return;
  }
  uv_.assign(uv.begin(), uv.end());
  ++version_;
}

void Mesh::SetTriangles(std::span<const int> triangles) {
  if (triangles.size() % 3 != 0) {
    Debug::LogError("Mesh.triangles: " + std::to_string(triangles.size()) +
                    " indices are not whole triangles (mesh '" + name() + "')");
    return;
  }
  // Every index is checked before anything is assigned, so a bad one leaves the old list whole. An
  // empty list passes and clears the triangles.
  for (int i : triangles)
    if (i < 0 || i >= vertexCount()) {
      Debug::LogError("Mesh.triangles: index " + std::to_string(i) + " is out of the " +
                      std::to_string(vertexCount()) + " vertices of mesh '" + name() + "'");
      return;
    }
  triangles_.assign(triangles.begin(), triangles.end());
  ++version_;
}

void Mesh::RecalculateNormals() {
  normals_.assign(vertices_.size(), Vector3(0.0f));
  for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    const auto a = static_cast<std::size_t>(triangles_[t]);
    const auto b = static_cast<std::size_t>(triangles_[t + 1]);
    const auto c = static_cast<std::size_t>(triangles_[t + 2]);
    if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;
    // Twice the triangle's area, along its normal.
    const Vector3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    // The cross product is added unnormalised, which is what weights each triangle by its area.
    normals_[a] += n;
    normals_[b] += n;
    normals_[c] += n;
  }
  for (Vector3& n : normals_) {
    const float len = glm::length(n);
    // A vertex of no triangle, or only of zero-area ones, has length 0; the test avoids dividing
    // by it.
    n = len > 0.0f ? n / len : Vector3(0.0f);
  }
  ++version_;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds{};
    return;
  }
  // Starting from the first vertex rather than the origin keeps the origin out of the box when the
  // mesh lies away from it.
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (const Vector3& v : vertices_) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_.SetMinMax(lo, hi);
}

// The dynamic hint and the name survive; the version rises rather than restarting, so the emptied
// mesh still reads as changed.
void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  triangles_.clear();
  bounds_ = Bounds{};
  ++version_;
}

namespace {

// A face of the cube: its normal n and two axes u, v with u x v = n.
void AddFace(std::vector<Vector3>& vs, std::vector<Vector3>& ns, std::vector<Vector2>& uvs, std::vector<int>& ts,
             Vector3 n, Vector3 u, Vector3 v, float half) {
  // Taken before the corners are pushed, so the indices refer to this face: the cube's second face
  // has base 4 and adds 4,5,6, 6,5,7.
  const int base = static_cast<int>(vs.size());
  const Vector3 c = n * half;
  for (const Vector3& p : {c - u * half - v * half, c + u * half - v * half, c - u * half + v * half,
                           c + u * half + v * half}) {
    vs.push_back(p);
    ns.push_back(n);
  }
  for (const Vector2& t : {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)}) uvs.push_back(t);
  // Both triangles wind so that their edge cross product points along n, as u x v does. Swapping u
  // and v at a call would turn the face round against its stored normal.
  for (int i : {0, 1, 2, 2, 1, 3}) ts.push_back(base + i);
}

std::shared_ptr<Mesh> MakeCube() {
  std::vector<Vector3> vs, ns;
  std::vector<Vector2> uvs;
  std::vector<int> ts;
  const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  AddFace(vs, ns, uvs, ts, x, y, z, 0.5f);
  AddFace(vs, ns, uvs, ts, -x, z, y, 0.5f);
  AddFace(vs, ns, uvs, ts, y, z, x, 0.5f);
  AddFace(vs, ns, uvs, ts, -y, x, z, 0.5f);
  AddFace(vs, ns, uvs, ts, z, x, y, 0.5f);
  AddFace(vs, ns, uvs, ts, -z, y, x, 0.5f);
  auto m = std::make_shared<Mesh>("Cube");
  m->SetVertices(vs);
  m->SetNormals(ns);
  m->SetUVs(uvs);
  m->SetTriangles(ts);
  m->RecalculateBounds();
  return m;
}

std::shared_ptr<Mesh> MakeQuad() {
  std::vector<Vector3> vs, ns;
  std::vector<Vector2> uvs;
  std::vector<int> ts;
  // Facing -z: u = y, v = x gives y x x = -z; a face of half size 0.5 at depth 0.
  AddFace(vs, ns, uvs, ts, Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(1, 0, 0), 0.5f);
  // AddFace places the face half a unit along its normal, at z = -0.5; this brings it back to the
  // object's origin.
  for (Vector3& p : vs) p.z = 0.0f;
  // Across the quad as it is seen from -z: u along +x, v along +y.
  for (std::size_t i = 0; i < vs.size(); ++i) uvs[i] = Vector2(vs[i].x + 0.5f, vs[i].y + 0.5f);
  auto m = std::make_shared<Mesh>("Quad");
  m->SetVertices(vs);
  m->SetNormals(ns);
  m->SetUVs(uvs);
  m->SetTriangles(ts);
  m->RecalculateBounds();
  return m;
}

std::shared_ptr<Mesh> MakePlane() {
  constexpr int kCells = 10;
  std::vector<Vector3> vs, ns;
  std::vector<Vector2> uvs;
  std::vector<int> ts;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      vs.emplace_back(static_cast<float>(i) - 5.0f, 0.0f, static_cast<float>(j) - 5.0f);
      ns.emplace_back(0.0f, 1.0f, 0.0f);
      uvs.emplace_back(static_cast<float>(i) / kCells, static_cast<float>(j) / kCells);
    }
  // Index of a grid vertex, row by row with 11 to a row: at(2, 1) is 13.
  const auto at = [](int i, int j) { return j * (kCells + 1) + i; };
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i)
      for (int k : {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)})
        ts.push_back(k);
  auto m = std::make_shared<Mesh>("Plane");
  m->SetVertices(vs);
  m->SetNormals(ns);
  m->SetUVs(uvs);
  m->SetTriangles(ts);
  m->RecalculateBounds();
  return m;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::BuiltIn(std::string_view name) {
  // All three are built on the first call, whatever the name. Every caller gets the same object,
  // so an edit through the pointer shows wherever that mesh is used.
  static const std::shared_ptr<Mesh> cube = MakeCube(), quad = MakeQuad(), plane = MakePlane();
  if (name == "Cube") return cube;
  if (name == "Quad") return quad;
  if (name == "Plane") return plane;
  return nullptr;
}

// ---- the filter ---------------------------------------------------------------------

void MeshFilter::set_sharedMesh(std::shared_ptr<Mesh> m) {
  // Counts even when the same mesh is set again. Clearing instanced_ below makes the next mesh()
  // call copy whatever was set here.
  ++meshChanged_;
  shared_ = std::move(m);
  instanced_ = false;
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
  // Only the first access copies; later ones return the same mesh, so edits accumulate in it.
  if (!instanced_) {
    ++meshChanged_;
    shared_ = shared_ ? Mesh::Instance(*shared_) : std::make_shared<Mesh>();
    instanced_ = true;
  }
  return shared_;
}

// Takes the mesh the source holds now, even its instanced copy, but as shared: this filter's own
// mesh() call copies it first. Another kind of component is ignored.
void MeshFilter::CopyFrom(const Component& other) {
  if (const auto* f = dynamic_cast<const MeshFilter*>(&other)) set_sharedMesh(f->shared_);
}

GameObject* CreatePrimitive(PrimitiveType type) {
  // Any value other than Cube or Plane becomes a Quad, and each of these names is one BuiltIn
  // knows, so mesh is not null below.
  const char* name = type == PrimitiveType::Cube ? "Cube" : type == PrimitiveType::Plane ? "Plane" : "Quad";
  GameObject* go = GameObject::Create(name);
  std::shared_ptr<Mesh> mesh = Mesh::BuiltIn(name);
  go->AddComponent<MeshFilter>()->set_sharedMesh(mesh);
  auto* r = go->AddComponent<MeshRenderer>();
  // A new material for each object, so recolouring one primitive leaves the others alone.
  r->set_sharedMaterial(std::make_shared<Material>("Default-Material"));
  // The plane's box comes out as 10 x 0 x 10.
  go->AddComponent<BoxCollider>()->set_size(mesh->bounds().size());
  return go;
}

// ---- registration -------------------------------------------------------------------

void RegisterMeshComponents() {
  // Loading the field goes through set_sharedMesh, so a named mesh arrives shared, not instanced.
  ComponentRegistry::Register<MeshFilter>("MeshFilter",
                                          [](auto& fields, auto& f) { fields("mesh", MeshByName(f, "MeshFilter")); });
}

}  // namespace engine
