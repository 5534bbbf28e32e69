// How the scene's meshes are drawn, through the engine's frame and read back
// from the device: a cube turned about two axes takes the lit colours of
// ambient + light * max(0, n . -l) from its turned normals, worked out here,
// and so does each of a row of cubes of one look, drawn as one draw;
// two overlapping translucent quads mix farther first, whatever order they
// were made in, unless the farther's queue comes later; a mesh edited and a material changed after their first draw
// show the change; back faces stay undrawn unless the material or the shader
// draws both, and a camera drawing with inverted culling (as a mirror does)
// or a mirrored mesh swaps them; the opaque draws go to the device grouped
// by look and near first within, each in its own colour and texture, and in
// a fogged pass those that take no fog keep their colours beside those that
// take it; a texture nothing has drawn into yet leaves the rest of the pass
// on its target and, blitted, copies its fresh start. A mesh edited every
// frame shows each frame's shape when the pixels are read frames later, and
// whatever a draw is made from, changed between frames, shows in the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_queue.h"
#include "engine/render/graphics.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_log.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture2d.h"
#include "support/gpu.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

constexpr int kW = 320, kH = 240;
const Color kBack{0.2f, 0.2f, 0.2f, 1.0f};

class SceneMeshesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(kW, kH);
    ZQ_REQUIRE_GPU();
  }
  void TearDown() override {
    engine::GL::set_invertCulling(false);
    engine::ResetWorld();
  }
  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  // A camera at `at` looking along +z (60 degrees of view).
  static engine::Camera* MainCamera(Vector3 at) {
    GameObject* go = GameObject::Create("Main");
    go->transform()->SetPosition(at);
    auto* cam = go->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = kBack;
    return cam;
  }
  static std::shared_ptr<engine::Material> Mat(const std::string& name, const std::string& shader, Color color) {
    auto m = std::make_shared<engine::Material>(name, shader);
    m->SetColor("_Color", color);
    return m;
  }
  static GameObject* Shape(std::shared_ptr<engine::Mesh> mesh, Vector3 at, Vector3 scale,
                           std::shared_ptr<engine::Material> m) {
    GameObject* go = GameObject::Create(mesh ? mesh->name() : "Shape");
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<engine::MeshFilter>()->set_sharedMesh(std::move(mesh));
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::move(m));
    return go;
  }
  // A texture of one colour, sampled at its nearest texel.
  static std::shared_ptr<engine::Texture2D> Plain(const std::string& name, Color32 c) {
    auto t = std::make_shared<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, false, name);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) t->SetPixel(x, y, c);
    t->filterMode = engine::FilterMode::Point;
    return t;
  }
  static Color32 At(const engine::Camera* cam, Vector3 world, const engine::PixelSurface& from) {
    const Vector3 s = cam->WorldToScreenPoint(world);
    return from.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  static Color32 At(const engine::Camera* cam, Vector3 world) {
    return At(cam, world, engine::RenderTargets::Screen());
  }
  // The colour's bytes as the device writes a value of 0..1.
  static Color32 Bytes(Color c) {
    auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(255.0f * std::clamp(v, 0.0f, 1.0f))); };
    return {b(c.r), b(c.g), b(c.b), 255};
  }
  static bool Near(Color32 a, Color32 b, int t = 2) {
    return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
  }
  static std::string Str(Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  }
  // A directional light shining along l.
  static engine::Light* Sun(Vector3 l, Color colour, float intensity) {
    GameObject* sun = GameObject::Create("Sun");
    const Vector3 z{0.0f, 0.0f, 1.0f};
    sun->transform()->SetRotation(glm::angleAxis(std::acos(glm::dot(z, l)), glm::normalize(glm::cross(z, l))));
    auto* light = sun->AddComponent<engine::Light>();
    light->type = engine::LightType::Directional;
    light->color = colour;
    light->intensity = intensity;
    return light;
  }
  // A face of normal n, lit: albedo * (ambient + light * max(0, n . -l)).
  static Color Lit(Color albedo, Color ambient, const engine::Light& light, Vector3 n, Vector3 l) {
    const float lambert = std::max(0.0f, glm::dot(n, -l));
    return {albedo.r * (ambient.r + light.color.r * light.intensity * lambert),
            albedo.g * (ambient.g + light.color.g * light.intensity * lambert),
            albedo.b * (ambient.b + light.color.b * light.intensity * lambert), 1.0f};
  }
};

const Color32 kBack32{51, 51, 51, 255};

TEST_F(SceneMeshesTest, ACubeTurnedAboutTwoAxesTakesTheLightByItsTurnedNormals) {
  engine::Camera* cam = MainCamera({0.0f, 2.5f, -6.0f});
  cam->transform()->LookAt(Vector3(0.0f));
  // The light shines down, to the right and away from the camera.
  const Vector3 l = glm::normalize(Vector3(0.4f, -0.6f, 0.7f));
  const engine::Light* light = Sun(l, {1.0f, 0.9f, 0.8f, 1.0f}, 0.9f);
  const Color ambient{0.15f, 0.2f, 0.25f, 1.0f};
  engine::RenderSettings::set_ambientLight(ambient);
  const Color albedo{0.9f, 0.7f, 0.5f, 1.0f};
  // Turned 30 degrees back about x, then 40 about y.
  const Quaternion turn = glm::angleAxis(glm::radians(40.0f), Vector3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(-30.0f), Vector3(1, 0, 0));
  GameObject* cube = Shape(engine::Mesh::BuiltIn("Cube"), {0.0f, 0.0f, 0.0f}, Vector3(2.0f),
                           Mat("Lit", "Standard", albedo));
  cube->transform()->SetRotation(turn);
  Step();

  int faces = 0;
  for (const Vector3 face : {Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0),
                             Vector3(0, 0, 1), Vector3(0, 0, -1)}) {
    const Vector3 n = turn * face;
    const Vector3 centre = n;  // the face's centre: half the cube's side of 2 out along it
    const Vector3 toEye = glm::normalize(cam->transform()->position() - centre);
    if (glm::dot(n, toEye) < 0.25f) continue;  // turned away, or seen too edge-on to hit its centre
    ++faces;
    const Color lit = Lit(albedo, ambient, *light, n, l);
    const Color32 seen = At(cam, centre);
    EXPECT_TRUE(Near(seen, Bytes(lit))) << "face " << face.x << "," << face.y << "," << face.z << ": "
                                        << Str(seen) << " against " << Str(Bytes(lit));
  }
  EXPECT_EQ(faces, 3);
}

