// The Bezier curve and its points: which segment form the handles choose,
// the parameter spread by segment lengths, the cached length and what makes
// it stale, the handle styles, adding and clearing points, and a scene
// file's resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "ui/tween/bezier_curve.h"
#include "ui/tween/install_tweens.h"

namespace {

using engine::Vector3;
using ui::BezierCurve;
using ui::BezierPoint;

class BezierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    curve_ = engine::GameObject::Create("Curve")->AddComponent<BezierCurve>();
  }
  void TearDown() override { engine::ResetWorld(); }
  BezierPoint* Add(const Vector3& p) { return curve_->AddPointAt(p, true); }
  static bool Near(const Vector3& a, const Vector3& b, float eps = 1e-4f) { return glm::length(a - b) <= eps; }
  BezierCurve* curve_ = nullptr;
};

TEST_F(BezierTest, TheEndsAndTheMidpointOfAStraightCurve) {
  BezierPoint* a = Add({0, 0, 0});
  BezierPoint* b = Add({10, 0, 0});
  a->set_direction({0, 0, 0});
  b->set_direction({0, 90, 0});
  Vector3 dir;
  EXPECT_TRUE(Near(curve_->GetPointAt(-1.0f, dir), {0, 0, 0}));
  EXPECT_TRUE(Near(curve_->GetPointAt(0.5f, dir), {5, 0, 0}));
  EXPECT_TRUE(Near(dir, {0, 45, 0}));
  EXPECT_TRUE(Near(curve_->GetPointAt(3.0f, dir), {10, 0, 0}));
  EXPECT_TRUE(Near(dir, {0, 90, 0}));
  EXPECT_NEAR(curve_->length(), 10.0f, 1e-4f);
  EXPECT_FALSE(curve_->dirty());
}

TEST_F(BezierTest, TheFacingHandlesChooseTheSegmentsForm) {
  BezierPoint* a = Add({0, 0, 0});
  BezierPoint* b = Add({10, 0, 0});
  a->handleStyle = BezierPoint::HandleStyle::Broken;
  b->handleStyle = BezierPoint::HandleStyle::Broken;
  Vector3 dir;
  const float t = 0.5f;
  EXPECT_TRUE(Near(BezierCurve::GetPoint(a, b, t, dir), {5, 0, 0}));
  a->set_handle2({0, 4, 0});  // outgoing only: quadratic through a's handle
  EXPECT_TRUE(Near(BezierCurve::GetPoint(a, b, t, dir),
                   BezierCurve::GetQuadraticCurvePoint({0, 0, 0}, {0, 4, 0}, {10, 0, 0}, t)));
  b->set_handle1({0, -4, 0});  // both: cubic
  EXPECT_TRUE(Near(BezierCurve::GetPoint(a, b, t, dir),
                   BezierCurve::GetCubicCurvePoint({0, 0, 0}, {0, 4, 0}, {10, -4, 0}, {10, 0, 0}, t)));
  a->set_handle2({0, 0, 0});  // incoming only
  EXPECT_TRUE(Near(BezierCurve::GetPoint(a, b, t, dir),
                   BezierCurve::GetQuadraticCurvePoint({0, 0, 0}, {10, -4, 0}, {10, 0, 0}, t)));
  b->set_handle1({0, 3e-6f, 0});  // shorter than the test's tolerance: not set
  EXPECT_TRUE(Near(BezierCurve::GetPoint(a, b, t, dir), {5, 0, 0}));
}

TEST_F(BezierTest, EqualSegmentsShareTheParameterAndAShareEndBelongsToTheNext) {
  for (int i = 0; i < 4; ++i) Add({static_cast<float>(3 * i), 0, 0});
  Vector3 dir;
  EXPECT_TRUE(Near(curve_->GetPointAt(0.5f, dir), {4.5f, 0, 0}));
  EXPECT_TRUE(Near(curve_->GetPointAt(1.0f / 3.0f, dir), {3, 0, 0}, 1e-3f));
  // Closed, the last stretch of the parameter runs back to the first point.
  curve_->set_close(true);
  EXPECT_TRUE(curve_->dirty());
  EXPECT_NEAR(curve_->length(), 18.0f, 1e-3f);
  EXPECT_TRUE(Near(curve_->GetPointAt(0.5f, dir), {9, 0, 0}, 1e-3f));  // the closing segment's start
  EXPECT_TRUE(Near(curve_->GetPointAt(0.75f, dir), {4.5f, 0, 0}, 1e-3f));
  EXPECT_TRUE(Near(curve_->GetPointAt(0.9f, dir), {1.8f, 0, 0}, 1e-3f));
  curve_->length();
  curve_->set_close(true);  // the same value: nothing stale
  EXPECT_FALSE(curve_->dirty());
}

