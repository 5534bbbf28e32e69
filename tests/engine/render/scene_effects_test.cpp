// Effects, fog and projectors drawn through the engine's frame and read
// back from the device: a particle's quad of known size and colour where
// the camera projects it (the size in pixels from the camera's field of
// view), blended as its material says, hidden behind an opaque mesh and
// shaped by the built-in particle picture when its material names it; its
// colour and size over its life; a trail behind a moving object, a line
// renderer's strip narrowing along it and a sprite with its flip; the
// scene's fog on lit and unlit meshes against the fog formulas at the
// mesh's view depth; a projector's shadow on a plane, not on an ignored
// layer; and a second camera that keeps the depth draws over the first's
// mesh at the same depth.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/gpu_context.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/projector.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Vector3;

constexpr int kW = 320, kH = 240;
const Color kBack{0.0f, 0.0f, 1.0f, 1.0f};

class SceneEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(kW, kH);
    // Pixel tests need the device: without it they fail.
    ASSERT_TRUE(engine::GpuContext::Start()) << engine::GpuContext::failure();
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  // A camera at the origin looking along +z (60 degrees of view).
  static engine::Camera* MainCamera(Color background = kBack) {
    GameObject* go = GameObject::Create("Main");
    auto* cam = go->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = background;
    return cam;
  }
  static std::shared_ptr<engine::Material> Mat(const std::string& shader, Color color, const char* property = "_Color") {
    auto m = std::make_shared<engine::Material>(shader, shader);
    m->SetColor(property, color);
    return m;
  }
  static GameObject* Shape(const char* mesh, Vector3 at, Vector3 scale, std::shared_ptr<engine::Material> m) {
    GameObject* go = GameObject::Create(mesh);
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn(mesh));
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::move(m));
    return go;
  }
  // One particle standing still at `at`, `size` across, of `color`.
  static engine::ParticleSystem* Particles(Vector3 at, float size, Color color, std::shared_ptr<engine::Material> m) {
    GameObject* go = GameObject::Create("Particles");
    go->transform()->SetPosition(at);
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->emissionRate = 0.0f;
    ps->shapeEnabled = false;
    ps->startSpeed = 0.0f;
    ps->startSize = size;
    ps->startColor = color;
    go->AddComponent<engine::ParticleSystemRenderer>()->set_sharedMaterial(std::move(m));
    return ps;
  }
  static Color32 Screen(int x, int y) { return engine::RenderTargets::Screen().GetPixel(x, y); }
  static Color32 At(const engine::Camera* cam, Vector3 world, float dx = 0.0f, float dy = 0.0f) {
    const Vector3 s = cam->WorldToScreenPoint(world);
    return Screen(static_cast<int>(std::floor(s.x + dx)), static_cast<int>(std::floor(s.y + dy)));
  }
  static bool Near(Color32 a, Color32 b, int t = 2) {
    return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
  }
  static std::string Str(Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
  }
  // Pixels a world length at view depth z covers on the screen's height.
  static float PixelsAcross(const engine::Camera* cam, float length, float z) {
    return length / (2.0f * z * std::tan(0.5f * cam->fieldOfView * 3.14159265f / 180.0f)) * kH;
  }
};

const Color32 kBack32{0, 0, 255, 255};

