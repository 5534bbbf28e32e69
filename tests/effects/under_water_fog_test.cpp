// The underwater fog image effect on the engine's render log, made from
// template data as the scenes hold it and run by stepped frames: the rays to
// the far plane's corners, the fog quad drawn after the camera's opaque
// geometry with the frame's values, the fogged pixels read back from the
// device, the unfogged image on a device without depth textures, and the
// fade of a fog whose alpha the template gives past a float.
#include "effects/under_water_fog.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "effects/install.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/system_info.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_log.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "support/gpu.h"

namespace {

using effects::UnderWaterFog;
using engine::GameObject;
using engine::Material;
using engine::Vector4;

constexpr float kFrame = 1.0f / 30.0f;

class UnderWaterFogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(1280, 720);
    effects::InstallEffects();
  }
  void TearDown() override { engine::ResetWorld(); }
  static GameObject* Make(const std::string& json) {
    auto tpl = engine::Template::Parse(json);
    EXPECT_TRUE(tpl);
    if (!tpl) return nullptr;
    GameObject* go = engine::Object::Instantiate(*tpl);
    go->SetName(nlohmann::json::parse(json).value("name", std::string()));
    return go;
  }
  static void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(kFrame);
  }
};

TEST_F(UnderWaterFogTest, FarPlaneCornersOfAWideCamera) {
  GameObject* go = GameObject::Create("Cam");
  auto* cam = go->AddComponent<engine::Camera>();
  cam->fieldOfView = 90.0f;
  cam->set_aspect(1.0f);
  cam->nearClipPlane = 1.0f;
  cam->farClipPlane = 10.0f;
  const engine::Matrix4x4 m = UnderWaterFog::FrustumCorners(*cam);
  const Vector4 rows[4] = {{-10, 10, 10, 0}, {10, 10, 10, 0}, {10, -10, 10, 0}, {-10, -10, 10, 0}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[c][r], rows[r][c], 1e-3f) << r << "," << c;
}

constexpr const char* kFogCamera = R"({"name": "WaterCam", "tag": "MainCamera", "components": [
  {"type": "Camera", "fieldOfView": 90, "nearClipPlane": 1, "farClipPlane": 10},
  {"type": "UnderWaterFog", "fogColor": [0.1, 0.3, 0.5, 0.8], "height": 2, "heightDensity": 2, "startDistance": 1.5}]})";

const engine::ImmediateDraw* FogQuad() {
  for (const auto& d : engine::RenderLog::immediateDraws())
    if (!d.blit && d.materialName == UnderWaterFog::kShaderName) return &d;
  return nullptr;
}