TEST_F(BezierTest, HandlesFollowTheirStyleAndMarkTheCurveOnlyWhenTheyChange) {
  BezierPoint* p = Add({1, 2, 3});
  curve_->length();
  p->set_handle1({0, 1, 0});
  EXPECT_TRUE(Near(p->handle2(), {0, -1, 0}));  // Connected
  EXPECT_TRUE(curve_->dirty());
  curve_->length();
  p->set_handle1({0, 1, 0});
  EXPECT_FALSE(curve_->dirty());
  p->handleStyle = BezierPoint::HandleStyle::None;
  p->set_handle1({0, 2, 0});
  EXPECT_EQ(p->handleStyle, BezierPoint::HandleStyle::Broken);
  EXPECT_TRUE(Near(p->handle2(), {0, -1, 0}));
  EXPECT_TRUE(Near(p->globalHandle1(), {1, 4, 3}));
  p->set_globalHandle2({1, 2, 8});
  EXPECT_TRUE(Near(p->handle2(), {0, 0, 5}));
  // A moved point marks its curve in the next frame.
  curve_->length();
  p->set_position({5, 5, 5});
  EXPECT_FALSE(curve_->dirty());
  engine::Engine::Get().Step(0.016f);
  EXPECT_TRUE(curve_->dirty());
}

TEST_F(BezierTest, NewPointsAreNamedByTheirIndexAndClearingDestroysThem) {
  for (int i = 0; i < 9; ++i) Add({0, 0, static_cast<float>(i)});
  BezierPoint* ninth = Add({0, 0, 9});
  EXPECT_EQ(ninth->gameObject()->name(), "Point_09");
  EXPECT_EQ(curve_->lastPt(), ninth);
  EXPECT_EQ(ninth->transform()->parent(), curve_->transform());
  EXPECT_EQ(ninth->handleStyle, BezierPoint::HandleStyle::Connected);
  EXPECT_EQ((*curve_)[10], nullptr);
  BezierPoint* out = ninth;
  EXPECT_FALSE(curve_->TryGetPointByIndex(-1, out));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(curve_->GetPointIndex(ninth), 9);
  curve_->ModifyPoint(9, {1, 1, 1}, {0, 1, 0}, {0, 0, 2}, true);
  EXPECT_TRUE(Near(ninth->handle2(), {0, 0, 2}));
  EXPECT_TRUE(Near(ninth->handle1(), {0, 0, -2}));
  curve_->ClearPoint();
  EXPECT_EQ(curve_->pointCount(), 0);
  EXPECT_EQ(curve_->lastPt(), nullptr);
  EXPECT_TRUE(curve_->dirty());
  engine::Engine::Get().Step(0.016f);
  EXPECT_EQ(curve_->transform()->childCount(), 0);
}

TEST_F(BezierTest, TheStaticEvaluators) {
  EXPECT_TRUE(Near(BezierCurve::GetPoint(0.3f, {{2, 2, 2}}), {2, 2, 2}));
  EXPECT_TRUE(Near(BezierCurve::GetPoint(0.3f, {}), {0, 0, 0}));
  EXPECT_TRUE(Near(BezierCurve::GetPoint(0.5f, {{0, 0, 0}, {0, 4, 0}, {10, 0, 0}}),
                   BezierCurve::GetQuadraticCurvePoint({0, 0, 0}, {0, 4, 0}, {10, 0, 0}, 0.5f)));
  const Vector3 a{0, 0, 0}, b{1, 0, 0}, c{2, 1, 0}, d{3, 1, 0};
  EXPECT_TRUE(Near(BezierCurve::GetCatmullRomCurvePoint(a, b, c, d, 0.0f), b));
  EXPECT_TRUE(Near(BezierCurve::GetCatmullRomCurvePoint(a, b, c, d, 1.0f), c));
  EXPECT_TRUE(Near(BezierCurve::GetLinearPoint(a, b, 2.0f), {2, 0, 0}));  // not clamped
  BezierPoint* p1 = Add({0, 0, 0});
  BezierPoint* p2 = Add({3, 4, 0});
  EXPECT_NEAR(BezierCurve::ApproximateLength(p1, p2, 1), 5.0f, 1e-5f);
  EXPECT_NEAR(BezierCurve::ApproximateLength(p1, p2, 30), 5.0f, 1e-4f);
  EXPECT_FLOAT_EQ(BezierCurve::ApproximateLength(p1, p2, -1), 0.0f);
  engine::LogCapture log;
  Vector3 dir;
  BezierCurve::GetPoint(nullptr, p2, 0.5f, dir);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "p1 == null"));
}

