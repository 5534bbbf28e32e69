// The scenes drawn from their meshes, read back from the device: a
// character made of primitives shows its colours where its camera's
// WorldToScreenPoint puts it, lit by the directional light and the ambient
// colour; the nearer of two meshes hides the farther; a camera draws only the
// layers of its culling mask, only inside its viewport, and into its target
// texture, which a raw image shows; a camera that clears depth only draws
// over the picture before it; renderers without a mesh draw nothing; a
// world-space canvas is depth-tested against the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_queue.h"
#include "engine/render/gpu_device.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Vector3;

constexpr int kW = 320, kH = 240;

class SceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(kW, kH);
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  static engine::Camera* SceneCamera(const std::string& name, Vector3 at, Vector3 lookAt, Color background) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->transform()->LookAt(lookAt);
    auto* cam = go->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = background;
    return cam;
  }
  // A primitive mesh object in an unlit colour (or lit with `shader`).
  static GameObject* Shape(const std::string& name, const char* mesh, Vector3 at, Vector3 scale, Color color,
                           const char* shader = "Unlit/Color") {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn(mesh));
    auto mat = std::make_shared<engine::Material>(name, shader);
    mat->SetColor("_Color", color);
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(mat);
    return go;
  }
  static Color32 At(const engine::Camera* cam, Vector3 world) {
    const Vector3 s = cam->WorldToScreenPoint(world);
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  static Color32 Pixel(int x, int y) { return engine::RenderTargets::Screen().GetPixel(x, y); }
  static bool Near(Color32 a, Color32 b, int t = 2) {
    return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
  }
  static std::string Str(Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  }
};

const Color kSky{0.2f, 0.4f, 0.8f, 1.0f};
const Color32 kSky32{51, 102, 204, 255};