TEST_F(SceneEffectsTest, AParticleIsAQuadOfItsSizeAndColourWhereTheCameraPutsItBlendedAsItsMaterialSays) {
  engine::Camera* cam = MainCamera();
  struct Row {
    const char* shader;
    Color particle;
    Color32 expected;  // over the blue background
  };
  const Row rows[] = {
      {"Particles/Alpha Blended", {0.0f, 1.0f, 0.0f, 1.0f}, {0, 255, 0, 255}},
      {"Particles/Alpha Blended", {1.0f, 0.0f, 0.0f, 0.5f}, {128, 0, 128, 255}},
      {"Particles/Additive", {1.0f, 0.0f, 0.0f, 1.0f}, {255, 0, 255, 255}},
  };
  const Vector3 at{1.0f, 0.5f, 10.0f};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.shader) + " " + Str(row.expected));
    engine::ParticleSystem* ps = Particles(at, 1.0f, row.particle, Mat(row.shader, Color(1.0f), "_TintColor"));
    ps->Emit(1);
    Step();
    ASSERT_EQ(ps->particleCount(), 1);
    // Half the quad's side at depth 10, in pixels: inside it the particle, outside the background.
    const float half = PixelsAcross(cam, 1.0f, 10.0f) * 0.5f;
    EXPECT_TRUE(Near(At(cam, at), row.expected)) << Str(At(cam, at));
    for (float d : {-half + 1.5f, half - 1.5f}) {
      EXPECT_TRUE(Near(At(cam, at, d, 0.0f), row.expected)) << d << ": " << Str(At(cam, at, d, 0.0f));
      EXPECT_TRUE(Near(At(cam, at, 0.0f, d), row.expected)) << d << ": " << Str(At(cam, at, 0.0f, d));
    }
    for (float d : {-half - 1.5f, half + 1.5f}) {
      EXPECT_TRUE(Near(At(cam, at, d, 0.0f), kBack32)) << d << ": " << Str(At(cam, at, d, 0.0f));
      EXPECT_TRUE(Near(At(cam, at, 0.0f, d), kBack32)) << d << ": " << Str(At(cam, at, 0.0f, d));
    }
    ps->gameObject()->SetActive(false);
  }
  // An opaque wall before the particle hides it (depth tested); behind it, the particle shows.
  engine::ParticleSystem* ps =
      Particles(at, 1.0f, {0.0f, 1.0f, 0.0f, 1.0f}, Mat("Particles/Alpha Blended", Color(1.0f), "_TintColor"));
  // On the line of sight, nearer than the particle.
  GameObject* wall = Shape("Quad", at * 0.8f, Vector3(0.4f), Mat("Unlit/Color", {1.0f, 1.0f, 1.0f, 1.0f}));
  ps->Emit(1);
  Step();
  EXPECT_EQ(At(cam, at), (Color32{255, 255, 255, 255}));
  wall->transform()->SetPosition(at * 1.2f);
  Step();
  EXPECT_EQ(At(cam, at), (Color32{0, 255, 0, 255}));
  // The built-in "Default-Particle" picture: a spot, whole at its centre,
  // clear towards the quad's corners.
  wall->SetActive(false);
  ps->GetComponent<engine::ParticleSystemRenderer>()->sharedMaterial()->SetTexture("_MainTex", "Default-Particle");
  Step();
  const float half = PixelsAcross(cam, 1.0f, 10.0f) * 0.5f;
  EXPECT_TRUE(Near(At(cam, at), {0, 255, 0, 255}, 40)) << Str(At(cam, at));
  EXPECT_TRUE(Near(At(cam, at, half - 2.0f, half - 2.0f), kBack32)) << Str(At(cam, at, half - 2.0f, half - 2.0f));
}

TEST_F(SceneEffectsTest, AParticlesColourAndSizeFollowItsAge) {
  engine::Camera* cam = MainCamera();
  const Vector3 at{0.0f, 0.0f, 10.0f};
  engine::ParticleSystem* ps =
      Particles(at, 2.0f, {1.0f, 1.0f, 1.0f, 1.0f}, Mat("Particles/Alpha Blended", Color(1.0f), "_TintColor"));
  ps->startLifetime = 1.0f;
  ps->colorOverLifetimeEnabled = true;
  ps->colorOverLifetimeStart = {1.0f, 1.0f, 1.0f, 1.0f};
  ps->colorOverLifetimeEnd = {0.0f, 0.0f, 0.0f, 1.0f};
  ps->sizeOverLifetimeEnabled = true;
  ps->sizeOverLifetimeStart = 1.0f;
  ps->sizeOverLifetimeEnd = 0.0f;
  ps->Emit(1);
  Step(30);  // half its life
  ASSERT_EQ(ps->particleCount(), 1);
  const float age = ps->GetParticle(0).age;
  ASSERT_NEAR(age, 0.5f, 0.02f);
  const int grey = static_cast<int>(std::lround(255.0f * (1.0f - age)));
  const float half = PixelsAcross(cam, 2.0f * (1.0f - age), 10.0f) * 0.5f;
  const auto g = static_cast<std::uint8_t>(grey);
  EXPECT_TRUE(Near(At(cam, at), {g, g, g, 255}, 3))
      << Str(At(cam, at)) << " for " << grey;
  EXPECT_TRUE(Near(At(cam, at, half - 1.5f, 0.0f), At(cam, at), 1)) << Str(At(cam, at, half - 1.5f, 0.0f));
  EXPECT_TRUE(Near(At(cam, at, half + 1.5f, 0.0f), kBack32)) << Str(At(cam, at, half + 1.5f, 0.0f));
  // Past its life it is gone, and nothing is drawn.
  Step(40);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(Near(At(cam, at), kBack32));
}

