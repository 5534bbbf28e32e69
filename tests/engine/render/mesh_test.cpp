// Meshes as data: the built-in meshes, normals worked out from triangles,
// the filter's own copy on first access, refused triangle lists, the
// primitives and the mesh a template names (a filter's, a skinned mesh
// renderer's).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/physics/physics.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace {

using engine::GameObject;
using engine::Mesh;
using engine::MeshFilter;
using engine::Vector3;

// Checks mesh data and the components that carry it. Meshes are held by shared pointer, and
// comparing those pointers is how the tests tell a shared asset from a copy: a built-in mesh is
// one object for all its users, and a filter swaps in its own copy when mesh() is first called.
// Templates refer to meshes and materials by name, so the later tests load, save and clone objects
// and check which object each name leads to. The world is reset around each test.
class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
};

TEST_F(MeshTest, BuiltInMeshesAndTheNormalsTheirTrianglesGive) {
  struct Row {
    const char* name;
    // The cube has 6 faces of 4 corners, 24 vertices, so that each face keeps its own normals, and
    // 6 x 2 x 3 = 36 indices. The plane is a grid of 10 x 10 squares: 11 x 11 = 121 vertices and
    // 100 x 6 = 600 indices.
    int vertices, indices;
    Vector3 lo, hi;
  } rows[] = {
      {"Cube", 24, 36, Vector3(-0.5f), Vector3(0.5f)},
      {"Quad", 4, 6, Vector3(-0.5f, -0.5f, 0.0f), Vector3(0.5f, 0.5f, 0.0f)},
      {"Plane", 121, 600, Vector3(-5.0f, 0.0f, -5.0f), Vector3(5.0f, 0.0f, 5.0f)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::shared_ptr<Mesh> m = Mesh::BuiltIn(r.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, Mesh::BuiltIn(r.name)) << "one shared asset";
    EXPECT_EQ(m->vertexCount(), r.vertices);
    EXPECT_EQ(static_cast<int>(m->triangles().size()), r.indices);
    EXPECT_EQ(m->bounds().min(), r.lo);
    EXPECT_EQ(m->bounds().max(), r.hi);
    // The triangles' own normals are the faces' normals the mesh carries.
    std::shared_ptr<Mesh> copy = Mesh::Instance(*m);
    // Done on an instance, because the built-in mesh is shared and a write to it would show for
    // every other user.
    copy->RecalculateNormals();
    for (int i = 0; i < m->vertexCount(); ++i) EXPECT_NEAR(glm::distance(copy->normals()[i], m->normals()[i]), 0.0f, 1e-6) << i;
  }
  // An unknown name gives null, so callers have to check before they use the result.
  EXPECT_EQ(Mesh::BuiltIn("Teapot"), nullptr);
}

TEST_F(MeshTest, ASharedCornerGetsTheAreaWeightedNormalOfItsTriangles) {
  // Two triangles on the corner (0, 0, 0): one in the x-y plane of area 2
  // facing +z, one in the y-z plane of area 0.5 facing +x.
  Mesh m("Fold");
  const Vector3 v[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {0, 1, 0}};
  m.SetVertices(v);
  // The order of the corners sets the facing. For 0, 1, 2 the cross product (2,0,0) x (0,2,0) is
  // (0,0,4), facing +z; for 0, 4, 3 it is (0,1,0) x (0,0,1) = (1,0,0), facing +x. Half of each
  // length is the area, 2 and 0.5.
  const int t[] = {0, 1, 2, 0, 4, 3};
  m.SetTriangles(t);
  m.RecalculateNormals();
  // Each face normal times its area, summed: 2 * (0,0,1) + 0.5 * (1,0,0), about (0.243, 0, 0.970)
  // once normalized. Without the weights it would be (0.707, 0, 0.707).
  const Vector3 expected = glm::normalize(Vector3(0.5f, 0.0f, 2.0f));
  EXPECT_NEAR(glm::distance(m.normals()[0], expected), 0.0f, 1e-6);
  EXPECT_NEAR(glm::distance(m.normals()[1], Vector3(0, 0, 1)), 0.0f, 1e-6);
  EXPECT_NEAR(glm::distance(m.normals()[3], Vector3(1, 0, 0)), 0.0f, 1e-6);
  m.RecalculateBounds();
  // The maximum is taken per axis, from three different vertices; no vertex stands at (2, 2, 1)
  // itself.
  EXPECT_EQ(m.bounds().max(), Vector3(2, 2, 1));
}

TEST_F(MeshTest, ArraysOfTheSameLengthAreSetInPlaceAndBadTrianglesAreRefused) {
  Mesh m("Strip");
  std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.SetVertices(v);
  // Setting vertices alone also sizes the normals to match, so the two arrays can be indexed
  // together.
  EXPECT_EQ(m.normals().size(), 3u);
  // Kept to compare addresses: the same pointer after the second SetVertices shows that the
  // storage was reused.
  const Vector3* room = m.vertices().data();
  v[1].y = 5.0f;
  m.SetVertices(v);
  EXPECT_EQ(m.vertices().data(), room);
  EXPECT_EQ(m.vertices()[1].y, 5.0f);
  const int good[] = {0, 1, 2};
  m.SetTriangles(good);
  // With three vertices the highest valid index is 2, so 3 is the first one outside; the list
  // below it fails because two indices do not make a whole triangle.
  const int outside[] = {0, 1, 3};
  const int partial[] = {0, 1};
  m.SetTriangles(outside);
  m.SetTriangles(partial);
  EXPECT_EQ(m.triangles(), (std::vector<int>{0, 1, 2})) << "refused lists leave the triangles";
  const Vector3 tooFew[] = {{0, 0, 1}};
  // One normal for three vertices is refused as well, so the array keeps its length of 3.
  m.SetNormals(tooFew);
  EXPECT_EQ(m.normals().size(), 3u);
}

TEST_F(MeshTest, AFiltersOwnMeshIsACopyMadeOnFirstAccess) {
  std::shared_ptr<Mesh> plane = Mesh::BuiltIn("Plane");
  auto* a = GameObject::Create("A")->AddComponent<MeshFilter>();
  auto* b = GameObject::Create("B")->AddComponent<MeshFilter>();
  a->set_sharedMesh(plane);
  b->set_sharedMesh(plane);
  std::shared_ptr<Mesh> own = a->mesh();
  EXPECT_NE(own, plane);
  EXPECT_EQ(own->name(), "Plane (Instance)");
  EXPECT_EQ(a->mesh(), own) << "made once";
  // The copy takes the asset's place in the filter, so sharedMesh() returns it too from now on.
  EXPECT_EQ(a->sharedMesh(), own);
  EXPECT_TRUE(a->hasInstancedMesh());
  // Edits go through a copy of the array that is set back whole.
  std::vector<Vector3> v = own->vertices();
  v[0].y = 3.0f;
  own->SetVertices(v);
  EXPECT_EQ(plane->vertices()[0].y, 0.0f) << "the asset is untouched";
  EXPECT_EQ(b->sharedMesh(), plane);
  GameObject* copy = engine::Object::Instantiate(a->gameObject());
  // A clone shares the original's instanced mesh and gets neither the asset nor a further copy, so
  // later edits to that mesh show in both objects.
  EXPECT_EQ(copy->GetComponent<MeshFilter>()->sharedMesh(), own);
}

TEST_F(MeshTest, PrimitivesAndTemplatesCarryTheirMeshes) {
  GameObject* cube = engine::CreatePrimitive(engine::PrimitiveType::Cube);
  EXPECT_EQ(cube->name(), "Cube");
  EXPECT_EQ(cube->GetComponent<MeshFilter>()->sharedMesh(), Mesh::BuiltIn("Cube"));
  ASSERT_NE(cube->GetComponent<engine::MeshRenderer>(), nullptr);
  ASSERT_NE(cube->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_EQ(cube->GetComponent<engine::BoxCollider>()->size(), Vector3(1.0f));
  GameObject* plane = engine::CreatePrimitive(engine::PrimitiveType::Plane);
  // The collider takes the size of the mesh's bounds: the plane runs from -5 to 5 in x and z and
  // is flat in y.
  EXPECT_EQ(plane->GetComponent<engine::BoxCollider>()->size(), Vector3(10.0f, 0.0f, 10.0f));

  auto tpl = engine::Template::Parse(R"({"name": "Sea", "components": [{"type": "MeshFilter", "mesh": "Plane"}]})");
  ASSERT_TRUE(tpl);
  GameObject* sea = engine::Object::Instantiate(*tpl);
  EXPECT_EQ(sea->GetComponent<MeshFilter>()->sharedMesh(), Mesh::BuiltIn("Plane"));
}

// A skinned mesh renderer's mesh, as a filter's: a template names a built-in
// mesh under "mesh", a saved object writes its name there, a clone of a live
// object shares it (a mesh made in code too, which no name could find
// again), and a name of none is one warning and no mesh.
TEST_F(MeshTest, ASkinnedRenderersMeshIsLoadedSavedAndCopiedByTheFiltersKey) {
  auto tpl = engine::Template::Parse(R"({"name": "Cover", "children": [{"name": "Quad",
    "components": [{"type": "SkinnedMeshRenderer", "mesh": "Quad", "material": "Cover", "shader": "Unlit/Texture"}]}]})");
  ASSERT_TRUE(tpl);
  GameObject* cover = engine::Object::Instantiate(*tpl);
  auto* skinned = cover->GetComponentInChildren<engine::SkinnedMeshRenderer>();
  ASSERT_NE(skinned, nullptr);
  EXPECT_EQ(skinned->sharedMesh(), Mesh::BuiltIn("Quad"));
  ASSERT_NE(skinned->sharedMaterial(), nullptr);
  EXPECT_EQ(skinned->sharedMaterial()->shaderName(), "Unlit/Texture");

  // Held in a variable because component below is a reference into its tree.
  const engine::Template saved = engine::Template::FromObject(cover);
  const nlohmann::json& component = saved.tree()["children"][0]["components"][0];
  EXPECT_EQ(component["type"], "SkinnedMeshRenderer");
  EXPECT_EQ(component["mesh"], "Quad");
  EXPECT_EQ(engine::Object::Instantiate(saved)->GetComponentInChildren<engine::SkinnedMeshRenderer>()->sharedMesh(),
            Mesh::BuiltIn("Quad"));

  // Named like the built-in on purpose: a clone that looked its mesh up by name would get the
  // built-in with 4 vertices and not this one with 3.
  auto own = std::make_shared<Mesh>("Quad");
  own->SetVertices(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  own->SetTriangles(std::vector<int>{0, 1, 2});
  skinned->set_sharedMesh(own);
  {
    // The inner scope ends this capture before the next one begins, so each counts only its own
    // warnings.
    engine::LogCapture log;
    GameObject* clone = engine::Object::Instantiate(cover);
    EXPECT_EQ(clone->GetComponentInChildren<engine::SkinnedMeshRenderer>()->sharedMesh(), own);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0u);
  }

  engine::LogCapture log;
  auto missing = engine::Template::Parse(
      R"({"name": "Cover", "components": [{"type": "SkinnedMeshRenderer", "mesh": "Nowhere"}]})");
  ASSERT_TRUE(missing);
  GameObject* none = engine::Object::Instantiate(*missing);
  EXPECT_EQ(none->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh(), nullptr);
  // Cloning a renderer that has no mesh must not repeat the lookup: the single warning counted
  // below covers both this clone and the load before it.
  EXPECT_EQ(engine::Object::Instantiate(none)->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh(), nullptr);
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "SkinnedMeshRenderer: no mesh \"Nowhere\""));
}