TEST_F(SceneMeshesTest, CubesOfOneMeshAndLookGoToTheDeviceAsOneDrawAndEachTakesTheLightByItsOwnTurn) {
  engine::Camera* cam = MainCamera({0.0f, 3.0f, -9.0f});
  cam->transform()->LookAt(Vector3(0.0f));
  const Vector3 l = glm::normalize(Vector3(0.3f, -0.7f, 0.6f));
  const engine::Light* light = Sun(l, {0.9f, 1.0f, 0.8f, 1.0f}, 0.8f);
  const Color ambient{0.2f, 0.15f, 0.25f, 1.0f};
  engine::RenderSettings::set_ambientLight(ambient);
  const Color albedo{0.8f, 0.9f, 0.6f, 1.0f};
  const auto material = Mat("Lit", "Standard", albedo);
  // Five cubes in a row, each its own size and turned its own way.
  struct Placed {
    Vector3 at;
    float size;
    Quaternion turn;
  };
  std::vector<Placed> placed;
  for (int i = 0; i < 5; ++i) {
    const Placed p{{-4.6f + 2.3f * static_cast<float>(i), 0.0f, 0.0f}, 0.8f + 0.08f * static_cast<float>(i),
                   glm::angleAxis(glm::radians(25.0f + 17.0f * static_cast<float>(i)), Vector3(0, 1, 0)) *
                       glm::angleAxis(glm::radians(-20.0f - 9.0f * static_cast<float>(i)), Vector3(1, 0, 0))};
    Shape(engine::Mesh::BuiltIn("Cube"), p.at, Vector3(p.size), material)->transform()->SetRotation(p.turn);
    placed.push_back(p);
  }
  const std::uint64_t before = engine::gpu::MeshDrawCalls();
  Step();
  engine::RenderTargets::Screen();
  EXPECT_EQ(engine::gpu::MeshDrawCalls() - before, 1u);

  int faces = 0;
  for (const Placed& p : placed)
    for (const Vector3 face : {Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0),
                               Vector3(0, 0, 1), Vector3(0, 0, -1)}) {
      const Vector3 n = p.turn * face;
      const Vector3 centre = p.at + 0.5f * p.size * n;
      if (glm::dot(n, glm::normalize(cam->transform()->position() - centre)) < 0.3f) continue;
      ++faces;
      const Color lit = Lit(albedo, ambient, *light, n, l);
      const Color32 seen = At(cam, centre);
      EXPECT_TRUE(Near(seen, Bytes(lit))) << "cube at " << p.at.x << ", face " << face.x << "," << face.y << ","
                                          << face.z << ": " << Str(seen) << " against " << Str(Bytes(lit));
    }
  EXPECT_GE(faces, 10);
  // Between the cubes, the camera's clear colour.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(At(cam, placed[i].at + Vector3(1.15f, 0.0f, 0.0f)), kBack32) << "gap " << i;
}

// Runs of one look too short to be drawn as instances (two and three cubes)
// beside one that is (four): every cube is drawn where it stands, the short
// runs a draw a cube, in either order of the runs.
TEST_F(SceneMeshesTest, RunsTooShortForInstancesDrawEachCubeBesideARunThatIs) {
  for (const bool shortFirst : {true, false}) {
    SCOPED_TRACE(shortFirst ? "the short runs made first" : "the long run made first");
    engine::ResetWorld();
    engine::Camera* cam = MainCamera({0.0f, 0.0f, -10.0f});
    const Color colours[] = {{0.9f, 0.2f, 0.1f, 1.0f}, {0.1f, 0.8f, 0.2f, 1.0f}, {0.2f, 0.3f, 0.9f, 1.0f}};
    const int counts[] = {2, 3, 4};
    std::vector<std::pair<Vector3, Color>> cubes;
    for (int k = 0; k < 3; ++k) {
      const int run = shortFirst ? k : 2 - k;
      const auto material = Mat("Look" + std::to_string(run), "Unlit/Color", colours[run]);
      for (int n = 0; n < counts[run]; ++n) {
        const Vector3 at{-4.5f + 1.5f * static_cast<float>(n), 2.0f - 2.0f * static_cast<float>(run), 0.0f};
        Shape(engine::Mesh::BuiltIn("Cube"), at, Vector3(1.0f), material);
        cubes.emplace_back(at, colours[run]);
      }
    }
    const std::uint64_t before = engine::gpu::MeshDrawCalls();
    Step();
    engine::RenderTargets::Screen();
    EXPECT_EQ(engine::gpu::MeshDrawCalls() - before, 2u + 3u + 1u);
    for (const auto& [at, colour] : cubes)
      EXPECT_TRUE(Near(At(cam, at), Bytes(colour))) << "cube at " << at.x << "," << at.y << ": " << Str(At(cam, at));
  }
}

TEST_F(SceneMeshesTest, OverlappingTranslucentQuadsMixFartherFirstInEitherOrderOfMaking) {
  const Color farColour{1.0f, 0.1f, 0.0f, 0.6f}, nearColour{0.0f, 0.8f, 0.3f, 0.5f};
  for (const bool nearMadeFirst : {true, false}) {
    SCOPED_TRACE(nearMadeFirst ? "the near quad made first" : "the far quad made first");
    engine::ResetWorld();
    engine::Camera* cam = MainCamera({0.0f, 0.0f, 0.0f});
    auto quad = [&](bool isNear) {
      return Shape(engine::Mesh::BuiltIn("Quad"), {0.0f, 0.0f, isNear ? 3.0f : 6.0f}, Vector3(isNear ? 1.0f : 4.0f),
                   Mat(isNear ? "Near" : "Far", "Unlit/Transparent", isNear ? nearColour : farColour));
    };
    quad(nearMadeFirst);
    quad(!nearMadeFirst);
    Step();
    // Over the background the far quad, then over that the near one, each
    // by its alpha: c = a * colour + (1 - a) * what is behind.
    auto over = [](Color front, Color behind) {
      return Color(front.a * front.r + (1.0f - front.a) * behind.r, front.a * front.g + (1.0f - front.a) * behind.g,
                   front.a * front.b + (1.0f - front.a) * behind.b, 1.0f);
    };
    const Color farOnly = over(farColour, kBack);
    const Color both = over(nearColour, farOnly);
    EXPECT_TRUE(Near(At(cam, {0.0f, 0.0f, 3.0f}), Bytes(both))) << Str(At(cam, {0.0f, 0.0f, 3.0f})) << " against "
                                                                  << Str(Bytes(both));
    EXPECT_TRUE(Near(At(cam, {1.5f, 1.5f, 6.0f}), Bytes(farOnly))) << Str(At(cam, {1.5f, 1.5f, 6.0f}));
  }
}

