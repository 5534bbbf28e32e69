// Mirrors and water on the engine's render log: each reflection is an
// on-demand draw of a hidden camera whose world-to-camera matrix is the
// viewing camera's times the reflection about the plane, computed here
// independently (x' = x - 2 (n . x + d) n), with the viewing camera's frustum
// as its culling matrix and the inverted culling flag set while it draws;
// and on the screen, read back, a mirror and a water surface under a viewing
// camera show an object above them upside down where the reflected object's
// screen point falls, and the sky elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "effects/install.h"
#include "effects/reflection/mirror.h"
#include "effects/reflection/mirror_reflection.h"
#include "effects/reflection/reflection_math.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/gpu_device.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_log.h"
#include "engine/render/renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"
#include "engine/render/texture2d.h"
#include "support/gpu.h"

namespace {

using engine::Camera;
using engine::GameObject;
using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

// The reflection about the plane n . x + d = 0, built column by column from
// where it sends the basis.
Matrix4x4 Reflect(const Vector3& n, float d) {
  auto image = [&](const Vector3& p) { return p - 2.0f * (glm::dot(n, p) + d) * n; };
  const Vector3 o = image(Vector3(0.0f));
  Matrix4x4 m(1.0f);
  m[0] = Vector4(image(Vector3(1, 0, 0)) - o, 0.0f);
  m[1] = Vector4(image(Vector3(0, 1, 0)) - o, 0.0f);
  m[2] = Vector4(image(Vector3(0, 0, 1)) - o, 0.0f);
  m[3] = Vector4(o, 1.0f);
  return m;
}

void ExpectNear(const Matrix4x4& a, const Matrix4x4& b) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << "row " << r << " col " << c;
}

class ReflectionTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  static Camera* Viewer(const std::string& name, const Vector3& pos, const Vector3& euler) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    go->transform()->SetEulerAngles(euler);
    return go->AddComponent<Camera>();
  }
  static GameObject* Surface(const std::string& name, const Vector3& pos, const Vector3& euler, int layer) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(pos);
    go->transform()->SetEulerAngles(euler);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->set_sharedMaterial(std::make_shared<engine::Material>("Surface", "Reflective"));
    r->sharedMaterial()->SetTexture("_ReflectionTex", "");
    return go;
  }
  static const engine::CameraDraw* DrawOf(Camera* cam) {
    for (const engine::CameraDraw& d : engine::RenderLog::draws())
      if (d.camera.raw() == cam) return &d;
    return nullptr;
  }
};

TEST_F(ReflectionTest, BuildReflectionMatrixMatchesTheReflection) {
  for (const Vector4 p : {Vector4(0, 1, 0, -0.07f), Vector4(0, 0, -1, 4.93f), Vector4(0.6f, 0.8f, 0, 2.0f)})
    ExpectNear(effects::BuildReflectionMatrix(p), Reflect(Vector3(p), p.w));
}