TEST_F(UnderWaterFogTest, TheFogQuadCarriesTheFrameValues) {
  engine::RenderSettings::set_fogMode(engine::FogMode::Linear);
  engine::RenderSettings::set_fogStartDistance(10.0f);
  engine::RenderSettings::set_fogEndDistance(30.0f);
  GameObject* camObj = Make(kFogCamera);
  camObj->transform()->SetPosition({0.0f, 2.0f, 0.0f});  // exactly at the fog's top
  auto* fog = camObj->GetComponent<UnderWaterFog>();
  ASSERT_TRUE(fog);
  EXPECT_EQ(fog->fogShader, "Hidden/UnderWaterFog");  // enabling looked it up
  EXPECT_TRUE(camObj->GetComponent<engine::Camera>()->depthTextureMode & engine::DepthTextureMode::Depth);
  Frames();

  const engine::ImmediateDraw* q = FogQuad();
  ASSERT_TRUE(q);
  EXPECT_EQ(q->mode, engine::GL::QUADS);
  EXPECT_EQ(q->pass, 0);
  EXPECT_TRUE(q->orthographic);
  EXPECT_EQ(q->targetName, "");  // the screen: the camera has no target
  EXPECT_EQ(q->shaderName, "Hidden/UnderWaterFog");
  const engine::ImmediateVertex want[4] = {
      {{0, 0}, {0, 0, 3}}, {{1, 0}, {1, 0, 2}}, {{1, 1}, {1, 1, 1}}, {{0, 1}, {0, 1, 0}}};
  ASSERT_EQ(q->vertices.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q->vertices[i].uv, want[i].uv) << i;
    EXPECT_EQ(q->vertices[i].position, want[i].position) << i;
  }
  const Material& v = *q->values;
  EXPECT_EQ(v.GetColor("_Color"), Vector4(0.1f, 0.3f, 0.5f, 0.8f));
  EXPECT_EQ(v.GetTexture("_MainTex"), "ImageEffect0");
  EXPECT_EQ(v.GetVector("_CameraWS"), Vector4(0, 2, 0, 0));
  const Vector4 h = v.GetVector("_HeightParams");
  EXPECT_EQ(h, Vector4(2.0f, 0.0f, 1.0f, 1.0f));  // d = 0 at the top: k = 1
  EXPECT_EQ(v.GetVector("_DistanceParams"), Vector4(-1.5f, 1.0f, 0.0f, 0.0f));
  const Vector4 s = v.GetVector("_SceneFogParams");
  EXPECT_NEAR(s.x, 2.4022448f, 1e-5f);
  EXPECT_NEAR(s.y, 2.8853900f, 1e-5f);
  EXPECT_NEAR(s.z, -0.05f, 1e-6f);
  EXPECT_NEAR(s.w, 1.5f, 1e-5f);
  EXPECT_EQ(v.GetVector("_SceneFogMode"), Vector4(1, 0, 0, 0));
  const engine::Matrix4x4 corners = v.GetMatrix("_FrustumCornersWS");
  const float aspect = 1280.0f / 720.0f;
  EXPECT_NEAR(corners[0][0], -10.0f * aspect, 1e-3f);  // top-left x
  EXPECT_NEAR(corners[1][0], 10.0f, 1e-3f);            // top-left y
  EXPECT_NEAR(corners[2][3], 10.0f, 1e-3f);            // bottom-left z
  // The camera's own draw beside it rendered depth.
  bool drew = false;
  for (const auto& d : engine::RenderLog::draws())
    if (d.cameraName == "WaterCam") drew = (d.depthTextureMode & engine::DepthTextureMode::Depth) != 0;
  EXPECT_TRUE(drew);
}

struct FogCase {
  const char* name;
  float cameraY, startDistance;
  engine::FogMode mode;
  float fogStart, fogEnd;
  Vector4 height;  // "_HeightParams" (height 1, density 2)
  float distanceX;
  float sceneZ, sceneW;
};

TEST_F(UnderWaterFogTest, FogValuesFollowTheCameraAndTheScene) {
  using engine::FogMode;
  const FogCase cases[] = {
      {"at the top", 1.0f, 0.0f, FogMode::Linear, 10, 30, {1, 0, 1, 1}, 0.0f, -0.05f, 1.5f},
      {"above the top", 3.5f, 2.0f, FogMode::Linear, 10, 30, {1, 2.5f, 0, 1}, -2.0f, -0.05f, 1.5f},
      {"negative start", 0.0f, -4.0f, FogMode::Linear, 10, 30, {1, -1, 1, 1}, 0.0f, -0.05f, 1.5f},
      {"linear, no span", 0.0f, 0.0f, FogMode::Linear, 10, 10.00005f, {1, -1, 1, 1}, 0.0f, 0.0f, 0.0f},
      {"exponential", 0.0f, 0.0f, FogMode::Exponential, 10, 30, {1, -1, 1, 1}, 0.0f, 0.0f, 0.0f},
      {"exponential squared", 0.0f, 0.0f, FogMode::ExponentialSquared, 10, 30, {1, -1, 1, 1}, 0.0f, 0.0f, 0.0f},
  };
  GameObject* camObj = Make(R"({"name": "WaterCam", "components": [{"type": "Camera"}, {"type": "UnderWaterFog"}]})");
  auto* fog = camObj->GetComponent<UnderWaterFog>();
  for (const FogCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::RenderSettings::set_fogMode(c.mode);
    engine::RenderSettings::set_fogStartDistance(c.fogStart);
    engine::RenderSettings::set_fogEndDistance(c.fogEnd);
    camObj->transform()->SetPosition({0.0f, c.cameraY, 0.0f});
    fog->startDistance = c.startDistance;
    Frames();
    const engine::ImmediateDraw* q = FogQuad();
    ASSERT_TRUE(q);
    const Material& v = *q->values;
    const Vector4 h = v.GetVector("_HeightParams");
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(h[i], c.height[i], 1e-5f) << i;
    EXPECT_EQ(v.GetVector("_DistanceParams").x, c.distanceX);
    const Vector4 s = v.GetVector("_SceneFogParams");
    EXPECT_NEAR(s.x, 2.4022448f, 1e-5f);
    EXPECT_NEAR(s.z, c.sceneZ, 1e-5f);
    EXPECT_NEAR(s.w, c.sceneW, 1e-5f);
    EXPECT_EQ(v.GetVector("_SceneFogMode").x, static_cast<float>(static_cast<int>(c.mode)));
  }
}