// A translucent quad whose material's queue comes later (an overlay's,
// as the battle's actors drawn flat take) is drawn after a nearer one of
// the effects' queue: over it, though farther.
TEST_F(SceneMeshesTest, ATranslucentQuadOfALaterQueueMixesOverANearerOneOfAnEarlierQueue) {
  const Color farColour{1.0f, 0.1f, 0.0f, 0.6f}, nearColour{0.0f, 0.8f, 0.3f, 0.5f};
  engine::Camera* cam = MainCamera({0.0f, 0.0f, 0.0f});
  auto overlay = Mat("Overlay", "Unlit/Transparent", farColour);
  overlay->set_renderQueue(4000);
  Shape(engine::Mesh::BuiltIn("Quad"), {0.0f, 0.0f, 6.0f}, Vector3(4.0f), overlay);
  Shape(engine::Mesh::BuiltIn("Quad"), {0.0f, 0.0f, 3.0f}, Vector3(1.0f),
        Mat("Near", "Unlit/Transparent", nearColour));
  Step();
  auto over = [](Color front, Color behind) {
    return Color(front.a * front.r + (1.0f - front.a) * behind.r, front.a * front.g + (1.0f - front.a) * behind.g,
                 front.a * front.b + (1.0f - front.a) * behind.b, 1.0f);
  };
  const Color both = over(farColour, over(nearColour, kBack));
  EXPECT_TRUE(Near(At(cam, {0.0f, 0.0f, 3.0f}), Bytes(both))) << Str(At(cam, {0.0f, 0.0f, 3.0f})) << " against "
                                                                << Str(Bytes(both));
  EXPECT_TRUE(Near(At(cam, {1.5f, 1.5f, 6.0f}), Bytes(over(farColour, kBack)))) << Str(At(cam, {1.5f, 1.5f, 6.0f}));
}

TEST_F(SceneMeshesTest, AMeshEditedAfterItsFirstDrawShowsItsNewShape) {
  engine::Camera* cam = MainCamera({0.0f, 0.0f, -5.0f});
  auto mesh = std::make_shared<engine::Mesh>("Edited");
  std::vector<Vector3> corners{{-2.0f, -0.5f, 0.0f}, {-2.0f, 0.5f, 0.0f}, {-1.0f, -0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f}};
  mesh->SetVertices(corners);
  mesh->SetTriangles(std::vector<int>{0, 1, 2, 2, 1, 3});
  mesh->RecalculateBounds();
  Shape(mesh, {0.0f, 0.0f, 0.0f}, Vector3(1.0f), Mat("Red", "Unlit/Color", {1.0f, 0.0f, 0.0f, 1.0f}));
  Step();
  const Color32 red{255, 0, 0, 255};
  EXPECT_EQ(At(cam, {-1.5f, 0.0f, 0.0f}), red);
  EXPECT_EQ(At(cam, {1.5f, 0.0f, 0.0f}), kBack32);
  // Moved 3 units to the right, same vertex count.
  for (Vector3& c : corners) c.x += 3.0f;
  mesh->SetVertices(corners);
  mesh->RecalculateBounds();
  Step();
  EXPECT_EQ(At(cam, {-1.5f, 0.0f, 0.0f}), kBack32);
  EXPECT_EQ(At(cam, {1.5f, 0.0f, 0.0f}), red);
  // Grown to twice its height.
  for (Vector3& c : corners) c.y *= 2.0f;
  mesh->SetVertices(corners);
  Step();
  EXPECT_EQ(At(cam, {1.5f, 0.8f, 0.0f}), red);
}

// Fewer vertices than the triangles name: the triangles that name a vertex
// the mesh no longer has are dropped with an error line, so the device never
// draws past the vertices; the others are drawn on.
TEST_F(SceneMeshesTest, AMeshGivenFewerVerticesDropsTheTrianglesThatNamedTheOthers) {
  engine::LogCapture log;
  engine::Camera* cam = MainCamera({0.0f, 0.0f, -5.0f});
  auto mesh = std::make_shared<engine::Mesh>("Shrunk");
  std::vector<Vector3> corners{{-2.0f, -0.5f, 0.0f}, {-2.0f, 0.5f, 0.0f}, {-1.0f, -0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f},
                               {1.0f, -0.5f, 0.0f},  {1.0f, 0.5f, 0.0f},  {2.0f, -0.5f, 0.0f},  {2.0f, 0.5f, 0.0f}};
  mesh->SetVertices(corners);
  mesh->SetTriangles(std::vector<int>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7});
  mesh->RecalculateBounds();
  Shape(mesh, {0.0f, 0.0f, 0.0f}, Vector3(1.0f), Mat("Red", "Unlit/Color", {1.0f, 0.0f, 0.0f, 1.0f}));
  Step();
  const Color32 red{255, 0, 0, 255};
  ASSERT_EQ(At(cam, {-1.5f, 0.0f, 0.0f}), red);
  ASSERT_EQ(At(cam, {1.5f, 0.0f, 0.0f}), red);
  // The right quad's corners go.
  corners.resize(4);
  mesh->SetVertices(corners);
  EXPECT_EQ(mesh->triangles(), (std::vector<int>{0, 1, 2, 2, 1, 3}));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "mesh 'Shrunk'"));
  Step();
  EXPECT_EQ(At(cam, {-1.5f, 0.0f, 0.0f}), red);
  EXPECT_EQ(At(cam, {1.5f, 0.0f, 0.0f}), kBack32);
  // No vertices at all: nothing is left to draw.
  mesh->SetVertices(std::vector<Vector3>{});
  EXPECT_TRUE(mesh->triangles().empty());
  Step();
  EXPECT_EQ(At(cam, {-1.5f, 0.0f, 0.0f}), kBack32);
}