// A renderer that names a built-in material by its resource path wears that
// material (its colour from the file, one material for every copy); a plain
// name makes a material of its own; a light takes its kind from "lightType"
// (its "type" is the component's).
TEST_F(MeshTest, ATemplatesRendererWearsTheBuiltInMaterialItNamesAndALightTakesItsKind) {
  // Set before anything is instantiated, since the material path in the template is resolved under
  // this folder's Resources.
  engine::Application::SetDataPath(std::string(ZQ_SOURCE_DIR) + "/data");
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/Resources/Material/Demo_Hero_Body.mat.json");
  const nlohmann::json file = nlohmann::json::parse(in);
  // The expected colour is read from the same file the engine loads, so editing the material does
  // not break the test.
  const std::vector<float> colour = file.at("colors").at("_Color").get<std::vector<float>>();
  auto tpl = engine::Template::Parse(R"({"name": "Hero", "children": [
    {"name": "Body", "components": [{"type": "MeshFilter", "mesh": "Cube"},
                                    {"type": "MeshRenderer", "material": "Material/Demo_Hero_Body"}]},
    {"name": "Cape", "components": [{"type": "MeshRenderer", "material": "Cape", "shader": "Toon"}]},
    {"name": "Lost", "components": [{"type": "MeshRenderer", "material": "Material/Absent"}]},
    {"name": "Sun", "components": [{"type": "Light", "lightType": 1, "intensity": 0.5}]}]})");
  ASSERT_TRUE(tpl);
  // Two copies of one template tell a shared material from one made per object: the Body materials
  // must be the same object and the Cape ones must differ.
  GameObject* a = engine::Object::Instantiate(*tpl);
  GameObject* b = engine::Object::Instantiate(*tpl);
  auto renderer = [](GameObject* root, const char* path) {
    return root->transform()->Find(path)->gameObject()->GetComponent<engine::MeshRenderer>();
  };
  const std::shared_ptr<engine::Material> body = renderer(a, "Body")->sharedMaterial();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body, renderer(b, "Body")->sharedMaterial());
  EXPECT_EQ(body->shaderName(), file.at("shader").get<std::string>());
  EXPECT_EQ(body->color(), engine::Color(colour[0], colour[1], colour[2], colour[3]));
  const std::shared_ptr<engine::Material> cape = renderer(a, "Cape")->sharedMaterial();
  ASSERT_NE(cape, nullptr);
  EXPECT_NE(cape, renderer(b, "Cape")->sharedMaterial());
  EXPECT_EQ(cape->name(), "Cape");
  EXPECT_EQ(cape->shaderName(), "Toon");
  // A path that leads to no file still yields a material, named after the path, so the renderer is
  // not left without one.
  EXPECT_EQ(renderer(a, "Lost")->sharedMaterial()->name(), "Material/Absent");
  const auto* sun = a->transform()->Find("Sun")->gameObject()->GetComponent<engine::Light>();
  ASSERT_NE(sun, nullptr);
  // The 1 under "lightType" selects Directional.
  EXPECT_EQ(sun->type, engine::LightType::Directional);
  EXPECT_FLOAT_EQ(sun->intensity, 0.5f);
}

}  // namespace