// A red box near the camera and one far away, both in the water, seen
// through the fog: blue fog, exponential scene fog of density 0.2 (every
// world unit under the top keeps e^-0.2 of the picture), starting 3 units
// from the camera.
class UnderWaterFogPixels : public UnderWaterFogTest {
 protected:
  static GameObject* Box(const std::string& name, engine::Vector3 at, engine::Vector3 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale(size);
    go->AddComponent<engine::MeshFilter>()->set_sharedMesh(engine::Mesh::BuiltIn("Cube"));
    auto mat = std::make_shared<Material>(name, "Unlit/Color");
    mat->SetColor("_Color", engine::Color(1.0f, 0.0f, 0.0f, 1.0f));
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(mat);
    return go;
  }
  void Scene(float fogTop) {
    engine::RenderSettings::set_fogMode(engine::FogMode::Exponential);
    camera_ = Make(R"({"name": "WaterCam", "components": [
      {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.5, "farClipPlane": 100, "clearFlags": 2,
       "backgroundColor": [0, 0, 0, 1]},
      {"type": "UnderWaterFog", "fogColor": [0, 0, 1, 1], "heightDensity": 0.2, "startDistance": 3}]})");
    camera_->GetComponent<UnderWaterFog>()->height = fogTop;
    camera_->transform()->SetPosition({0, 0, 0});
    camera_->transform()->LookAt({0, 0, 1});
    near_ = Box("Near", {-1.5f, 0, 2.5f}, {1, 1, 0.2f});
    far_ = Box("Far", {12, 0, 40}, {10, 10, 1});
    Frames(2);
  }
  engine::Color32 At(GameObject* box) const {
    const engine::Vector3 p = camera_->GetComponent<engine::Camera>()->WorldToScreenPoint(box->transform()->position());
    return engine::RenderTargets::Screen().GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  static std::string Str(engine::Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  }
  GameObject* camera_ = nullptr;
  GameObject* near_ = nullptr;
  GameObject* far_ = nullptr;
};

TEST_F(UnderWaterFogPixels, FarPixelsTakeTheFogColourAndNearOnesKeepTheirs) {
  ZQ_REQUIRE_GPU();
  Scene(5.0f);  // the camera and both boxes under the top
  // The near box's face lies 2.4 units away, inside the start distance: untouched.
  const engine::Color32 nearPixel = At(near_);
  EXPECT_EQ(nearPixel.r, 255) << Str(nearPixel);
  EXPECT_EQ(nearPixel.b, 0) << Str(nearPixel);
  // The far box, about 36 units of fog beyond the start: e^-7.2 of its red is left.
  const engine::Color32 farPixel = At(far_);
  EXPECT_LE(farPixel.r, 2) << Str(farPixel);
  EXPECT_GE(farPixel.b, 253) << Str(farPixel);
  // Where nothing was drawn the way runs to the far plane: straight ahead
  // it stays in the water, fog all the same; steeply up it leaves the
  // water 5 units up, and only the way under the top is fogged.
  const engine::Color32 ahead = engine::RenderTargets::Screen().GetPixel(640, 360);
  EXPECT_GE(ahead.b, 253) << Str(ahead);
  const engine::Color32 up = engine::RenderTargets::Screen().GetPixel(640, 715);
  EXPECT_GT(up.b, 20) << Str(up);
  EXPECT_LT(up.b, ahead.b - 20) << Str(up);
}