TEST_F(BezierTest, TheWholeArrayEvaluatorIsExactForManyPoints) {
  // Control points on a line at equal steps give a Bezier curve that walks
  // the line evenly (the Bernstein weights' mean is t), for any count: an
  // independent check of the binomial weights far beyond 13 points.
  for (int n : {4, 13, 14, 20, 40}) {
    SCOPED_TRACE(n);
    std::vector<Vector3> pts;
    for (int i = 0; i < n; ++i) pts.emplace_back(static_cast<float>(i), 1.0f, 0.0f);
    for (float t : {0.0f, 0.3f, 0.5f, 0.85f, 1.0f}) {
      const Vector3 p = BezierCurve::GetPoint(t, pts);
      EXPECT_NEAR(p.x, t * static_cast<float>(n - 1), 1e-3f);
      EXPECT_NEAR(p.y, 1.0f, 1e-4f);  // the weights sum to one
    }
  }
  // 20 points with all weight checked at one interior point: C(19, 9) = 92378.
  std::vector<Vector3> spike(20, Vector3(0.0f));
  spike[9] = Vector3(1.0f, 0.0f, 0.0f);
  EXPECT_NEAR(BezierCurve::GetPoint(0.5f, spike).x, 92378.0 / 524288.0, 1e-6);
}

TEST_F(BezierTest, AZeroLengthCurveGivesItsFirstPoint) {
  BezierPoint* a = Add({2, 3, 4});
  a->set_direction({10, 0, 0});
  BezierPoint* b = Add({2, 3, 4});
  b->set_direction({20, 0, 0});
  EXPECT_FLOAT_EQ(curve_->length(), 0.0f);
  Vector3 dir;
  for (float t : {0.25f, 0.5f, 0.75f}) {
    EXPECT_TRUE(Near(curve_->GetPointAt(t, dir), {2, 3, 4}));
    EXPECT_TRUE(Near(dir, {10, 0, 0}));
  }
}

// A curve's resolution as a scene file gives it: any count a file holds
// measures the curve in a bounded number of pieces a segment, the default
// and small counts as they are, one of 2^31 - 1 as the most the curve takes.
TEST_F(BezierTest, ASceneFilesResolutionMeasuresTheCurveInBoundedPieces) {
  ui::InstallTweens();
  struct Row {
    const char* resolution;
    float length;  // a quarter circle of radius 10 drawn by a cubic, some 15.708
  };
  const Row rows[] = {{"30", 15.7080f}, {"8", 15.6849f}, {"2147483647", 15.7101f}, {"0", 0.0f}, {"-3", 0.0f}};
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.resolution);
    const std::string name = "Scenes_Curve" + std::to_string(n++);
    const std::string text = R"({"format": 1, "name": ")" + name + R"(", "roots": [
      {"name": "MapCurve", "components": [{"type": "BezierCurve", "resolution": )" + r.resolution + R"(}],
       "children": [
        {"name": "P0", "position": [10, 0, 0], "components": [{"type": "BezierPoint", "handleStyle": 1,
          "handle2": [0, 5.5228, 0], "curve": "/MapCurve"}]},
        {"name": "P1", "position": [0, 10, 0], "components": [{"type": "BezierPoint", "handleStyle": 1,
          "handle1": [5.5228, 0, 0], "curve": "/MapCurve"}]}]}]})";
    auto d = engine::SceneDescription::Parse(text, name);
    ASSERT_NE(d, nullptr);
    engine::SceneManager::RegisterScene(name, d);
    engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
    engine::Engine::Get().Step(1.0f / 60.0f);
    BezierCurve* curve = nullptr;
    for (engine::GameObject* root : engine::SceneManager::GetSceneByName(name).GetRootGameObjects())
      if (root->name() == "MapCurve") curve = root->GetComponent<BezierCurve>();
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->pointCount(), 2);
    EXPECT_NEAR(curve->length(), r.length, 2e-3f);
    Vector3 dir;
    const Vector3 mid = curve->GetPointAt(0.5f, dir);
    if (r.length > 0.0f) {
      EXPECT_NEAR(glm::length(mid), 10.0f, 0.05f);
    }
    engine::SceneManager::UnloadSceneNow(name);
  }
}

}  // namespace
