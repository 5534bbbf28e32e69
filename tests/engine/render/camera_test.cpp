#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"

namespace {

using engine::Camera;
using engine::GameObject;
using engine::Vector3;

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(1280, 720);
  }
  void TearDown() override { engine::ResetWorld(); }
  static Camera* Make(const char* name, const char* tag = "Untagged") {
    GameObject* go = GameObject::Create(name);
    go->SetTag(tag);
    return go->AddComponent<Camera>();
  }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, WorldScreenRoundTrip) {
  Camera* cam = Make("Cam");
  cam->transform()->SetPosition({2, 3, -10});
  cam->transform()->SetEulerAngles({10, 20, 0});
  EXPECT_NEAR(cam->aspect(), 1280.0f / 720.0f, 1e-6f);
  const Vector3 points[] = {{0, 0, 0}, {5, -2, 4}, {-3, 8, 20}, {2, 3, 0}};
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    cam->orthographic = ortho;
    for (const Vector3& p : points) {
      const Vector3 s = cam->WorldToScreenPoint(p);
      ExpectNear(cam->ScreenToWorldPoint(s), p);
      const Vector3 v = cam->WorldToViewportPoint(p);
      ExpectNear(cam->ViewportToWorldPoint(v), p);
      EXPECT_NEAR(s.x, v.x * 1280.0f, 1e-2f);
      // The ray through the screen point passes through the world point.
      const engine::Ray ray = cam->ScreenPointToRay(s);
      const Vector3 to = p - ray.origin;
      const Vector3 across = to - ray.direction * glm::dot(to, ray.direction);
      EXPECT_LT(glm::length(across), 1e-2f);
    }
  }
  // The point straight ahead is at the screen centre, at its distance.
  cam->orthographic = false;
  cam->transform()->SetPosition({0, 0, 0});
  cam->transform()->SetRotation(engine::kIdentity);
  ExpectNear(cam->WorldToScreenPoint({0, 0, 7}), {640, 360, 7});
  // A point to the right and above lands right and above of centre.
  const Vector3 s = cam->WorldToScreenPoint({1, 1, 7});
  EXPECT_GT(s.x, 640.0f);
  EXPECT_GT(s.y, 360.0f);
  // A half-screen viewport and a render target change the pixel size.
  cam->rect = {0.5f, 0.0f, 0.5f, 1.0f};
  EXPECT_EQ(cam->pixelWidth(), 640);
  ExpectNear(cam->WorldToScreenPoint({0, 0, 7}), {960, 360, 7});
  cam->set_targetTexture(std::make_shared<engine::RenderTexture>(256, 256));
  EXPECT_EQ(cam->pixelHeight(), 256);
  EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
}

// A template's viewport rect is clipped to 0..1, and an edge of no number (an
// endless corner with an endless size the other way: 1e300 and -1e300 read as
// endless floats) counts as 0: the camera has no width, as one of width 0 has,
// and its aspect and projection stay numbers.
TEST_F(CameraTest, ATemplatesViewportRectOfNoNumberGivesACameraOfNoWidth) {
  struct Row {
    const char* rect;
    int width, height;
  } rows[] = {
      {"[0.25, 0, 0.5, 1]", 640, 720},     {"[1e300, 0, -1e300, 1]", 0, 720}, {"[-1e300, 0, 1e300, 1]", 0, 720},
      {"[0, 1e300, 1, -1e300]", 1280, 0}, {"[0, 0, 0, 1]", 0, 720},          {"[-2, -2, 1e300, 1e300]", 1280, 720},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rect);
    engine::ResetWorld();
    engine::Screen::SetResolution(1280, 720);
    auto tpl = engine::Template::Parse(std::string(R"({"name": "Cam", "components": [{"type": "Camera", "rect": )") +
                                       row.rect + "}]}");
    ASSERT_TRUE(tpl);
    Camera* cam = engine::Object::Instantiate(*tpl)->GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    const engine::Vector4 r = cam->pixelRect();
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(r[k])) << k;
    EXPECT_EQ(cam->pixelWidth(), row.width);
    EXPECT_EQ(cam->pixelHeight(), row.height);
    EXPECT_TRUE(std::isfinite(cam->aspect()));
    EXPECT_GT(cam->aspect(), 0.0f);
    const engine::Matrix4x4 p = cam->projectionMatrix();
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(p[c][k])) << c << "," << k;
    engine::Engine::Get().Step(1.0f / 30.0f);
  }
}

TEST_F(CameraTest, MainCameraFollowsTagActivityAndDestruction) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* ui = Make("UICamera");
  Camera* a = Make("Main", "MainCamera");
  EXPECT_EQ(Camera::main(), a);
  EXPECT_EQ(Camera::allCamerasCount(), 2);
  a->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  a->SetEnabled(true);
  EXPECT_EQ(Camera::main(), a);
  Camera* b = Make("Battle", "MainCamera");
  a->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), b);
  b->gameObject()->SetTag("Untagged");
  EXPECT_EQ(Camera::main(), nullptr);
  b->gameObject()->SetTag("MainCamera");
  engine::Object::Destroy(b->gameObject());
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(Camera::main(), nullptr);
  a->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::main(), a);
  ui->depth = 5;
  const auto all = Camera::allCameras();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.back(), ui);  // by depth
}

}  // namespace