TEST_F(UnderWaterFogPixels, AboveTheFogsTopNothingIsFogged) {
  ZQ_REQUIRE_GPU();
  Scene(-5.0f);  // the top lies below the camera and both boxes
  const engine::Color32 nearPixel = At(near_), farPixel = At(far_);
  EXPECT_EQ(nearPixel.r, 255) << Str(nearPixel);
  EXPECT_EQ(farPixel.r, 255) << Str(farPixel);
  EXPECT_EQ(farPixel.b, 0) << Str(farPixel);
}

// On a screen wider than the design the split-camera fitting narrows the
// fog camera into a centred band; its fogged picture, with the canvas it
// draws, goes into that band alone (a rect mask on the canvas clipping
// where it stands there), and the camera drawn before it keeps the rest of
// the screen.
TEST_F(UnderWaterFogPixels, AFogCameraFittedIntoABandDrawsItsPictureInTheBandAlone) {
  ZQ_REQUIRE_GPU();
  engine::Screen::SetResolution(2160, 1080);
  Make(R"({"name": "Backdrop", "components": [
    {"type": "Camera", "depth": -1, "clearFlags": 2, "backgroundColor": [0, 1, 0, 1], "cullingMask": 0}]})");
  engine::RenderSettings::set_fogMode(engine::FogMode::Exponential);
  camera_ = Make(R"({"name": "WaterCam", "components": [
    {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.5, "farClipPlane": 100, "clearFlags": 2,
     "backgroundColor": [0, 0, 0, 1]},
    {"type": "AdjustSplitCamera"},
    {"type": "UnderWaterFog", "fogColor": [0, 0, 1, 1], "heightDensity": 0.2, "startDistance": 3}]})");
  camera_->GetComponent<UnderWaterFog>()->height = -5.0f;  // nothing under the top: the picture passes
  camera_->transform()->SetPosition({0, 0, 0});
  camera_->transform()->LookAt({0, 0, 1});
  near_ = Box("Near", {-1.5f, 0, 2.5f}, {1, 1, 0.2f});
  // A white square at the centre of a canvas the camera draws.
  GameObject* ui = GameObject::Create("Hud", true);
  auto* canvas = ui->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
  canvas->set_worldCamera(camera_->GetComponent<engine::Camera>());
  canvas->planeDistance = 1.0f;
  GameObject* square = GameObject::Create("Square", true);
  square->transform()->SetParent(ui->transform(), false);
  square->rectTransform()->SetSizeDelta({80.0f, 80.0f});
  square->AddComponent<engine::Image>()->color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
  // Left of it, a rect mask 40 wide over another such square: its left half shows.
  GameObject* mask = GameObject::Create("Mask", true);
  mask->transform()->SetParent(ui->transform(), false);
  mask->rectTransform()->SetSizeDelta({40.0f, 80.0f});
  mask->rectTransform()->SetAnchoredPosition({-220.0f, 0.0f});
  mask->AddComponent<engine::RectMask2D>();
  GameObject* masked = GameObject::Create("Masked", true);
  masked->transform()->SetParent(mask->transform(), false);
  masked->rectTransform()->SetSizeDelta({80.0f, 80.0f});
  masked->rectTransform()->SetAnchoredPosition({20.0f, 0.0f});
  masked->AddComponent<engine::Image>()->color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
  Frames(2);
  // The band: 1334/750 of the screen's height wide, centred.
  const float a = 1334.0f / 750.0f, c = 2160.0f / 1080.0f;
  const float x0 = (1.0f - a / c) * 0.5f * 2160.0f, x1 = x0 + a / c * 2160.0f;
  const engine::Vector4 r = camera_->GetComponent<engine::Camera>()->pixelRect();
  ASSERT_NEAR(r.x, x0, 0.5f);
  ASSERT_NEAR(r.x + r.z, x1, 0.5f);
  struct Row {
    const char* where;
    int x, y;
    engine::Color32 expected;
  };
  const engine::Color32 green{0, 255, 0, 255}, black{0, 0, 0, 255};
  const Row rows[] = {
      {"left of the band", static_cast<int>(x0) - 20, 540, green},
      {"right of the band", static_cast<int>(x1) + 20, 540, green},
      {"the band's left edge", static_cast<int>(x0) + 20, 560, black},
      {"the band's upper right", static_cast<int>(x1) - 20, 1060, black},
      {"the square's left part", 1080 - 30, 545, {255, 255, 255, 255}},
      {"the square's right part", 1080 + 30, 545, {255, 255, 255, 255}},
      {"beside the square", 1080 + 50, 545, black},
      {"the masked square inside the mask", 1080 - 220 - 10, 545, {255, 255, 255, 255}},
      {"the masked square beyond the mask", 1080 - 220 + 30, 545, black},
  };
  for (const Row& row : rows) {
    const engine::Color32 got = engine::RenderTargets::Screen().GetPixel(row.x, row.y);
    EXPECT_EQ(got, row.expected) << row.where << ": " << Str(got);
  }
  // The box where the fitted camera puts it.
  const engine::Color32 box = At(near_);
  EXPECT_EQ(box.r, 255) << Str(box);
  EXPECT_EQ(box.g, 0) << Str(box);
}