TEST_F(ReflectionTest, MirrorRendersEachViewersReflection) {
  // Turned so that its up direction is (0, 0, -1): the plane z = 4.93.
  GameObject* surface = Surface("Mirror", Vector3(0, 1, 5), Vector3(-90, 0, 0), 0);
  auto* mirror = surface->AddComponent<effects::Mirror>();
  Camera* a = Viewer("A", Vector3(0, 1, 0), Vector3(20, 30, 0));
  Camera* b = Viewer("B", Vector3(2, 3, 0), Vector3(0, 0, 0));
  engine::GL::set_invertCulling(true);
  engine::Engine::Get().Step(0.016f);
  EXPECT_TRUE(engine::GL::invertCulling());  // put back as it was
  for (Camera* viewer : {a, b}) {
    Camera* refl = mirror->ReflectionCameraFor(*viewer);
    ASSERT_TRUE(refl);
    EXPECT_EQ(refl->gameObject()->name(), "Mirror Refl Camera id" + std::to_string(mirror->GetInstanceID()) + " for " +
                                              std::to_string(viewer->GetInstanceID()));
    EXPECT_EQ(refl->gameObject()->hideFlags(), 61);
    const engine::CameraDraw* d = DrawOf(refl);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->onDemand);
    EXPECT_FALSE(d->invertCulling);  // flipped from the set flag
    ExpectNear(d->worldToCamera, viewer->worldToCameraMatrix() * Reflect(Vector3(0, 0, -1), 4.93f));
    ExpectNear(d->culling, viewer->projectionMatrix() * viewer->worldToCameraMatrix());
    EXPECT_EQ(d->targetName, mirror->TextureFor(*viewer)->name());
    EXPECT_EQ(d->pixelWidth, 256);
  }
  EXPECT_NE(mirror->TextureFor(*a), mirror->TextureFor(*b));
  // The reflection camera's angles mirror the viewer's; it stands back at the viewer's place.
  Camera* refl = mirror->ReflectionCameraFor(*a);
  const Vector3 e = refl->transform()->eulerAngles();
  EXPECT_NEAR(engine::NormalizeAngle(e.x), 340.0f, 1e-3f);
  EXPECT_NEAR(e.y, 30.0f, 1e-3f);
  EXPECT_TRUE(engine::Approximately(refl->transform()->position(), Vector3(0, 1, 0)));
  // Disabling removes every reflection camera.
  engine::Ref<Camera> held(refl);
  mirror->SetEnabled(false);
  EXPECT_FALSE(held);
}

TEST_F(ReflectionTest, MirrorNeedsShaderLevelTwoHundred) {
  GameObject* surface = Surface("Mirror", Vector3(0, 1, 5), Vector3(-90, 0, 0), 0);
  auto* mirror = surface->AddComponent<effects::Mirror>();
  Camera* a = Viewer("A", Vector3(0, 1, 0), Vector3(0, 0, 0));
  engine::Shader::set_globalMaximumLOD(199);
  engine::Engine::Get().Step(0.016f);
  EXPECT_FALSE(mirror->ReflectionCameraFor(*a));
  engine::Shader::set_globalMaximumLOD(200);
  engine::Engine::Get().Step(0.016f);
  EXPECT_TRUE(mirror->ReflectionCameraFor(*a));
}

TEST_F(ReflectionTest, WaterRendersOncePerViewerAndFrame) {
  GameObject* surface = Surface("Water", Vector3(0, 0, 0), Vector3(0, 0, 0), 4);
  auto* water = surface->AddComponent<effects::MirrorReflection>();
  water->m_DisablePixelLights = true;
  Camera* viewer = Viewer("Eye", Vector3(0, 10, 0), Vector3(30, 45, 0));
  viewer->set_targetTexture(std::make_shared<engine::RenderTexture>(1281, 721));
  engine::Engine::Get().Step(0.016f);
  Camera* help = water->helpCamera();
  ASSERT_TRUE(help);
  EXPECT_EQ(help->gameObject()->name(), "WaterReflectionEye");
  EXPECT_EQ(help->targetTexture()->width(), 640);
  EXPECT_EQ(help->targetTexture()->height(), 360);
  EXPECT_EQ(help->cullingMask, ~0x10);
  EXPECT_TRUE(engine::Approximately(help->transform()->position(), Vector3(0, -9.86f, 0)));
  const Vector3 e = help->transform()->eulerAngles();
  EXPECT_NEAR(engine::NormalizeAngle(e.x), 330.0f, 1e-3f);
  EXPECT_NEAR(e.y, 45.0f, 1e-3f);
  const engine::CameraDraw* d = DrawOf(help);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->invertCulling);
  ExpectNear(d->worldToCamera, viewer->worldToCameraMatrix() * Reflect(Vector3(0, 1, 0), -0.07f));
  EXPECT_FALSE(engine::GL::invertCulling());
  EXPECT_EQ(engine::QualitySettings::pixelLightCount(), 4);
  EXPECT_EQ(surface->GetComponent<engine::MeshRenderer>()->sharedMaterial()->GetTexture("_ReflectionTex"),
            help->targetTexture()->name());
  // A second request in the same frame does not draw again; UpdateSceneView does.
  auto drawsOfHelp = [&] {
    int n = 0;
    for (const engine::CameraDraw& cd : engine::RenderLog::draws()) n += cd.camera.raw() == help ? 1 : 0;
    return n;
  };
  water->WaterTileBeingRendered(surface->transform(), viewer);
  EXPECT_EQ(drawsOfHelp(), 1);
  water->UpdateSceneView = true;
  water->WaterTileBeingRendered(surface->transform(), viewer);
  EXPECT_EQ(drawsOfHelp(), 2);
  // The help camera goes with the behaviour.
  engine::Ref<Camera> held(help);
  water->SetEnabled(false);
  EXPECT_FALSE(held);
}