TEST_F(SceneEffectsTest, TrailsLinesAndSpritesDrawAsTheirStateSays) {
  engine::Camera* cam = MainCamera();
  // A trail 0.5 wide behind an object moving along y = 1 from x = -3 to 3.
  GameObject* mover = GameObject::Create("Mover");
  mover->transform()->SetPosition({-3.0f, 1.0f, 10.0f});
  auto* trail = mover->AddComponent<engine::TrailRenderer>();
  trail->startWidth = trail->endWidth = 0.5f;
  trail->minVertexDistance = 0.05f;
  trail->set_sharedMaterial(Mat("Unlit/Color", {1.0f, 1.0f, 0.0f, 1.0f}));
  for (int i = 0; i <= 30; ++i) {
    mover->transform()->SetPosition({-3.0f + 0.2f * static_cast<float>(i), 1.0f, 10.0f});
    Step();
  }
  const float quarter = PixelsAcross(cam, 0.25f, 10.0f);
  EXPECT_EQ(At(cam, {0.0f, 1.0f, 10.0f}), (Color32{255, 255, 0, 255}));
  EXPECT_EQ(At(cam, {-2.0f, 1.0f, 10.0f}, 0.0f, quarter - 1.5f), (Color32{255, 255, 0, 255}));
  EXPECT_TRUE(Near(At(cam, {-2.0f, 1.0f, 10.0f}, 0.0f, quarter + 1.5f), kBack32));
  // A line from x = -3 to 3 along y = -1, 1 wide at its start and 0 at its end.
  GameObject* lineGo = GameObject::Create("Line");
  auto* line = lineGo->AddComponent<engine::LineRenderer>();
  line->positions = {{-3.0f, -1.0f, 10.0f}, {3.0f, -1.0f, 10.0f}};
  line->startWidth = 1.0f;
  line->endWidth = 0.0f;
  line->set_sharedMaterial(Mat("Unlit/Color", {0.0f, 1.0f, 0.0f, 1.0f}));
  Step();
  // Halfway it is 0.5 wide: 0.25 either side.
  EXPECT_EQ(At(cam, {0.0f, -1.0f, 10.0f}, 0.0f, quarter - 1.5f), (Color32{0, 255, 0, 255}));
  EXPECT_TRUE(Near(At(cam, {0.0f, -1.0f, 10.0f}, 0.0f, quarter + 1.5f), kBack32));
  EXPECT_EQ(At(cam, {-2.5f, -1.0f, 10.0f}, 0.0f, quarter + 1.5f), (Color32{0, 255, 0, 255}));
  // A sprite of a 4 x 2 texture, red on its left half and white on its right,
  // one pixel a unit, its pivot at its lower left: at x 0..4 from its object.
  auto tex = std::make_shared<engine::Texture2D>(4, 2, engine::TextureFormat::RGBA32, false, "SpriteTex");
  tex->filterMode = engine::FilterMode::Point;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, x < 2 ? Color32{255, 0, 0, 255} : Color32{255, 255, 255, 255});
  auto sprite = std::make_shared<engine::Sprite>("Sprite");
  sprite->textureAsset = tex;
  sprite->texture = tex->name();
  sprite->rect = {0.0f, 0.0f, 4.0f, 2.0f};
  sprite->pivot = {0.0f, 0.0f};
  sprite->pixelsPerUnit = 1.0f;
  GameObject* spriteGo = GameObject::Create("Sprite");
  spriteGo->transform()->SetPosition({-2.0f, -3.0f, 20.0f});
  auto* sr = spriteGo->AddComponent<engine::SpriteRenderer>();
  sr->sprite = sprite;
  sr->color = {1.0f, 1.0f, 0.0f, 1.0f};  // white shows yellow, red stays red
  lineGo->SetActive(false);
  mover->SetActive(false);
  Step();
  EXPECT_EQ(At(cam, {-1.5f, -2.0f, 20.0f}), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(At(cam, {1.5f, -2.0f, 20.0f}), (Color32{255, 255, 0, 255}));
  EXPECT_TRUE(Near(At(cam, {-2.5f, -2.0f, 20.0f}), kBack32));
  // Flipped on x it lies mirrored through its pivot: x -4..0, red nearest the pivot.
  sr->flipX = true;
  Step();
  EXPECT_EQ(At(cam, {-2.5f, -2.0f, 20.0f}), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(At(cam, {-5.5f, -2.0f, 20.0f}), (Color32{255, 255, 0, 255}));
  EXPECT_TRUE(Near(At(cam, {-1.5f, -2.0f, 20.0f}), kBack32));
}

// The share of the mesh's colour the fog leaves at view depth z, as the fog's formulas give it.
float Clearness(engine::FogMode mode, float density, float start, float end, float z) {
  float f = 1.0f;
  switch (mode) {
    case engine::FogMode::Linear:
      f = (end - z) / (end - start);
      break;
    case engine::FogMode::Exponential:
      f = std::exp(-density * z);
      break;
    case engine::FogMode::ExponentialSquared:
      f = std::exp(-(density * z) * (density * z));
      break;
  }
  return std::clamp(f, 0.0f, 1.0f);
}

TEST_F(SceneEffectsTest, TheScenesFogTakesLitAndUnlitMeshesByItsModeAtTheirViewDepth) {
  engine::Camera* cam = MainCamera();
  // Unlit white on the left, lit (ambient 0.5, no light) on the right, both at view depth 12.
  engine::RenderSettings::set_ambientLight({0.5f, 0.5f, 0.5f, 1.0f});
  const Vector3 unlitAt{-2.0f, 0.0f, 12.0f}, litAt{2.0f, 0.0f, 12.0f};
  Shape("Quad", unlitAt, Vector3(3.0f), Mat("Unlit/Color", {1.0f, 1.0f, 1.0f, 1.0f}));
  Shape("Quad", litAt, Vector3(3.0f), Mat("Standard", {1.0f, 1.0f, 1.0f, 1.0f}));
  const Color fog{1.0f, 0.0f, 0.0f, 1.0f};
  struct Row {
    engine::FogMode mode;
    float density, start, end;
  };
  const Row rows[] = {
      {engine::FogMode::Linear, 0.0f, 4.0f, 20.0f},
      {engine::FogMode::Linear, 0.0f, 0.0f, 10.0f},  // beyond the end: all fog
      {engine::FogMode::Exponential, 0.05f, 0.0f, 0.0f},
      {engine::FogMode::ExponentialSquared, 0.06f, 0.0f, 0.0f},
  };
  engine::RenderSettings::set_fogColor(fog);
  for (const Row& row : rows) {
    SCOPED_TRACE("mode " + std::to_string(static_cast<int>(row.mode)) + " density " + std::to_string(row.density));
    engine::RenderSettings::set_fog(true);
    engine::RenderSettings::set_fogMode(row.mode);
    engine::RenderSettings::set_fogDensity(row.density);
    engine::RenderSettings::set_fogStartDistance(row.start);
    engine::RenderSettings::set_fogEndDistance(row.end);
    Step();
    const float f = Clearness(row.mode, row.density, row.start, row.end, 12.0f);
    auto expect = [&](float surface) {
      const auto channel = [&](float fogValue) {
        return static_cast<std::uint8_t>(std::lround(255.0f * (fogValue + (surface - fogValue) * f)));
      };
      return Color32{channel(fog.r), channel(fog.g), channel(fog.b), 255};
    };
    EXPECT_TRUE(Near(At(cam, unlitAt), expect(1.0f))) << Str(At(cam, unlitAt)) << " f " << f;
    EXPECT_TRUE(Near(At(cam, litAt), expect(0.5f))) << Str(At(cam, litAt)) << " f " << f;
  }
  // Without fog the meshes keep their colours.
  engine::RenderSettings::set_fog(false);
  Step();
  EXPECT_EQ(At(cam, unlitAt), (Color32{255, 255, 255, 255}));
  EXPECT_TRUE(Near(At(cam, litAt), {128, 128, 128, 255}));
}

TEST_F(SceneEffectsTest, AProjectorsShadowDarkensThePlaneInsideItsFrustumAndNotOnAnIgnoredLayer) {
  // Looking straight down on a grey plane.
  engine::Camera* cam = MainCamera();
  cam->transform()->SetPosition({0.0f, 10.0f, 0.0f});
  cam->transform()->LookAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  GameObject* ground = Shape("Plane", {0.0f, 0.0f, 0.0f}, Vector3(1.0f), Mat("Unlit/Color", {0.8f, 0.8f, 0.8f, 1.0f}));
  // An orthographic projector above, 2 x 2 units across, throwing a picture
  // whose left half is a shadow and right half clear.
  auto shadowTex = std::make_shared<engine::Texture2D>(8, 8, engine::TextureFormat::RGBA32, false, "BlobShadow");
  shadowTex->filterMode = engine::FilterMode::Point;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) shadowTex->SetPixel(x, y, x < 4 ? Color32{0, 0, 0, 255} : Color32{0, 0, 0, 0});
  GameObject* pgo = GameObject::Create("Projector");
  pgo->transform()->SetPosition({0.0f, 5.0f, 0.0f});
  pgo->transform()->LookAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  auto* projector = pgo->AddComponent<engine::Projector>();
  projector->orthographic = true;
  projector->orthographicSize = 1.0f;
  projector->nearClipPlane = 0.1f;
  projector->farClipPlane = 10.0f;
  projector->material = std::make_shared<engine::Material>("ShadowMat", "Shadow/Projector");
  projector->material->SetTexture("_ShadowTex", shadowTex->name());
  projector->material->SetFloat("_shadowfactor", 0.5f);
  Step();
  // Where the projector's picture has alpha the plane is darkened by half of it.
  const Vector3 right = pgo->transform()->right();
  const Color32 grey{204, 204, 204, 255}, shaded{102, 102, 102, 255};
  EXPECT_TRUE(Near(At(cam, -0.5f * right), shaded)) << Str(At(cam, -0.5f * right));
  EXPECT_TRUE(Near(At(cam, 0.5f * right), grey)) << Str(At(cam, 0.5f * right));
  // Outside the frustum nothing is thrown.
  EXPECT_TRUE(Near(At(cam, -1.5f * right), grey)) << Str(At(cam, -1.5f * right));
  EXPECT_TRUE(Near(At(cam, {0.0f, 0.0f, 2.0f}), grey));
  // The ground on a layer the projector ignores receives nothing.
  ground->SetLayer(9);
  projector->ignoreLayers = 1 << 9;
  Step();
  EXPECT_TRUE(Near(At(cam, -0.5f * right), grey)) << Str(At(cam, -0.5f * right));
}

