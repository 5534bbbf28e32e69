// The water waves on a mesh of the engine's: the flat-shading rebuild of a
// copy, heights at game time 0 and a quarter wavelength from the origin,
// heights against the closed form later on, rings a wavelength apart, a
// stopped clock, the edge-blend keyword with and without depth textures,
// a missing camera or mesh, and the mesh given back when the water goes.
#include <cmath>
#include <memory>

#include "demos/water.h"
#include "demos_fixture.h"
#include "engine/core/system_info.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"

namespace demos_test {
namespace {

using engine::GameObject;
using engine::Mesh;
using engine::MeshFilter;
using engine::Vector3;

constexpr const char* kKeyword = "WATER_EDGEBLEND_ON";

class WaterTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    engine::SystemInfo::ResetForTests();
    engine::Shader::DisableKeyword(kKeyword);
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    camera = cam->AddComponent<engine::Camera>();
  }
  void TearDown() override {
    engine::SystemInfo::ResetForTests();
    engine::Shader::DisableKeyword(kKeyword);
    DemoTest::TearDown();
  }
  // Two triangles sharing the edge 0-2; corner 0 stands at height 5.
  static std::shared_ptr<Mesh> Square() {
    auto m = std::make_shared<Mesh>("Square");
    const Vector3 v[] = {{2.0f, 5.0f, 2.0f}, {2.1775f, 0.0f, 2.0f}, {2.0f, 0.0f, 2.8875f}, {3.0f, 0.0f, 3.0f}};
    const int t[] = {0, 1, 2, 2, 1, 3};
    m->SetVertices(v);
    m->SetTriangles(t);
    return m;
  }
  demos::Water* MakeWater(const std::shared_ptr<Mesh>& mesh) {
    GameObject* go = GameObject::Create("Water");
    go->AddComponent<MeshFilter>()->set_sharedMesh(mesh);
    return go->AddComponent<demos::Water>();
  }
  // The height of a corner d from the origin at time t, by the closed form.
  static double Height(const demos::Water& w, double d, double t) {
    return w.waveHeight * std::sin(2.0 * M_PI * (d / w.waveLength + w.waveFrequency * t));
  }
  static double Distance(const Vector3& c) { return std::hypot(c.x - 2.0, c.z - 2.0); }

  engine::Camera* camera = nullptr;
};

TEST_F(WaterTest, TheFirstFrameRebuildsACopyFlatAndSetsTheHeightsOfGameTimeZero) {
  const std::shared_ptr<Mesh> shared = Square();
  demos::Water* w = MakeWater(shared);
  EXPECT_EQ(w->waveFrequency, 0.53f);
  EXPECT_EQ(w->waveHeight, 0.48f);
  EXPECT_EQ(w->waveLength, 0.71f);
  EXPECT_TRUE(w->edgeBlend);
  engine::Time::SetTimeScale(0.0f);  // game time stays 0
  Frames(1);
  const std::shared_ptr<Mesh>& mesh = w->waterMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_NE(mesh, shared) << "the water edits a copy";
  EXPECT_EQ(w->gameObject()->GetComponent<MeshFilter>()->sharedMesh(), mesh);
  ASSERT_EQ(mesh->vertexCount(), 6);
  EXPECT_EQ(mesh->triangles(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  const int old[] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < 6; ++i) {
    const Vector3 was = shared->vertices()[static_cast<std::size_t>(old[i])];
    EXPECT_EQ(mesh->vertices()[static_cast<std::size_t>(i)].x, was.x) << i;
    EXPECT_EQ(mesh->vertices()[static_cast<std::size_t>(i)].z, was.z) << i;
  }
  // Corner (2, 5, 2) is at the origin: sin 0. Corners a quarter and a
  // quarter plus one wavelength away stand at the crest.
  EXPECT_NEAR(mesh->vertices()[0].y, 0.0f, 1e-6f);
  EXPECT_NEAR(mesh->vertices()[1].y, 0.48f, 1e-5f);
  EXPECT_NEAR(mesh->vertices()[2].y, 0.48f, 1e-4f);
  EXPECT_TRUE(mesh->isDynamic());
  // Flat shading: a triangle's corners share its face normal.
  EXPECT_EQ(mesh->normals()[0], mesh->normals()[1]);
  EXPECT_EQ(mesh->normals()[1], mesh->normals()[2]);
  // The shared mesh is as it was.
  EXPECT_EQ(shared->vertexCount(), 4);
  EXPECT_EQ(shared->vertices()[0], Vector3(2.0f, 5.0f, 2.0f));
  EXPECT_EQ(shared->triangles(), (std::vector<int>{0, 1, 2, 2, 1, 3}));
}

TEST_F(WaterTest, TheHeightsFollowTheClosedFormAndStopWithTheClock) {
  demos::Water* w = MakeWater(Square());
  for (int frame = 0; frame < 40; ++frame) {
    Frames(1);
    const double t = engine::Time::time();
    const auto& corners = w->waterMesh()->vertices();
    for (std::size_t i = 0; i < corners.size(); ++i)
      EXPECT_NEAR(corners[i].y, Height(*w, Distance(corners[i]), t), 2e-4) << "corner " << i << " at " << t;
    EXPECT_NEAR(corners[1].y, corners[2].y, 2e-4) << "a wavelength apart";
  }
  engine::Time::SetTimeScale(0.0f);
  Frames(1);
  const std::vector<Vector3> held = w->waterMesh()->vertices();
  Frames(10);
  EXPECT_EQ(w->waterMesh()->vertices(), held);
}

TEST_F(WaterTest, ANegativeHeightMirrorsAndANegativeFrequencyRunsTheOtherWay) {
  demos::Water* w = MakeWater(Square());
  w->waveHeight = -0.48f;
  w->waveFrequency = -0.53f;
  Frames(20);
  const double t = engine::Time::time();
  const auto& corners = w->waterMesh()->vertices();
  for (std::size_t i = 0; i < corners.size(); ++i)
    EXPECT_NEAR(corners[i].y, Height(*w, Distance(corners[i]), t), 2e-4) << i;
}

TEST_F(WaterTest, TheKeywordFollowsEdgeBlendAndTheDevice) {
  demos::Water* w = MakeWater(Square());
  Frames(1);
  EXPECT_TRUE(engine::Shader::IsKeywordEnabled(kKeyword));
  EXPECT_EQ(camera->depthTextureMode & engine::DepthTextureMode::Depth, engine::DepthTextureMode::Depth);
  w->edgeBlend = false;
  camera->depthTextureMode = engine::DepthTextureMode::None;
  Frames(1);
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled(kKeyword));
  EXPECT_EQ(camera->depthTextureMode, engine::DepthTextureMode::None) << "only set-up and edge blend ask for it";
  // A device without depth textures: off for good, whatever the scene says.
  engine::SystemInfo::SetSupportsRenderTextureFormat(engine::RenderTextureFormat::Depth, false);
  w->edgeBlend = true;
  Frames(1);
  EXPECT_FALSE(w->edgeBlend);
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled(kKeyword));
}