// A mesh edited every frame while nothing reads the pixels: each frame's
// drawing waits in the queue with the shape the mesh had in that frame, and
// shows it when the pixels are read frames later (the queue replays them
// then).
TEST_F(SceneMeshesTest, AMeshEditedEveryFrameShowsEachFramesShapeWhenItsPixelsAreReadFramesLater) {
  engine::Camera* cam = MainCamera({0.0f, 0.0f, -5.0f});
  auto mesh = std::make_shared<engine::Mesh>("EditedEveryFrame");
  mesh->MarkDynamic();
  auto corners = [](int frame) {
    const float x = -2.5f + 1.25f * static_cast<float>(frame);  // a unit square moved along x
    return std::vector<Vector3>{{x, -0.5f, 0.0f}, {x, 0.5f, 0.0f}, {x + 1.0f, -0.5f, 0.0f}, {x + 1.0f, 0.5f, 0.0f}};
  };
  mesh->SetVertices(corners(0));
  mesh->SetTriangles(std::vector<int>{0, 1, 2, 2, 1, 3});
  mesh->RecalculateBounds();
  Shape(mesh, {0.0f, 0.0f, 0.0f}, Vector3(1.0f), Mat("Red", "Unlit/Color", {1.0f, 0.0f, 0.0f, 1.0f}));
  // A frame read at once first: the mesh's first snapshot is drawn and done with.
  Step();
  ASSERT_EQ(At(cam, {-2.0f, 0.0f, 0.0f}), (Color32{255, 0, 0, 255}));
  // Then each frame into a texture of its own, none read until the last.
  constexpr int kFrames = 5;
  std::vector<std::shared_ptr<engine::RenderTexture>> targets;
  for (int f = 0; f < kFrames; ++f) {
    targets.push_back(std::make_shared<engine::RenderTexture>(kW, kH, 24, engine::RenderTextureFormat::ARGB32,
                                                              "RT_Frame" + std::to_string(f)));
    cam->set_targetTexture(targets.back());
    const std::vector<Vector3> shape = corners(f);
    mesh->SetVertices(shape);
    mesh->RecalculateBounds();
    Step();
  }
  ASSERT_GE(engine::gpu::Queue::pending(), static_cast<std::size_t>(kFrames));
  for (int f = 0; f < kFrames; ++f) {
    const engine::PixelSurface& px = engine::RenderTargets::Of(*targets[static_cast<std::size_t>(f)]);
    for (int g = 0; g < kFrames; ++g) {
      const float centre = -2.0f + 1.25f * static_cast<float>(g);
      EXPECT_EQ(At(cam, {centre, 0.0f, 0.0f}, px), g == f ? (Color32{255, 0, 0, 255}) : kBack32)
          << "frame " << f << "'s picture at frame " << g << "'s square";
    }
  }
}

// What a mesh renderer's draw is made from, changed between frames, shows
// in the next frame: the filter's mesh, the filter itself, the object's
// parent's place, the material, the renderer's own copy of it, a property
// block, and the texture the material names (made after the first draw,
// its pixels changed, gone).
TEST_F(SceneMeshesTest, WhatAMeshDrawIsMadeFromChangedBetweenFramesShowsInTheNextFrame) {
  engine::Camera* cam = MainCamera({0.0f, 0.0f, -5.0f});
  auto square = [](const char* name, float x) {
    auto m = std::make_shared<engine::Mesh>(name);
    m->SetVertices(std::vector<Vector3>{{x - 0.5f, -0.5f, 0.0f}, {x - 0.5f, 0.5f, 0.0f}, {x + 0.5f, -0.5f, 0.0f},
                                        {x + 0.5f, 0.5f, 0.0f}});
    m->SetUVs(std::vector<engine::Vector2>{{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}});
    m->SetTriangles(std::vector<int>{0, 1, 2, 2, 1, 3});
    m->RecalculateBounds();
    return m;
  };
  const auto left = square("Left", -1.5f), right = square("Right", 1.5f);
  GameObject* holder = GameObject::Create("Holder");
  GameObject* go = Shape(left, {0.0f, 0.0f, 0.0f}, Vector3(1.0f), Mat("Red", "Unlit/Color", {1.0f, 0.0f, 0.0f, 1.0f}));
  go->transform()->SetParent(holder->transform(), false);
  auto* renderer = go->GetComponent<engine::MeshRenderer>();
  std::shared_ptr<engine::Texture2D> texture;
  const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255}, none = kBack32;
  struct Step_ {
    const char* what;
    std::function<void()> change;
    Color32 left, right, up;  // at (-1.5, 0), (1.5, 0) and (1.5, 2)
  };
  const std::vector<Step_> steps = {
      {"first drawn", [] {}, red, none, none},
      {"the filter's mesh swapped", [&] { go->GetComponent<engine::MeshFilter>()->set_sharedMesh(right); }, none, red,
       none},
      {"the filter destroyed", [&] { engine::Object::DestroyImmediate(go->GetComponent<engine::MeshFilter>()); }, none,
       none, none},
      {"a filter added", [&] { go->AddComponent<engine::MeshFilter>()->set_sharedMesh(left); }, red, none, none},
      {"the parent moved", [&] { holder->transform()->SetPosition({3.0f, 2.0f, 0.0f}); }, none, none, red},
      {"the parent back", [&] { holder->transform()->SetPosition({0.0f, 0.0f, 0.0f}); }, red, none, none},
      {"another material", [&] { renderer->set_sharedMaterial(Mat("Blue", "Unlit/Color", {0.0f, 0.0f, 1.0f, 1.0f})); },
       blue, none, none},
      {"the renderer's own copy changed", [&] { renderer->material()->SetColor("_Color", {0.0f, 1.0f, 0.0f, 1.0f}); },
       green, none, none},
      {"a block over it",
       [&] {
         engine::MaterialPropertyBlock block;
         block.SetColor("_Color", {1.0f, 0.0f, 0.0f, 1.0f});
         renderer->SetPropertyBlock(block);
       },
       red, none, none},
      {"the block cleared", [&] { renderer->SetPropertyBlock(engine::MaterialPropertyBlock()); }, green, none, none},
      {"a texture named before it is made",
       [&] {
         renderer->set_sharedMaterial(Mat("White", "Unlit/Texture", {1.0f, 1.0f, 1.0f, 1.0f}));
         renderer->sharedMaterial()->SetTexture("_MainTex", "LateTexture");
       },
       Color32{255, 255, 255, 255}, none, none},
      {"the texture made", [&] { texture = Plain("LateTexture", blue); }, blue, none, none},
      {"its pixels changed",
       [&] {
         for (int y = 0; y < 2; ++y)
           for (int x = 0; x < 2; ++x) texture->SetPixel(x, y, green);
       },
       green, none, none},
      {"the texture gone", [&] { texture.reset(); }, Color32{255, 255, 255, 255}, none, none},
  };
  for (const Step_& s : steps) {
    s.change();
    Step();
    EXPECT_EQ(At(cam, {-1.5f, 0.0f, 0.0f}), s.left) << s.what;
    EXPECT_EQ(At(cam, {1.5f, 0.0f, 0.0f}), s.right) << s.what;
    EXPECT_EQ(At(cam, {1.5f, 2.0f, 0.0f}), s.up) << s.what;
  }
}