TEST_F(UnderWaterFogTest, ADeviceWithoutDepthTexturesShowsTheUnfoggedImage) {
  engine::SystemInfo::SetSupportsRenderTextureFormat(engine::RenderTextureFormat::Depth, false);
  GameObject* camObj = Make(kFogCamera);
  EXPECT_EQ(camObj->GetComponent<engine::Camera>()->depthTextureMode, 0);
  Frames(2);
  EXPECT_FALSE(FogQuad());
  bool copied = false;
  for (const auto& d : engine::RenderLog::immediateDraws())
    if (d.blit && d.sourceName == "ImageEffect0" && d.targetName.empty() && d.materialName.empty()) copied = true;
  EXPECT_TRUE(copied);
  // Disabled: nothing more is drawn; enabled on a capable device, the fog comes back.
  camObj->GetComponent<UnderWaterFog>()->SetEnabled(false);
  engine::SystemInfo::SetSupportsRenderTextureFormat(engine::RenderTextureFormat::Depth, true);
  Frames();
  EXPECT_TRUE(engine::RenderLog::immediateDraws().empty());
  camObj->GetComponent<UnderWaterFog>()->SetEnabled(true);
  Frames();
  EXPECT_TRUE(FogQuad());
}

// A scene's fog colour whose alpha the template gives past a float (read as
// an infinity): the fade holds it to full under water, so the fog shows,
// and above the surface it fades it out and switches the effect off.
TEST_F(UnderWaterFogPixels, AnEndlessAlphaFromTheTemplateFadesLikeAFullOne) {
  ZQ_REQUIRE_GPU();
  engine::RenderSettings::set_fogMode(engine::FogMode::Exponential);
  camera_ = Make(R"({"name": "WaterCam", "components": [
      {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.5, "farClipPlane": 100, "clearFlags": 2,
       "backgroundColor": [0, 0, 0, 1]},
      {"type": "UnderWaterFog", "fogColor": [0, 0, 1, 1e39], "height": 5, "heightDensity": 0.2, "startDistance": 3},
      {"type": "FogControl"}]})");
  camera_->transform()->SetPosition({0, 0, 0});
  camera_->transform()->LookAt({0, 0, 1});
  far_ = Box("Far", {12, 0, 40}, {10, 10, 1});
  auto* fog = camera_->GetComponent<UnderWaterFog>();
  Frames(3);
  EXPECT_FLOAT_EQ(fog->fogColor.a, 1.0f);
  const engine::Color32 fogged = At(far_);
  EXPECT_LE(fogged.r, 2) << Str(fogged);
  EXPECT_GE(fogged.b, 253) << Str(fogged);
  camera_->transform()->SetPosition({0, 10, 0});
  camera_->transform()->LookAt({0, 10, 1});
  Frames(60);  // 2 s above the surface: a fifth of the way a second, twice over
  EXPECT_FALSE(fog->enabled());
  EXPECT_LE(fog->fogColor.a, 0.01f);
  const engine::Color32 clear = At(far_);
  EXPECT_EQ(clear.r, 255) << Str(clear);
  EXPECT_EQ(clear.b, 0) << Str(clear);
}

}  // namespace