// A mirror standing over water, each in the other's view as the water's
// expected layer 4 lets it be: the mirror's camera sees the water, which
// asks for its reflection again while its help camera is still drawing for
// the viewer. That draw keeps the viewer's mirrored view, the water waits
// for it to end, and the viewer's next request in the frame draws nothing.
TEST_F(ReflectionTest, WaterSeenInAMirrorWhileDrawingItsReflectionKeepsTheViewersDraw) {
  GameObject* surface = Surface("Water", Vector3(0, 0, 0), Vector3(0, 0, 0), 4);
  auto* water = surface->AddComponent<effects::MirrorReflection>();
  // Turned so that its up direction is (0, 0, -1): a wall facing the viewer.
  GameObject* wall = Surface("Mirror", Vector3(0, 1, 5), Vector3(-90, 0, 0), 0);
  auto* mirror = wall->AddComponent<effects::Mirror>();
  Camera* viewer = Viewer("Eye", Vector3(0, 3, 0), Vector3(20, 0, 0));
  engine::Engine::Get().Step(0.016f);
  Camera* help = water->helpCamera();
  ASSERT_TRUE(help);
  ASSERT_TRUE(mirror->ReflectionCameraFor(*viewer));
  const Matrix4x4 mirrored = viewer->worldToCameraMatrix() * Reflect(Vector3(0, 1, 0), -0.07f);
  auto drawsOfHelp = [&] {
    int n = 0;
    for (const engine::CameraDraw& cd : engine::RenderLog::draws()) n += cd.camera.raw() == help ? 1 : 0;
    return n;
  };
  bool viewersDraw = false;
  for (const engine::CameraDraw& cd : engine::RenderLog::draws()) {
    if (cd.camera.raw() != help) continue;
    bool same = true;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) same = same && std::abs(cd.worldToCamera[c][r] - mirrored[c][r]) < 1e-4f;
    viewersDraw = viewersDraw || same;
  }
  EXPECT_TRUE(viewersDraw) << "the viewer's reflection was drawn with another camera's view";
  const int drawn = drawsOfHelp();
  water->WaterTileBeingRendered(surface->transform(), viewer);
  EXPECT_EQ(drawsOfHelp(), drawn) << "the viewer drew the water's reflection twice in a frame";
}

// A flat surface facing up with the reflection's material, a red cube above
// it, a camera looking down at it over a blue sky.
struct ReflectingScene {
  GameObject* surface = nullptr;
  GameObject* cube = nullptr;
  Camera* eye = nullptr;
  ReflectingScene(int surfaceLayer) {
    engine::Screen::SetResolution(320, 240);
    surface = GameObject::Create("Surface");
    surface->SetLayer(surfaceLayer);
    surface->transform()->SetLocalScale(Vector3(0.6f, 1.0f, 0.6f));
    surface->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn("Plane"));
    auto mat = std::make_shared<engine::Material>("Reflecting", "FX/MirrorReflection");
    mat->SetTexture("_ReflectionTex", "");
    surface->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(mat);
    cube = GameObject::Create("Cube");
    cube->transform()->SetPosition({0.0f, 1.5f, 1.0f});
    cube->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn("Cube"));
    auto red = std::make_shared<engine::Material>("Red", "Unlit/Color");
    red->SetColor("_Color", {1.0f, 0.0f, 0.0f, 1.0f});
    cube->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(red);
    GameObject* camObj = GameObject::Create("Eye");
    camObj->transform()->SetPosition({0.0f, 2.5f, -6.0f});
    camObj->transform()->LookAt(Vector3(0.0f, 0.0f, 1.0f));
    eye = camObj->AddComponent<Camera>();
    eye->clearFlags = engine::CameraClearFlags::SolidColor;
    eye->backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
  }
  engine::Color32 At(const Vector3& world) const {
    const Vector3 p = eye->WorldToScreenPoint(world);
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  // The cube's reflection lies where its mirror image (y negated) is seen;
  // the surface there shows it; elsewhere on the surface what the
  // reflection cleared to.
  void ExpectReflection(engine::Color32 sky) const {
    const engine::Color32 red{255, 0, 0, 255};
    EXPECT_EQ(At({0.0f, 1.5f, 1.0f}), red);  // the cube itself
    EXPECT_EQ(At({0.0f, -1.5f, 1.0f}), red);  // and upside down in the surface
    EXPECT_EQ(At({0.0f, -1.1f, 1.0f}), red);
    EXPECT_EQ(At({2.5f, 0.0f, -2.5f}), sky);
  }
};