// What a game does to its drawn meshes between two frames, through the
// frame's own steps (deferred Destroy included), shows in the next frame's
// pixels: two lit quads sharing a material and a mesh take
// albedo * (ambient + light * max(0, n . -l)) from their own turned normals,
// a textured one shows its texture's pixels; each is turned, switched off
// and on, recoloured, retextured, edited and destroyed in turn.
TEST_F(SceneMeshesTest, WhatTheGameDoesToItsMeshesBetweenFramesShowsInTheNextFrame) {
  engine::Camera* cam = MainCamera({0.0f, 0.0f, -5.0f});
  // The light shines straight away from the camera.
  const Vector3 l{0.0f, 0.0f, 1.0f};
  GameObject* sun = GameObject::Create("Sun");
  auto* light = sun->AddComponent<engine::Light>();
  light->type = engine::LightType::Directional;
  light->color = {1.0f, 1.0f, 1.0f, 1.0f};
  light->intensity = 0.8f;
  const Color ambient{0.2f, 0.2f, 0.2f, 1.0f};
  engine::RenderSettings::set_ambientLight(ambient);
  Color albedo{1.0f, 0.5f, 0.25f, 1.0f};
  auto lit = Mat("Lit", "Standard", albedo);
  GameObject* a = Shape(engine::Mesh::BuiltIn("Quad"), {-1.5f, 0.0f, 0.0f}, Vector3(1.0f), lit);
  Shape(engine::Mesh::BuiltIn("Quad"), {0.0f, 1.5f, 0.0f}, Vector3(1.0f), lit);
  const Color32 blue{0, 0, 255, 255}, green{0, 255, 0, 255}, red{255, 0, 0, 255};
  const auto blueTexture = Plain("BlueTexture", blue), greenTexture = Plain("GreenTexture", green);
  auto unlit = std::make_shared<engine::Material>("Textured", "Unlit/Texture");
  unlit->SetTexture("_MainTex", "BlueTexture");
  GameObject* b = Shape(engine::Mesh::BuiltIn("Quad"), {1.5f, 0.0f, 0.0f}, Vector3(1.0f), unlit);

  // A lit quad's colour with its face turned `degrees` about y, by the formula.
  auto litAt = [&](float degrees) {
    const Vector3 n = glm::angleAxis(glm::radians(degrees), Vector3(0, 1, 0)) * Vector3(0, 0, -1);
    const float lambert = std::max(0.0f, glm::dot(n, -l));
    const float k = ambient.r + light->intensity * lambert;
    return Bytes({albedo.r * k, albedo.g * k, albedo.b * k, 1.0f});
  };
  float turnA = 0.0f;
  Vector3 aSpot{-1.5f, 0.0f, 0.0f};
  bool aShown = true, bShown = true;
  Color32 bColour = blue;
  struct Change {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Change> changes = {
      {"first drawn", [] {}},
      {"the first turned 60 degrees",
       [&] {
         a->transform()->SetEulerAngles({0.0f, 60.0f, 0.0f});
         turnA = 60.0f;
       }},
      {"the first's renderer disabled",
       [&] {
         a->GetComponent<engine::MeshRenderer>()->SetEnabled(false);
         aShown = false;
       }},
      {"the first's renderer enabled",
       [&] {
         a->GetComponent<engine::MeshRenderer>()->SetEnabled(true);
         aShown = true;
       }},
      {"the shared material recoloured",
       [&] {
         albedo = {0.25f, 1.0f, 0.5f, 1.0f};
         lit->SetColor("_Color", albedo);
       }},
      {"the textured one's object deactivated",
       [&] {
         b->SetActive(false);
         bShown = false;
       }},
      {"the textured one's material given another texture",
       [&] {
         unlit->SetTexture("_MainTex", "GreenTexture");
         bColour = green;
       }},
      {"the textured one's object activated", [&] { bShown = true; b->SetActive(true); }},
      {"that texture's pixels changed",
       [&] {
         for (int y = 0; y < 2; ++y)
           for (int x = 0; x < 2; ++x) greenTexture->SetPixel(x, y, red);
         greenTexture->Apply();
         bColour = red;
       }},
      {"the first's own mesh's vertices moved up",
       [&] {
         const std::shared_ptr<engine::Mesh> own = a->GetComponent<engine::MeshFilter>()->mesh();
         std::vector<Vector3> vs = own->vertices();
         for (Vector3& v : vs) v.y += 2.0f;
         own->SetVertices(vs);
         own->RecalculateBounds();
         aSpot.y = 2.0f;
       }},
      {"the same mesh's vertices moved down again",
       [&] {
         const std::shared_ptr<engine::Mesh> own = a->GetComponent<engine::MeshFilter>()->mesh();
         std::vector<Vector3> vs = own->vertices();
         for (Vector3& v : vs) v.y -= 3.5f;
         own->SetVertices(vs);
         own->RecalculateBounds();
         aSpot.y = -1.5f;
       }},
      {"the textured one's renderer destroyed",
       [&] {
         engine::Object::Destroy(b->GetComponent<engine::MeshRenderer>());
         bShown = false;
       }},
      {"the first's mesh filter destroyed",
       [&] {
         engine::Object::Destroy(a->GetComponent<engine::MeshFilter>());
         aShown = false;
       }},
      {"a new filter on the first, with a quad of its own",
       [&] {
         auto mesh = engine::Mesh::Instance(*engine::Mesh::BuiltIn("Quad"));
         a->AddComponent<engine::MeshFilter>()->set_sharedMesh(mesh);
         aSpot.y = 0.0f;
         aShown = true;
       }},
      {"the first's object destroyed",
       [&] {
         engine::Object::Destroy(a);
         aShown = false;
       }},
  };
  for (const Change& ch : changes) {
    ch.change();
    Step();
    EXPECT_TRUE(Near(At(cam, aSpot), aShown ? litAt(turnA) : kBack32))
        << ch.what << ": the first at " << aSpot.y << " shows " << Str(At(cam, aSpot)) << " against "
        << Str(aShown ? litAt(turnA) : kBack32);
    if (aSpot.y != 0.0f) {
      EXPECT_EQ(At(cam, {-1.5f, 0.0f, 0.0f}), kBack32) << ch.what << ": where the first was";
    }
    EXPECT_TRUE(Near(At(cam, {0.0f, 1.5f, 0.0f}), litAt(0.0f)))
        << ch.what << ": the second shows " << Str(At(cam, {0.0f, 1.5f, 0.0f})) << " against " << Str(litAt(0.0f));
    EXPECT_EQ(At(cam, {1.5f, 0.0f, 0.0f}), bShown ? bColour : kBack32) << ch.what << ": the textured one";
  }
}

TEST_F(SceneMeshesTest, AMaterialChangedAfterItsFirstDrawShowsTheChangeAndABlockOverridesItForOneRenderer) {
  engine::Camera* cam = MainCamera({0.0f, 0.0f, -5.0f});
  auto shared = Mat("Shared", "Unlit/Color", {1.0f, 0.0f, 0.0f, 1.0f});
  Shape(engine::Mesh::BuiltIn("Quad"), {-1.0f, 0.0f, 0.0f}, Vector3(1.0f), shared);
  GameObject* other = Shape(engine::Mesh::BuiltIn("Quad"), {1.0f, 0.0f, 0.0f}, Vector3(1.0f), shared);
  Step();
  EXPECT_EQ(At(cam, {-1.0f, 0.0f, 0.0f}), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(At(cam, {1.0f, 0.0f, 0.0f}), (Color32{255, 0, 0, 255}));
  // A new colour for both; a block's colour for the second alone.
  shared->SetColor("_Color", {0.0f, 0.0f, 1.0f, 1.0f});
  engine::MaterialPropertyBlock block;
  block.SetColor("_Color", {0.0f, 1.0f, 0.0f, 1.0f});
  other->GetComponent<engine::MeshRenderer>()->SetPropertyBlock(block);
  Step();
  EXPECT_EQ(At(cam, {-1.0f, 0.0f, 0.0f}), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(At(cam, {1.0f, 0.0f, 0.0f}), (Color32{0, 255, 0, 255}));
  // Half transparent: opaque in its queue, blended in a later one; then
  // drawn both sides by its shader.
  shared->SetColor("_Color", {0.0f, 0.0f, 1.0f, 0.5f});
  other->GetComponent<engine::MeshRenderer>()->SetPropertyBlock(engine::MaterialPropertyBlock());
  Step();
  EXPECT_EQ(At(cam, {-1.0f, 0.0f, 0.0f}).b, 255);
  shared->set_renderQueue(3000);
  Step();
  EXPECT_TRUE(Near(At(cam, {-1.0f, 0.0f, 0.0f}), Bytes({0.1f, 0.1f, 0.6f, 1.0f})))
      << Str(At(cam, {-1.0f, 0.0f, 0.0f}));
  shared->set_renderQueue(-1);
  shared->SetColor("_Color", {1.0f, 1.0f, 0.0f, 1.0f});
  other->transform()->SetEulerAngles({0.0f, 180.0f, 0.0f});
  Step();
  EXPECT_EQ(At(cam, {1.0f, 0.0f, 0.0f}), kBack32);  // its back to the camera
  shared->set_shaderName("Sprites/Default");
  Step();
  EXPECT_EQ(At(cam, {1.0f, 0.0f, 0.0f}), (Color32{255, 255, 0, 255}));
}

TEST_F(SceneMeshesTest, BackFacesStayUndrawnUnlessTheMaterialOrShaderDrawsBothAndInvertedCullingSwapsThem) {
  struct Row {
    const char* what;
    bool turned;     // its back to the camera (turned half round y)
    bool mirrored;   // scaled by -1 along x
    const char* shader;
    int cull;        // the material's "_Cull" (-1: none)
    bool shows;      // to a camera drawing as usual
    bool showsInverted;  // to one drawing with inverted culling
  };
  const Row rows[] = {
      {"facing", false, false, "Unlit/Color", -1, true, false},
      {"turned away", true, false, "Unlit/Color", -1, false, true},
      {"turned away, culling off", true, false, "Unlit/Color", 0, true, true},
      {"facing, culling fronts", false, false, "Unlit/Color", 1, false, true},
      {"turned away, culling fronts", true, false, "Unlit/Color", 1, true, false},
      {"facing, culling backs", false, false, "Unlit/Color", 2, true, false},
      {"facing, mirrored", false, true, "Unlit/Color", -1, true, false},
      {"turned away, a sprite shader", true, false, "Sprites/Default", -1, true, true},
  };
  engine::Camera* cam = MainCamera({0.0f, 0.0f, -8.0f});
  // The same view into a texture, drawn on demand with inverted culling.
  auto rt = std::make_shared<engine::RenderTexture>(kW, kH, 24, engine::RenderTextureFormat::ARGB32, "RT_Inverted");
  engine::Camera* inverted = MainCamera({0.0f, 0.0f, -8.0f});
  inverted->set_targetTexture(rt);
  inverted->SetEnabled(false);
  const int n = static_cast<int>(std::size(rows));
  auto xOf = [&](int i) { return -3.5f + static_cast<float>(i); };
  for (int i = 0; i < n; ++i) {
    const Row& r = rows[i];
    auto m = Mat(r.what, r.shader, {1.0f, 1.0f, 0.0f, 1.0f});
    if (r.cull >= 0) m->SetFloat("_Cull", static_cast<float>(r.cull));
    GameObject* go = Shape(engine::Mesh::BuiltIn("Quad"), {xOf(i), 0.0f, 0.0f},
                           {r.mirrored ? -0.8f : 0.8f, 0.8f, 0.8f}, m);
    if (r.turned) go->transform()->SetEulerAngles({0.0f, 180.0f, 0.0f});
  }
  Step();
  engine::GL::set_invertCulling(true);
  inverted->Render();
  engine::GL::set_invertCulling(false);
  const Color32 yellow{255, 255, 0, 255};
  for (int i = 0; i < n; ++i) {
    const Row& r = rows[i];
    const Vector3 at{xOf(i), 0.0f, 0.0f};
    EXPECT_EQ(At(cam, at), r.shows ? yellow : kBack32) << r.what;
    EXPECT_EQ(At(cam, at, engine::RenderTargets::Of(*rt)), r.showsInverted ? yellow : kBack32)
        << r.what << ", culling inverted";
  }
}

TEST_F(SceneMeshesTest, OpaqueDrawsGoGroupedByLookNearFirstWithinAndEachKeepsItsOwnColourAndTexture) {
  engine::Camera* cam = MainCamera({0.0f, 0.0f, -10.0f});
  GameObject* sun = GameObject::Create("Sun");  // shining along the camera's view
  auto* light = sun->AddComponent<engine::Light>();
  light->type = engine::LightType::Directional;
  light->color = {1.0f, 1.0f, 1.0f, 1.0f};
  light->intensity = 0.5f;
  engine::RenderSettings::set_ambientLight({0.2f, 0.2f, 0.2f, 1.0f});
  const auto green = Plain("Green", {0, 255, 0, 255});
  const auto violet = Plain("Violet", {128, 0, 255, 255});
  // Looks that differ in one thing each from another: colour, texture,
  // lighting, queue.
  struct Look {
    std::shared_ptr<engine::Material> material;
    Color32 expected;
  };
  std::vector<Look> looks;
  auto look = [&](const char* name, const char* shader, Color c, const char* texture, Color32 expected,
                  int queue = -1) {
    auto m = Mat(name, shader, c);
    if (texture) m->SetTexture("_MainTex", texture);
    if (queue >= 0) m->set_renderQueue(queue);
    looks.push_back({m, expected});
  };
  look("Red", "Unlit/Color", {1.0f, 0.0f, 0.0f, 1.0f}, nullptr, {255, 0, 0, 255});
  look("Orange", "Unlit/Color", {1.0f, 0.5f, 0.25f, 1.0f}, nullptr, {255, 128, 64, 255});
  look("OrangeOnGreen", "Unlit/Texture", {1.0f, 0.5f, 0.25f, 1.0f}, "Green", {0, 128, 0, 255});
  look("WhiteOnGreen", "Unlit/Texture", {1.0f, 1.0f, 1.0f, 1.0f}, "Green", {0, 255, 0, 255});
  look("WhiteOnViolet", "Unlit/Texture", {1.0f, 1.0f, 1.0f, 1.0f}, "Violet", {128, 0, 255, 255});
  look("LitWhite", "Standard", {1.0f, 1.0f, 1.0f, 1.0f}, nullptr, {179, 179, 179, 255});  // 0.2 + 0.5
  look("LateRed", "Unlit/Color", {1.0f, 0.0f, 0.0f, 1.0f}, nullptr, {255, 0, 0, 255}, 2450);
  // Three of each, made in turn, at depths that do not follow the order of making.
  struct Placed {
    std::size_t look;
    Vector3 at;
  };
  std::vector<Placed> placed;
  const int kRows = 3;
  for (int row = 0; row < kRows; ++row)
    for (std::size_t k = 0; k < looks.size(); ++k) {
      const float depth = 0.3f * static_cast<float>((row * 5 + static_cast<int>(k) * 3) % 7);
      const Vector3 at{-5.4f + 1.8f * static_cast<float>(k), -2.0f + 2.0f * static_cast<float>(row), depth};
      Shape(engine::Mesh::BuiltIn("Cube"), at, Vector3(0.8f), looks[k].material);
      placed.push_back({k, at});
    }
  Step();

  // The camera's pass as it goes to the device.
  const engine::gpu::Command* pass = nullptr;
  for (std::size_t i = 0; i < engine::gpu::Queue::pending(); ++i)
    if (engine::gpu::Queue::PendingAt(i).site == cam) pass = &engine::gpu::Queue::PendingAt(i);
  ASSERT_TRUE(pass);
  ASSERT_EQ(pass->opaque.size(), placed.size());
  // Which look each draw is, by its colour and texture.
  auto lookOf = [&](const engine::gpu::MeshDraw& d) {
    for (std::size_t k = 0; k < looks.size(); ++k) {
      const engine::Material& m = *looks[k].material;
      const bool textured = !m.mainTexture().empty();
      if (Color(m.GetColor("_Color")) == d.color && textured == (d.texture.surface != nullptr) &&
          (!textured || d.texture.surface->name == m.mainTexture()) && d.lit == (m.shaderName() == "Standard") &&
          (m.renderQueue() == 2450) == (d.queue == 2450))
        return k;
    }
    return looks.size();
  };
  std::vector<bool> done(looks.size(), false);
  std::size_t previous = looks.size();
  float lastDistance = 0.0f;
  for (std::size_t i = 0; i < pass->opaque.size(); ++i) {
    const engine::gpu::MeshDraw& d = pass->opaque[i];
    const std::size_t k = lookOf(d);
    ASSERT_LT(k, looks.size()) << "draw " << i;
    if (k != previous) {
      EXPECT_FALSE(done[k]) << looks[k].material->name() << " comes back at draw " << i;
      if (previous < looks.size()) done[previous] = true;
      lastDistance = 0.0f;
    }
    EXPECT_GE(d.distance, lastDistance) << looks[k].material->name() << " at draw " << i;
    lastDistance = d.distance;
    previous = k;
  }
  // The later queue after all the others.
  EXPECT_EQ(lookOf(pass->opaque[pass->opaque.size() - kRows]), looks.size() - 1);

  // And on the screen each cube's face towards the camera in its own look.
  for (const Placed& p : placed) {
    const Color32 seen = At(cam, p.at + Vector3(0.0f, 0.0f, -0.4f));
    EXPECT_TRUE(Near(seen, looks[p.look].expected)) << looks[p.look].material->name() << " at " << p.at.x << ","
                                                     << p.at.y << ": " << Str(seen);
  }
}

TEST_F(SceneMeshesTest, InAFoggedPassTheMeshesThatTakeNoFogKeepTheirColoursAndTheOthersTakeIt) {
  engine::Camera* cam = MainCamera({0.0f, 0.0f, 0.0f});
  const Color fog{1.0f, 1.0f, 1.0f, 1.0f};
  engine::RenderSettings::set_fog(true);
  engine::RenderSettings::set_fogMode(engine::FogMode::Linear);
  engine::RenderSettings::set_fogColor(fog);
  engine::RenderSettings::set_fogStartDistance(4.0f);
  engine::RenderSettings::set_fogEndDistance(20.0f);
  // At view depth 12, halfway from the fog's start to its end: half fog.
  struct Row {
    const char* shader;
    Color colour;
    bool fogged;
  };
  // One colour for all: what tells them apart is the fog alone.
  const Row rows[] = {{"Unlit/Color", {1.0f, 0.0f, 0.0f, 1.0f}, true},
                      {"UI/Default", {1.0f, 0.0f, 0.0f, 1.0f}, false},
                      {"Unlit/Color", {1.0f, 0.0f, 0.0f, 1.0f}, true},
                      {"UI/Default", {1.0f, 0.0f, 0.0f, 1.0f}, false}};
  // All opaque (a UI shader's queue is a blending one unless the material says otherwise).
  for (int i = 0; i < 4; ++i) {
    auto m = Mat(std::to_string(i), rows[i].shader, rows[i].colour);
    m->set_renderQueue(2000);
    Shape(engine::Mesh::BuiltIn("Quad"), {-4.5f + 3.0f * static_cast<float>(i), 0.0f, 12.0f}, Vector3(2.0f), m);
  }
  Step();
  for (int i = 0; i < 4; ++i) {
    const Row& r = rows[i];
    const Color expected = r.fogged ? Color(0.5f * (fog.r + r.colour.r), 0.5f * (fog.g + r.colour.g),
                                            0.5f * (fog.b + r.colour.b), 1.0f)
                                    : r.colour;
    const Color32 seen = At(cam, {-4.5f + 3.0f * static_cast<float>(i), 0.0f, 12.0f});
    EXPECT_TRUE(Near(seen, Bytes(expected))) << i << " " << r.shader << ": " << Str(seen);
  }
  engine::RenderSettings::set_fog(false);
}

TEST_F(SceneMeshesTest, ATextureNoCameraDrewYetLeavesTheRestOfThePassOnItsTarget) {
  engine::Camera* cam = MainCamera({0.0f, 0.0f, -10.0f});
  auto rt = std::make_shared<engine::RenderTexture>(16, 16, 24, engine::RenderTextureFormat::ARGB32, "RT_Undrawn");
  auto screenOfNobody = Mat("Screen", "Unlit/Texture", {1.0f, 1.0f, 1.0f, 1.0f});
  screenOfNobody->SetTexture("_MainTex", "RT_Undrawn");
  // Made first, so that it draws first where the opaque draws keep their order of making.
  Shape(engine::Mesh::BuiltIn("Cube"), {-2.0f, 0.0f, 0.0f}, Vector3(1.0f), screenOfNobody);
  Shape(engine::Mesh::BuiltIn("Cube"), {2.0f, 0.0f, 0.0f}, Vector3(1.0f),
        Mat("Blue", "Unlit/Color", {0.0f, 0.0f, 1.0f, 1.0f}));
  Step();
  EXPECT_EQ(At(cam, {2.0f, 0.0f, -0.5f}), (Color32{0, 0, 255, 255}));
  // The texture's fresh start, transparent black, on the first cube.
  EXPECT_EQ(At(cam, {-2.0f, 0.0f, -0.5f}), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(engine::RenderTargets::Of(*rt).GetPixel(8, 8), (Color32{0, 0, 0, 0}));
}

TEST_F(SceneMeshesTest, ABlitFromATextureNothingDrewIntoCopiesItsFreshStart) {
  auto source = std::make_shared<engine::RenderTexture>(16, 16, 24, engine::RenderTextureFormat::ARGB32, "RT_Source");
  auto destination =
      std::make_shared<engine::RenderTexture>(16, 16, 24, engine::RenderTextureFormat::ARGB32, "RT_Copy");
  engine::RenderTargets::Fill(destination, {0, 0, 16, 16}, {255, 0, 0, 255});
  ASSERT_EQ(engine::RenderTargets::Of(*destination).GetPixel(8, 8), (Color32{255, 0, 0, 255}));
  engine::Graphics::Blit(source, destination);
  EXPECT_EQ(engine::RenderTargets::Of(*destination).GetPixel(8, 8), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(engine::RenderTargets::Of(*source).GetPixel(8, 8), (Color32{0, 0, 0, 0}));
}

// Translucent quads piled on four spots, each spot's at one distance: of
// those at one distance the one made later is drawn later, over the others,
// however many were made and destroyed in between. Many are destroyed in one
// frame (a scene's renderers at a switch), some hidden, more made; each spot
// shows the look of the last made that stands, and the render log lists the
// standing renderers in the order they were made.
TEST_F(SceneMeshesTest, QuadsPiledAtOneDistanceDrawInTheOrderMadeAsManyAreDestroyedAndMade) {
  engine::Camera* cam = MainCamera({0.0f, 0.0f, -6.0f});
  const Color looks[3] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
  std::vector<std::shared_ptr<engine::Material>> mats;
  for (int i = 0; i < 3; ++i) mats.push_back(Mat("Look" + std::to_string(i), "Unlit/Transparent", looks[i]));
  constexpr int kSpots = 4;
  auto spotAt = [](int spot) { return Vector3{-2.25f + 1.5f * static_cast<float>(spot), 0.0f, 0.0f}; };
  struct Made {
    GameObject* go;
    int spot, look;
    bool shown = true;
  };
  std::vector<Made> made;  // in the order made; destroyed ones taken out
  int count = 0;
  auto make = [&](int spot) {
    const int look = (count * 7 + spot) % 3;
    GameObject* go = Shape(engine::Mesh::BuiltIn("Quad"), spotAt(spot), Vector3(1.0f), mats[static_cast<std::size_t>(look)]);
    go->SetName("Q" + std::to_string(count++));
    made.push_back({go, spot, look});
  };
  for (int i = 0; i < 400; ++i) make(i % kSpots);
  struct Change {
    const char* what;
    std::function<void()> run;
  } changes[] = {
      {"nothing yet", [] {}},
      {"every third destroyed in one frame",
       [&] {
         std::vector<Made> kept;
         for (std::size_t i = 0; i < made.size(); ++i)
           if (i % 3 == 0)
             engine::Object::Destroy(made[i].go);
           else
             kept.push_back(made[i]);
         made = kept;
       }},
      {"the last of each spot hidden, then the spots' last ten made anew",
       [&] {
         for (int spot = 0; spot < kSpots; ++spot)
           for (std::size_t i = made.size(); i-- > 0;)
             if (made[i].spot == spot) {
               made[i].go->SetActive(false);
               made[i].shown = false;
               break;
             }
         for (int i = 0; i < 10 * kSpots; ++i) make(i % kSpots);
       }},
      {"all but the first twenty destroyed, and forty made",
       [&] {
         for (std::size_t i = 20; i < made.size(); ++i) engine::Object::Destroy(made[i].go);
         made.resize(20);
         for (int i = 0; i < 40; ++i) make((i * 3) % kSpots);
       }},
      {"the first ten destroyed at once, the hidden shown again",
       [&] {
         for (int i = 0; i < 10; ++i) engine::Object::DestroyImmediate(made[static_cast<std::size_t>(i)].go);
         made.erase(made.begin(), made.begin() + 10);
         for (Made& m : made)
           if (!m.shown) {
             m.go->SetActive(true);
             m.shown = true;
           }
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.run();
    Step();
    for (int spot = 0; spot < kSpots; ++spot) {
      Color32 want = kBack32;
      for (const Made& m : made)
        if (m.spot == spot && m.shown) want = Bytes(looks[m.look]);
      EXPECT_TRUE(Near(At(cam, spotAt(spot)), want)) << "spot " << spot << ": " << Str(At(cam, spotAt(spot)))
                                                    << " against " << Str(want);
    }
    std::vector<std::string> logged, wanted;
    for (const engine::RendererDraw& d : engine::RenderLog::rendererDraws()) logged.push_back(d.objectName);
    for (const Made& m : made)
      if (m.shown) wanted.push_back(m.go->name());
    EXPECT_EQ(logged, wanted);
  }
}

}  // namespace