TEST_F(WaterTest, SetUpAsksTheCameraForDepthWhateverEdgeBlendSays) {
  camera->depthTextureMode = engine::DepthTextureMode::MotionVectors;  // stays
  demos::Water* w = MakeWater(Square());
  w->edgeBlend = false;
  Frames(1);
  EXPECT_EQ(camera->depthTextureMode, engine::DepthTextureMode::MotionVectors | engine::DepthTextureMode::Depth);
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled(kKeyword));
}

TEST_F(WaterTest, WithoutACameraOrAMeshNothingMoves) {
  engine::Object::DestroyImmediate(camera->gameObject());
  const std::shared_ptr<Mesh> shared = Square();
  demos::Water* w = MakeWater(shared);
  Frames(3);
  EXPECT_TRUE(w->meshVertices().empty());
  EXPECT_EQ(w->gameObject()->GetComponent<MeshFilter>()->sharedMesh(), shared);
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled(kKeyword));

  GameObject* cam = GameObject::Create("Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  GameObject* bare = GameObject::Create("Bare");
  auto* dry = bare->AddComponent<demos::Water>();
  Frames(3);
  EXPECT_TRUE(dry->meshVertices().empty());
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled(kKeyword));
}

TEST_F(WaterTest, TheFilterGetsItsMeshBackWhenTheWaterGoes) {
  const std::shared_ptr<Mesh> shared = Square();
  demos::Water* w = MakeWater(shared);
  Frames(5);
  MeshFilter* filter = w->gameObject()->GetComponent<MeshFilter>();
  ASSERT_NE(filter->sharedMesh(), shared);
  engine::Object::Destroy(w);
  Frames(1);
  EXPECT_EQ(filter->sharedMesh(), shared);
  EXPECT_EQ(shared->vertexCount(), 4);
}

TEST_F(WaterTest, TwoWatersOnOneMeshEachMoveTheirOwnCopy) {
  const std::shared_ptr<Mesh> shared = Square();
  demos::Water* a = MakeWater(shared);
  demos::Water* b = MakeWater(shared);
  b->waveHeight = 1.0f;
  Frames(3);
  ASSERT_NE(a->waterMesh(), b->waterMesh());
  EXPECT_NEAR(a->waterMesh()->vertices()[1].y / b->waterMesh()->vertices()[1].y, 0.48f, 1e-4f);
}

}  // namespace
}  // namespace demos_test