TEST_F(ReflectionTest, AMirrorShowsTheSceneReflectedInItsPlane) {
  ZQ_REQUIRE_GPU();
  ReflectingScene scene(0);
  auto* mirror = scene.surface->AddComponent<effects::Mirror>();
  engine::Engine::Get().Step(0.016f);
  ASSERT_TRUE(mirror->TextureFor(*scene.eye));
  scene.ExpectReflection({0, 0, 255, 255});  // the viewer's sky
}

// A mirror's texture side as a scene's template gives it: a side no device
// takes (past 2048, the least every device draws into) or of no pixel at all
// is refused with one error line naming the mirror, which then draws at
// 2048 (past it) or at the default 256 (below 1 pixel) and still shows the
// cube; a side in range is kept as it is.
TEST_F(ReflectionTest, AMirrorFromATemplateKeepsItsTextureToASideTheDeviceDrawsInto) {
  ZQ_REQUIRE_GPU();
  struct Row {
    int given, used;
    bool refused;
  };
  for (const Row& row : {Row{20000, 2048, true}, Row{1 << 30, 2048, true}, Row{0, 256, true}, Row{-5, 256, true},
                         Row{512, 512, false}}) {
    SCOPED_TRACE("textureSize " + std::to_string(row.given));
    engine::ResetWorld();
    effects::InstallEffects();
    ReflectingScene scene(0);
    engine::Object::DestroyImmediate(scene.surface);
    auto tpl = engine::Template::Parse(
        R"({"name": "Surface", "scale": [0.6, 1, 0.6], "components": [{"type": "MeshFilter", "mesh": "Plane"},
        {"type": "MeshRenderer", "material": "Reflecting", "shader": "FX/MirrorReflection"},
        {"type": "Mirror", "textureSize": )" + std::to_string(row.given) + "}]}");
    ASSERT_TRUE(tpl);
    engine::LogCapture log;
    scene.surface = engine::Object::Instantiate(*tpl);
    auto* mirror = scene.surface->GetComponent<effects::Mirror>();
    ASSERT_TRUE(mirror);
    engine::Engine::Get().Step(0.016f);
    const auto texture = mirror->TextureFor(*scene.eye);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), row.used);
    EXPECT_EQ(texture->height(), row.used);
    EXPECT_EQ(log.Count(engine::LogType::Error), row.refused ? 1u : 0u);
    if (row.refused) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "[Mirror] '" + scene.surface->name() +
                                                           "' asks for a reflection texture of " +
                                                           std::to_string(row.given) + " pixels a side"));
    }
    scene.ExpectReflection({0, 0, 255, 255});
    engine::Engine::Get().Step(0.016f);
    EXPECT_EQ(log.Count(engine::LogType::Error), row.refused ? 1u : 0u) << "said once";
  }
}