TEST_F(SceneRendererTest, ACharactersColoursShowWhereItsCameraPutsIt) {
  ZQ_REQUIRE_GPU();
  engine::Camera* cam = SceneCamera("Main", {0.0f, 4.0f, -12.0f}, {0.0f, 1.0f, 0.0f}, kSky);
  // Light from behind the camera, straight down its view, and an ambient grey.
  GameObject* sun = GameObject::Create("Sun");
  sun->transform()->SetRotation(cam->transform()->rotation());
  auto* light = sun->AddComponent<engine::Light>();
  light->type = engine::LightType::Directional;
  light->color = {1.0f, 1.0f, 1.0f, 1.0f};
  light->intensity = 0.8f;
  engine::RenderSettings::set_ambientLight({0.2f, 0.2f, 0.2f, 1.0f});
  // The character: a red body and a yellow head, lit; the ground grey.
  GameObject* hero = GameObject::Create("Hero");
  hero->transform()->SetPosition({2.0f, 0.0f, 0.0f});
  GameObject* body = Shape("Body", "Cube", {0, 0, 0}, {1.0f, 2.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, "Standard");
  body->transform()->SetParent(hero->transform(), false);
  body->transform()->SetLocalPosition({0.0f, 1.0f, 0.0f});
  GameObject* head = Shape("Head", "Cube", {0, 0, 0}, {0.6f, 0.6f, 0.6f}, {1.0f, 1.0f, 0.0f, 1.0f}, "Standard");
  head->transform()->SetParent(hero->transform(), false);
  head->transform()->SetLocalPosition({0.0f, 2.4f, 0.0f});
  Shape("Ground", "Plane", {0, 0, 0}, {3.0f, 1.0f, 3.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, "Standard");
  Step(2);

  // The body's face towards the camera: red, the light's share plus the ambient's.
  const Color32 bodyColour = At(cam, body->transform()->position() + Vector3(0.0f, 0.0f, -0.5f));
  EXPECT_GT(bodyColour.r, 150) << Str(bodyColour);
  EXPECT_LT(bodyColour.g, 10) << Str(bodyColour);
  EXPECT_LT(bodyColour.b, 10) << Str(bodyColour);
  const Color32 headColour = At(cam, head->transform()->position() + Vector3(0.0f, 0.0f, -0.3f));
  EXPECT_GT(headColour.r, 150) << Str(headColour);
  EXPECT_GT(headColour.g, 150) << Str(headColour);
  EXPECT_LT(headColour.b, 10) << Str(headColour);
  // The face the light does not reach takes the ambient colour alone: 0.2 of red.
  const Color32 ground = At(cam, {-4.0f, 0.0f, 4.0f});
  EXPECT_TRUE(ground.r == ground.g && ground.g == ground.b && ground.r > 40) << Str(ground);
  // Above everything, the sky.
  EXPECT_TRUE(Near(Pixel(5, kH - 5), kSky32)) << Str(Pixel(5, kH - 5));
  // Moved, the character shows where the camera now puts it.
  hero->transform()->SetPosition({-3.0f, 0.0f, 2.0f});
  Step();
  EXPECT_GT(At(cam, body->transform()->position() + Vector3(0.0f, 0.0f, -0.5f)).r, 150);
  EXPECT_TRUE(Near(At(cam, {2.0f, 1.0f, -0.5f}), At(cam, {2.0f, 0.0f, -0.1f}), 40));  // ground where it stood
}

TEST_F(SceneRendererTest, TheNearerMeshHidesTheFartherAndOnlyTheCullingMasksLayersDraw) {
  ZQ_REQUIRE_GPU();
  engine::Camera* cam = SceneCamera("Main", {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, kSky);
  cam->cullingMask = ~(1 << 9);
  // Drawn far one first: the depth test, not the order, decides.
  Shape("Far", "Cube", {0.0f, 0.0f, 2.0f}, Vector3(3.0f), {0.0f, 0.0f, 1.0f, 1.0f});
  Shape("Near", "Cube", {0.0f, 0.0f, -2.0f}, Vector3(1.0f), {1.0f, 0.0f, 0.0f, 1.0f});
  GameObject* hidden = Shape("OtherLayer", "Cube", {0.0f, 0.0f, -4.0f}, Vector3(0.5f), {0.0f, 1.0f, 0.0f, 1.0f});
  hidden->SetLayer(9);
  // Renderers without a mesh stay undrawn.
  GameObject* skinned = GameObject::Create("Skinned");
  skinned->transform()->SetPosition({0.0f, 0.0f, -5.0f});
  skinned->AddComponent<engine::SkinnedMeshRenderer>()->set_sharedMaterial(std::make_shared<engine::Material>("S"));
  GameObject* bare = GameObject::Create("Bare");
  bare->transform()->SetPosition({0.0f, 0.0f, -5.0f});
  bare->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::make_shared<engine::Material>("B"));
  Step();
  EXPECT_EQ(At(cam, {0.0f, 0.0f, -2.5f}), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(At(cam, {1.2f, 1.2f, 0.5f}), (Color32{0, 0, 255, 255}));
  EXPECT_TRUE(Near(Pixel(2, 2), kSky32));
  cam->cullingMask = -1;
  Step();
  EXPECT_EQ(At(cam, {0.0f, 0.0f, -4.25f}), (Color32{0, 255, 0, 255}));
}

// Every material of a renderer's list draws its mesh, in the list's order:
// an opaque one after the first shows over it, a blended one blends over
// what the ones before drew (source by its alpha, the rest by one minus
// it), an empty place draws nothing, and a list made shorter again draws
// only what is left.
TEST_F(SceneRendererTest, EachMaterialOfARenderersListDrawsTheMeshAgainInItsOrder) {
  ZQ_REQUIRE_GPU();
  engine::Camera* cam = SceneCamera("Main", {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, kSky);
  GameObject* cube = Shape("Cube", "Cube", {0.0f, 0.0f, 0.0f}, Vector3(2.0f), {1.0f, 0.0f, 0.0f, 1.0f});
  auto* r = cube->GetComponent<engine::MeshRenderer>();
  const std::shared_ptr<engine::Material> red = r->sharedMaterial();
  auto solid = [](const char* name, Color c) {
    auto m = std::make_shared<engine::Material>(name, "Unlit/Color");
    m->SetColor("_Color", c);
    return m;
  };
  const Color tint{0.2f, 0.6f, 1.0f, 0.25f};
  auto glass = solid("Glass", tint);
  glass->set_renderQueue(3000);
  auto over = [&](Color under) { return Color(Vector3(tint) * tint.a + Vector3(under) * (1.0f - tint.a), 1.0f); };
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<engine::Material>> list;
    Color seen;
  };
  const Case cases[] = {
      {"the first alone", {red}, {1, 0, 0, 1}},
      {"an opaque second over the first", {red, solid("Green", {0, 1, 0, 1})}, {0, 1, 0, 1}},
      {"three in the list's order", {red, solid("Green", {0, 1, 0, 1}), solid("Blue", {0, 0, 1, 1})}, {0, 0, 1, 1}},
      {"a blended second over the first", {red, glass}, over({1, 0, 0, 1})},
      {"two blended passes", {red, glass, glass}, over(over({1, 0, 0, 1}))},
      {"an empty place draws nothing", {red, nullptr}, {1, 0, 0, 1}},
      {"shorter again", {red}, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r->set_sharedMaterials(c.list);
    Step();
    const Color32 seen = At(cam, {0.0f, 0.0f, -1.0f}), want = Color32::FromColor(c.seen);
    EXPECT_TRUE(Near(seen, want)) << Str(seen) << " for " << Str(want);
    EXPECT_TRUE(Near(Pixel(2, 2), kSky32));
  }
}

// Blended meshes draw after the opaque ones by sorting layer, then sorting
// order, then their materials' queues, then farthest first, and where all
// of these tie, in the order they were made. Two half-clear cubes over one
// pixel show which drew last: it keeps the greater share of its colour.
TEST_F(SceneRendererTest, BlendedMeshesDrawByLayerOrderQueueThenFarthestFirstTiesInTheOrderMade) {
  ZQ_REQUIRE_GPU();
  const std::vector<std::string> layersBefore = engine::SortingLayer::layers();
  engine::SortingLayer::Define({"Default", "Effect"});
  SceneCamera("Main", {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, kSky);
  const Color red{1.0f, 0.0f, 0.0f, 0.5f}, green{0.0f, 1.0f, 0.0f, 0.5f};
  GameObject* a = Shape("A", "Cube", {0.0f, 0.0f, 0.0f}, Vector3(2.0f), red);
  GameObject* b = Shape("B", "Cube", {0.0f, 0.0f, 0.0f}, Vector3(2.0f), green);
  auto* ra = a->GetComponent<engine::MeshRenderer>();
  auto* rb = b->GetComponent<engine::MeshRenderer>();
  auto over = [](Color top, Vector3 under) { return Vector3(top) * top.a + under * (1.0f - top.a); };
  // The front faces alone are seen through: each cube's back faces are culled.
  const Vector3 aLast = over(red, over(green, Vector3(kSky))), bLast = over(green, over(red, Vector3(kSky)));
  struct Case {
    const char* what;
    float aZ, bZ;
    int aOrder, bOrder;
    const char *aLayer, *bLayer;
    int aQueue, bQueue;
    bool aDrawsLast;
  };
  const Case cases[] = {
      {"the nearer last", -1.0f, 1.0f, 0, 0, "Default", "Default", 3000, 3000, true},
      {"the nearer last, the other way", 1.0f, -1.0f, 0, 0, "Default", "Default", 3000, 3000, false},
      {"a higher order over a nearer", 1.0f, -1.0f, 1, 0, "Default", "Default", 3000, 3000, true},
      {"a later layer over a higher order", 1.0f, -1.0f, 0, 5, "Effect", "Default", 3000, 3000, true},
      {"a later queue over a nearer", 1.0f, -1.0f, 0, 0, "Default", "Default", 3100, 3000, true},
      {"all tied: in the order made", 0.0f, 0.0f, 0, 0, "Default", "Default", 3000, 3000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a->transform()->SetPosition({0.0f, 0.0f, c.aZ});
    b->transform()->SetPosition({0.0f, 0.0f, c.bZ});
    ra->sortingOrder = c.aOrder;
    rb->sortingOrder = c.bOrder;
    ra->sortingLayerName = c.aLayer;
    rb->sortingLayerName = c.bLayer;
    ra->sharedMaterial()->set_renderQueue(c.aQueue);
    rb->sharedMaterial()->set_renderQueue(c.bQueue);
    Step();
    const Color32 seen = Pixel(kW / 2, kH / 2);
    const Color32 want = Color32::FromColor(Color(c.aDrawsLast ? aLast : bLast, 1.0f));
    EXPECT_TRUE(Near(seen, want)) << Str(seen) << " for " << Str(want);
  }
  engine::SortingLayer::Define(layersBefore);
}

TEST_F(SceneRendererTest, ViewportsTargetTexturesAndDepthOnlyClears) {
  ZQ_REQUIRE_GPU();
  // The left half of the screen, red cube on blue.
  engine::Camera* left = SceneCamera("Left", {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
  left->rect = {0.0f, 0.0f, 0.5f, 1.0f};
  Shape("Cube", "Cube", {0.0f, 0.0f, 0.0f}, Vector3(2.0f), {1.0f, 0.0f, 0.0f, 1.0f});
  // A camera over everything that clears depth only, drawing a green cube on layer 3.
  engine::Camera* over = SceneCamera("Over", {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
  over->clearFlags = engine::CameraClearFlags::Depth;
  over->cullingMask = 1 << 3;
  over->depth = 5.0f;
  Shape("Small", "Cube", {0.0f, 3.0f, 0.0f}, Vector3(0.5f), {0.0f, 1.0f, 0.0f, 1.0f})->SetLayer(3);
  // A model camera drawing into a texture, which a raw image shows at the
  // screen's lower right.
  auto rt = std::make_shared<engine::RenderTexture>(64, 64, 24, engine::RenderTextureFormat::ARGB32, "RT_Model");
  engine::Camera* model = SceneCamera("ModelCam", {50.0f, 0.0f, -5.0f}, {50.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f});
  model->set_targetTexture(rt);
  model->cullingMask = 1 << 4;
  Shape("Doll", "Cube", {50.0f, 0.0f, 0.0f}, Vector3(1.0f), {1.0f, 0.0f, 1.0f, 1.0f})->SetLayer(4);
  GameObject* canvas = GameObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  GameObject* view = GameObject::Create("View", true);
  view->transform()->SetParent(canvas->transform(), false);
  engine::RectTransform* vrt = view->rectTransform();
  vrt->SetAnchorMin({0.0f, 0.0f});
  vrt->SetAnchorMax({0.0f, 0.0f});
  vrt->SetPivot({0.0f, 0.0f});
  vrt->SetAnchoredPosition({256.0f, 0.0f});
  vrt->SetSizeDelta({64.0f, 64.0f});
  view->AddComponent<engine::RawImage>()->texture = rt;
  Step();
  EXPECT_EQ(At(left, {0.0f, 0.0f, -1.0f}), (Color32{255, 0, 0, 255}));
  EXPECT_TRUE(Near(Pixel(3, 3), {0, 0, 255, 255}));
  // The right half is no camera's: the screen's fresh start.
  EXPECT_EQ(Pixel(200, 200), Color32{});
  // Drawn over the left camera's picture, not over a cleared one.
  EXPECT_EQ(At(over, {0.0f, 3.0f, -0.25f}), (Color32{0, 255, 0, 255}));
  // The doll in the texture, and through the raw image on the screen.
  EXPECT_EQ(engine::RenderTargets::Of(*rt).GetPixel(32, 32), (Color32{255, 0, 255, 255}));
  EXPECT_EQ(engine::RenderTargets::Of(*rt).GetPixel(1, 1), (Color32{255, 255, 0, 255}));
  EXPECT_TRUE(Near(Pixel(256 + 32, 32), {255, 0, 255, 255})) << Str(Pixel(288, 32));
  EXPECT_TRUE(Near(Pixel(256 + 2, 2), {255, 255, 0, 255})) << Str(Pixel(258, 2));
}

// A target gets its depth and stencil from the first pass that tests or
// writes them: a camera that only clears leaves its texture without, one
// that draws a mesh (depth-tested) gets them, and the screen under a plain
// overlay canvas has none. The pictures are as before.
TEST_F(SceneRendererTest, DepthAndStencilComeOnlyWithAPassThatUsesThem) {
  ZQ_REQUIRE_GPU();
  auto plain = std::make_shared<engine::RenderTexture>(32, 32, 24, engine::RenderTextureFormat::ARGB32, "RT_Plain");
  engine::Camera* clears = SceneCamera("Clears", {80.0f, 0.0f, -5.0f}, {80.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
  clears->cullingMask = 1 << 5;  // nothing on that layer
  clears->set_targetTexture(plain);
  auto drawn = std::make_shared<engine::RenderTexture>(32, 32, 24, engine::RenderTextureFormat::ARGB32, "RT_Drawn");
  engine::Camera* draws = SceneCamera("Draws", {50.0f, 0.0f, -5.0f}, {50.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f});
  draws->cullingMask = 1 << 4;
  draws->set_targetTexture(drawn);
  Shape("Doll", "Cube", {50.0f, 0.0f, 0.0f}, Vector3(1.0f), {1.0f, 0.0f, 1.0f, 1.0f})->SetLayer(4);
  GameObject* canvas = GameObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  GameObject* box = GameObject::Create("Box", true);
  box->transform()->SetParent(canvas->transform(), false);
  box->rectTransform()->SetSizeDelta({40.0f, 40.0f});
  box->AddComponent<engine::Image>()->color = {0.0f, 0.0f, 1.0f, 1.0f};
  Step();
  EXPECT_EQ(engine::RenderTargets::Of(*plain).GetPixel(16, 16), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(engine::RenderTargets::Of(*drawn).GetPixel(16, 16), (Color32{255, 0, 255, 255}));
  EXPECT_EQ(Pixel(kW / 2, kH / 2), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(engine::gpu::Queue::TargetSurface(*plain)->depthStencil, 0u);
  EXPECT_NE(engine::gpu::Queue::TargetSurface(*drawn)->depthStencil, 0u);
  EXPECT_EQ(engine::gpu::Queue::ScreenSurface()->depthStencil, 0u);
}

// A target whose texture asked for 16 bits of depth gets those while its
// passes only test depth. The first pass with a mask gives it a stencil (and
// 24 bits of depth) and keeps the depth drawn before it: a second camera
// that does not clear draws a world canvas into the same texture, which
// stays hidden behind the wall the first camera drew, while its mask clips
// the plate's child.
TEST_F(SceneRendererTest, ASixteenBitDepthTakesAStencilWithTheFirstMaskAndKeepsWhatWasDrawn) {
  ZQ_REQUIRE_GPU();
  constexpr int kSide = 128;
  auto rt = std::make_shared<engine::RenderTexture>(kSide, kSide, 16, engine::RenderTextureFormat::ARGB32,
                                                    "RT_Sixteen");
  engine::Camera* scene = SceneCamera("Scene", {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, kSky);
  scene->cullingMask = 1 << 4;
  scene->set_targetTexture(rt);
  Shape("Wall", "Cube", {-2.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 0.2f}, {0.5f, 0.5f, 0.5f, 1.0f})->SetLayer(4);
  auto at = [&](Vector3 world) {
    const Vector3 p = scene->WorldToScreenPoint(world);
    return engine::RenderTargets::Of(*rt).GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const engine::gpu::DeviceMemory before = engine::gpu::Memory();
  Step();
  EXPECT_EQ(at({-2.0f, 0.0f, 1.0f}), (Color32{128, 128, 128, 255}));  // read: the frame is on the device
  const engine::gpu::SurfaceRef surface = engine::gpu::Queue::TargetSurface(*rt);
  ASSERT_NE(surface->depthStencil, 0u);
  EXPECT_FALSE(surface->stencil);
  EXPECT_EQ(engine::gpu::Memory().depth - before.depth, kSide * kSide * 2);

  engine::Camera* plates = SceneCamera("Plates", {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, kSky);
  plates->cullingMask = 1 << 5;
  plates->clearFlags = engine::CameraClearFlags::Nothing;
  plates->depth = 1.0f;
  plates->set_targetTexture(rt);
  // A world canvas a hundredth of a unit a canvas unit: the masking plate
  // spans x -2.5..0.5 and y -0.5..0.5 behind the wall's right part (the
  // wall spans x -3.5..-0.5), its red child x -4..2 and y -2..2.
  GameObject* plate = GameObject::Create("Plate", true);
  plate->SetLayer(5);
  auto* canvas = plate->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::WorldSpace;
  canvas->set_worldCamera(plates);
  plate->transform()->SetPosition({-1.0f, 0.0f, 1.0f});
  plate->transform()->SetLocalScale(Vector3(0.01f));
  plate->rectTransform()->SetSizeDelta({300.0f, 100.0f});
  GameObject* mask = GameObject::Create("Mask", true);
  mask->SetLayer(5);
  mask->transform()->SetParent(plate->transform(), false);
  mask->rectTransform()->SetSizeDelta({300.0f, 100.0f});
  mask->AddComponent<engine::Image>()->color = {1.0f, 1.0f, 1.0f, 1.0f};
  mask->AddComponent<engine::Mask>();
  GameObject* child = GameObject::Create("Child", true);
  child->SetLayer(5);
  child->transform()->SetParent(mask->transform(), false);
  child->rectTransform()->SetSizeDelta({600.0f, 400.0f});
  child->AddComponent<engine::Image>()->color = {1.0f, 0.0f, 0.0f, 1.0f};
  Step();
  EXPECT_EQ(at({-2.0f, 0.0f, 1.0f}), (Color32{128, 128, 128, 255})) << "behind the wall, the wall";
  EXPECT_EQ(at({0.0f, 0.0f, 1.0f}), (Color32{255, 0, 0, 255})) << "inside the mask, its child";
  EXPECT_TRUE(Near(at({1.5f, 0.0f, 1.0f}), kSky32)) << "beside the mask: " << Str(at({1.5f, 0.0f, 1.0f}));
  EXPECT_TRUE(Near(at({0.0f, 1.2f, 1.0f}), kSky32)) << "above the mask: " << Str(at({0.0f, 1.2f, 1.0f}));
  EXPECT_TRUE(surface->stencil);
  EXPECT_EQ(engine::gpu::Memory().depth - before.depth, kSide * kSide * 4);
}

TEST_F(SceneRendererTest, AWorldCanvasIsHiddenBehindTheSceneAndShowsInFrontOfIt) {
  ZQ_REQUIRE_GPU();
  engine::Camera* cam = SceneCamera("Main", {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, kSky);
  cam->gameObject()->SetTag("MainCamera");
  Shape("Wall", "Cube", {-2.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 0.2f}, {0.5f, 0.5f, 0.5f, 1.0f});
  // A name plate: a world canvas, a hundredth of a unit a canvas unit, its
  // white plate half behind the wall (left) and half in front of nothing.
  GameObject* plate = GameObject::Create("Plate", true);
  auto* canvas = plate->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::WorldSpace;
  plate->transform()->SetPosition({-1.0f, 0.0f, 1.0f});
  plate->transform()->SetLocalScale(Vector3(0.01f));
  plate->rectTransform()->SetSizeDelta({300.0f, 100.0f});
  GameObject* back = GameObject::Create("Back", true);
  back->transform()->SetParent(plate->transform(), false);
  back->rectTransform()->SetSizeDelta({300.0f, 100.0f});
  back->AddComponent<engine::Image>()->color = {1.0f, 1.0f, 1.0f, 1.0f};
  Step();
  // Behind the wall: the wall; beyond its edge: the plate.
  EXPECT_EQ(At(cam, {-2.0f, 0.0f, 1.0f}), (Color32{128, 128, 128, 255}));
  EXPECT_EQ(At(cam, {0.2f, 0.0f, 1.0f}), (Color32{255, 255, 255, 255}));
  // Brought before the wall, all of it shows.
  plate->transform()->SetPosition({-1.0f, 0.0f, -1.0f});
  Step();
  EXPECT_EQ(At(cam, {-2.0f, 0.0f, -1.0f}), (Color32{255, 255, 255, 255}));
}

}  // namespace