TEST_F(SceneEffectsTest, ASecondCameraThatKeepsTheDepthDrawsAMeshAtTheSameDepthOverTheFirsts) {
  engine::Camera* first = MainCamera();
  first->transform()->SetPosition({0.0f, 0.0f, -10.0f});
  first->cullingMask = 1 << 3;
  GameObject* second = GameObject::Create("Second");
  second->transform()->SetPosition({0.0f, 0.0f, -10.0f});
  auto* keeps = second->AddComponent<engine::Camera>();
  keeps->clearFlags = engine::CameraClearFlags::Nothing;
  keeps->cullingMask = 1 << 4;
  keeps->depth = 1.0f;
  // The same cube in the same place: red for the first camera, green for the second.
  Shape("Cube", {0.0f, 0.0f, 0.0f}, Vector3(2.0f), Mat("Unlit/Color", {1.0f, 0.0f, 0.0f, 1.0f}))->SetLayer(3);
  Shape("Cube", {0.0f, 0.0f, 0.0f}, Vector3(2.0f), Mat("Unlit/Color", {0.0f, 1.0f, 0.0f, 1.0f}))->SetLayer(4);
  Step();
  EXPECT_EQ(At(first, {0.0f, 0.0f, -1.0f}), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(At(first, {0.7f, -0.6f, -1.0f}), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(Screen(2, 2), kBack32);
}

}  // namespace