// A reflection's clip offset as a scene's template gives it: one past a
// float (read as an infinity), or so far that the reflection's products
// leave a float's range, would push the plane where no number is, and the
// surface would show no reflection. It is refused with an
// error line naming the surface, which then reflects at the default offset
// and still shows the cube; a finite offset is kept as it is.
TEST_F(ReflectionTest, AReflectionFromATemplateKeepsItsPlaneWhereNumbersAre) {
  ZQ_REQUIRE_GPU();
  struct Row {
    const char* type;
    int layer;
    const char* offset;
    bool refused;
  };
  for (const Row& row : {Row{"Mirror", 0, "1e39", true}, Row{"Mirror", 0, "-1e39", true},
                         Row{"Mirror", 0, "3e38", true}, Row{"MirrorReflection", 4, "1e39", true},
                         Row{"MirrorReflection", 4, "-1e39", true},
                         Row{"Mirror", 0, "0.03", false}, Row{"MirrorReflection", 4, "0.03", false}}) {
    SCOPED_TRACE(std::string(row.type) + " clipPlaneOffset " + row.offset);
    engine::ResetWorld();
    effects::InstallEffects();
    ReflectingScene scene(row.layer);
    engine::Object::DestroyImmediate(scene.surface);
    auto tpl = engine::Template::Parse(
        std::string(R"({"name": "Surface", "layer": )") + std::to_string(row.layer) +
        R"(, "scale": [0.6, 1, 0.6], "components": [{"type": "MeshFilter", "mesh": "Plane"},
        {"type": "MeshRenderer", "material": "Reflecting", "shader": "FX/MirrorReflection"},
        {"type": ")" + row.type + R"(", "clipPlaneOffset": )" + row.offset + "}]}");
    ASSERT_TRUE(tpl);
    engine::LogCapture log;
    scene.surface = engine::Object::Instantiate(*tpl);
    ASSERT_EQ(scene.surface->layer(), row.layer);
    // The water's material carries the texture it is given, as the shipped water's does.
    scene.surface->GetComponent<engine::MeshRenderer>()->sharedMaterial()->SetTexture("_ReflectionTex", "");
    engine::Engine::Get().Step(0.016f);
    EXPECT_EQ(log.Count(engine::LogType::Error), row.refused ? 1u : 0u);
    if (row.refused) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[") + row.type + "] '" + scene.surface->name() +
                                                           "' asks for a clip plane offset of "));
    }
    scene.ExpectReflection(row.layer == 4 ? engine::Color32{128, 128, 128, 255} : engine::Color32{0, 0, 255, 255});
    engine::Engine::Get().Step(0.016f);
    EXPECT_EQ(log.Count(engine::LogType::Error), row.refused ? 1u : 0u) << "said once";
  }
}

// A mirror's room left inactive (not destroyed, as a scene kept loaded is):
// the reflection's target and its depth go from the device once the frame
// that drew it has run, though the surface's renderer still keeps its last
// draw; shown again, the mirror draws a new reflection that shows the cube.
TEST_F(ReflectionTest, AMirrorLeftInactiveGivesItsReflectionsDeviceMemoryBack) {
  ZQ_REQUIRE_GPU();
  ReflectingScene scene(0);
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(scene.At({0.0f, 1.5f, 1.0f}), (engine::Color32{255, 0, 0, 255}));  // drawn: the screen is on the device
  const engine::gpu::DeviceMemory before = engine::gpu::Memory();
  auto* mirror = scene.surface->AddComponent<effects::Mirror>();
  engine::Engine::Get().Step(0.016f);
  ASSERT_TRUE(mirror->TextureFor(*scene.eye));
  scene.ExpectReflection({0, 0, 255, 255});
  const engine::gpu::DeviceMemory shown = engine::gpu::Memory();
  EXPECT_EQ(shown.targets - before.targets, 256 * 256 * 4) << "the reflection's colour";
  EXPECT_EQ(shown.depth - before.depth, 256 * 256 * 2) << "the reflection's 16-bit depth";
  scene.surface->SetActive(false);
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(scene.At({0.0f, -1.5f, 1.0f}), (engine::Color32{0, 0, 255, 255})) << "the surface is hidden";
  const engine::gpu::DeviceMemory left = engine::gpu::Memory();
  EXPECT_EQ(left.targets, before.targets);
  EXPECT_EQ(left.depth, before.depth);
  scene.surface->SetActive(true);
  engine::Engine::Get().Step(0.016f);
  scene.ExpectReflection({0, 0, 255, 255});
}

// One-sided quads over the mirror: the one facing up shows to the eye above
// and not in the mirror, which sees its back; the one facing down the other
// way round (the mirror's camera draws with the culling inverted).
TEST_F(ReflectionTest, AMirrorShowsTheFacesTurnedToItAndNotThoseTurnedAway) {
  ZQ_REQUIRE_GPU();
  ReflectingScene scene(0);
  scene.surface->AddComponent<effects::Mirror>();
  auto quad = [](const char* name, float x, float degrees, engine::Color c) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition({x, 1.0f, 1.0f});
    // The quad faces -z; a turn about x by +90 degrees faces it up, by -90 down.
    go->transform()->SetRotation(glm::angleAxis(glm::radians(degrees), Vector3(1.0f, 0.0f, 0.0f)));
    go->transform()->SetLocalScale(Vector3(0.8f));
    go->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn("Quad"));
    auto m = std::make_shared<engine::Material>(name, "Unlit/Color");
    m->SetColor("_Color", c);
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(m);
  };
  const engine::Color32 green{0, 255, 0, 255}, yellow{255, 255, 0, 255};
  quad("Up", -1.2f, 90.0f, {0.0f, 1.0f, 0.0f, 1.0f});
  quad("Down", 1.2f, -90.0f, {1.0f, 1.0f, 0.0f, 1.0f});
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(scene.At({-1.2f, 1.0f, 1.0f}), green);
  EXPECT_NE(scene.At({1.2f, 1.0f, 1.0f}), yellow);
  EXPECT_NE(scene.At({-1.2f, -1.0f, 1.0f}), green);  // where the mirror shows its back
  EXPECT_EQ(scene.At({1.2f, -1.0f, 1.0f}), yellow);
  scene.ExpectReflection({0, 0, 255, 255});
}

// Two water surfaces of their own (a lake and, further off and lower, a pool
// whose reflection clears to green) under one viewer: each shows its own
// reflection, the lake the cube and its grey, the pool its green.
TEST_F(ReflectionTest, TwoWatersUnderOneViewerEachShowTheirOwnReflection) {
  ZQ_REQUIRE_GPU();
  ReflectingScene scene(4);
  scene.surface->SetName("Lake");
  scene.surface->AddComponent<effects::MirrorReflection>();
  GameObject* pool = GameObject::Create("Pool");
  pool->SetLayer(4);
  pool->transform()->SetPosition({0.0f, -1.0f, 8.0f});
  pool->transform()->SetLocalScale(Vector3(0.3f, 1.0f, 0.3f));
  pool->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn("Plane"));
  auto poolMat = std::make_shared<engine::Material>("PoolWater", "FX/MirrorReflection");
  poolMat->SetTexture("_ReflectionTex", "");
  pool->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(poolMat);
  auto* poolWater = pool->AddComponent<effects::MirrorReflection>();
  poolWater->clearColor = {0.0f, 1.0f, 0.0f, 1.0f};
  engine::Engine::Get().Step(0.016f);
  engine::Engine::Get().Step(0.016f);
  scene.ExpectReflection({128, 128, 128, 255});
  EXPECT_EQ(scene.At({0.5f, -1.0f, 8.5f}), (engine::Color32{0, 255, 0, 255}));
}

TEST_F(ReflectionTest, WaterShowsTheSceneReflectedInItsSurface) {
  ZQ_REQUIRE_GPU();
  ReflectingScene scene(4);
  auto* water = scene.surface->AddComponent<effects::MirrorReflection>();
  engine::Engine::Get().Step(0.016f);
  ASSERT_TRUE(water->helpCamera());
  EXPECT_EQ(water->helpCamera()->targetTexture()->width(), 160);
  scene.ExpectReflection({128, 128, 128, 255});  // the water's clear colour
}

}  // namespace
