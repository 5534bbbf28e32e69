// Dragging the island's view: each drag step moves the follow camera's look
// offset against the finger, kept so that the point ahead of the camera
// stays inside the bound the scripts gave (shortened onto the edge, at most a
// tenth of the bound per step), with no movement at all before a bound is
// given or for a bound without points; the camera follow puts the offset back.
#include <algorithm>
#include <utility>

#include "island_fixture.h"

namespace island_test {
namespace {

class IslandDrag : public IslandFixture {
 protected:
  void SetUp() override {
    IslandFixture::SetUp();
    LoadIsland();
    ctrl_->OnGesturePanCallback.AddListener([this](float x, float z) { steps_.emplace_back(x, z); });
    ctrl_->PanRecognizer()->gestureRecognizedEvent.Add(this, [this](gestures::GkPanRecognizer& p) {
      fingers_ += p.deltaTranslation;
    });
    ctrl_->OnGesturePanCompleteCallback.AddListener([this](float x, float y) { ends_.emplace_back(x, y); });
  }
  void TearDown() override {
    if (ctrl_ && IsleOfConquestSceneControl::Instance == ctrl_) ctrl_->PanRecognizer()->gestureRecognizedEvent.Remove(this);
    IslandFixture::TearDown();
  }
  // The look point in the camera's axes, as the controller reads it.
  Vector3 LookInCameraAxes() const {
    const engine::Transform* t = cam_->transform();
    return t->InverseTransformVector(t->position() + t->forward() * IsleOfConquestSceneControl::kLookDistance);
  }
  Vector2 Sum() const {
    Vector2 s(0.0f);
    for (const auto& [x, z] : steps_) s += Vector2(x, z);
    return s;
  }
  static void Bound(float x0, float z0, float x1, float z1) {
    IsleOfConquestSceneControl::Lua_InitSceneBound({x0, z0, x1, z0, x1, z1, x0, z1});
  }

  std::vector<std::pair<float, float>> steps_, ends_;
  Vector2 fingers_{0.0f};
};

TEST_F(IslandDrag, BeforeAnyBoundEveryStepIsHeldAtZeroButStillReported) {
  Drag({600, 300}, {10, 0}, 12);
  ASSERT_FALSE(steps_.empty());
  for (const auto& [x, z] : steps_) EXPECT_EQ(std::make_pair(x, z), std::make_pair(0.0f, 0.0f));
  EXPECT_TRUE(Near(Look().m_CameraLookOffset, {0, kLookOffsetY, 0}));
  EXPECT_EQ(ctrl_->BoundFarLeft(), Vector3(0.0f));
  EXPECT_EQ(ctrl_->BoundNearRight(), Vector3(0.0f));
}

TEST_F(IslandDrag, InsideTheBoundTheViewMovesAgainstTheFinger) {
  Bound(-100, -100, 100, 100);
  Drag({600, 300}, {10, 0}, 12);
  ASSERT_FALSE(steps_.empty());
  ASSERT_GT(fingers_.x, 0.0f);
  // The camera's right is the world's x: the whole drag, scaled by DragSpeed, to the left.
  EXPECT_NEAR(Sum().x, -fingers_.x * ctrl_->DragSpeed, 1e-4f);
  EXPECT_NEAR(Sum().y, 0.0f, 1e-6f);
  EXPECT_TRUE(Near(Look().m_CameraLookOffset, {Sum().x, kLookOffsetY, 0}));
  EXPECT_TRUE(Near(ctrl_->PanStep(), {steps_.back().first, 0, steps_.back().second}));
  // A finger moving down the screen carries the view forward (world +z, the camera's forward on the ground).
  steps_.clear();
  Drag({600, 500}, {0, -10}, 12);
  EXPECT_GT(Sum().y, 0.0f);
  EXPECT_NEAR(Sum().x, 0.0f, 1e-6f);
}

struct ClampRow {
  const char* name;
  float x0, x1;      // the bound across (world x; the camera's right)
  Vector2 finger;    // each move
  float expectX;     // each reported step
};

TEST_F(IslandDrag, StepsAreShortenedOntoTheEdgeAndToATenthOfTheBound) {
  const ClampRow rows[] = {
      // The look point is at x 0: a step of 0.08 to the right ends 0.03 past an edge at 0.05.
      {"onto the right edge", -100.0f, 0.05f, {-10, 0}, 0.05f},
      {"onto the left edge", -0.02f, 100.0f, {10, 0}, -0.02f},
      // Inside a bound 0.5 wide a step of 0.08 is cut to a tenth of the width.
      {"a tenth of a narrow bound", -0.25f, 0.25f, {-10, 0}, 0.05f},
      {"a tenth the other way", -0.25f, 0.25f, {10, 0}, -0.05f},
  };
  for (const ClampRow& r : rows) {
    SCOPED_TRACE(r.name);
    Bound(r.x0, -100, r.x1, 100);
    steps_.clear();
    Drag({667, 375}, r.finger, 10);
    ASSERT_FALSE(steps_.empty());
    for (const auto& [x, z] : steps_) {
      EXPECT_NEAR(x, r.expectX, 1e-5f);
      EXPECT_NEAR(z, 0.0f, 1e-6f);
    }
  }
}

TEST_F(IslandDrag, ADepthStepPastTheFarEdgeBringsThePointBackOntoIt) {
  const Vector3 look = LookInCameraAxes();
  // The far edge a little short of the look point: every step lands the point on it.
  const float farZ = (look.z - 0.04f) / std::sqrt(0.5f);  // world z of that camera depth on the ground
  Bound(-100, -100, 100, farZ);
  EXPECT_NEAR(ctrl_->BoundFarLeft().z, look.z - 0.04f, 1e-4f);
  Drag({667, 500}, {0, -10}, 10);
  ASSERT_FALSE(steps_.empty());
  const Vector3 back = cam_->transform()->TransformVector({0, 0, -0.04f});
  for (const auto& [x, z] : steps_) {
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(z, back.z, 1e-4f);
  }
}

TEST_F(IslandDrag, BoundPointsInAnyOrderGiveTheSameCorners) {
  cam_->transform()->SetRotation(engine::Euler(45, 30, 0));
  const std::vector<float> a{-20, -10, 30, -10, 30, 40, -20, 40};
  const std::vector<float> b{30, 40, -20, -10, -20, 40, 30, -10};
  IsleOfConquestSceneControl::Lua_InitSceneBound(a);
  const Vector3 farLeft = ctrl_->BoundFarLeft(), nearRight = ctrl_->BoundNearRight();
  IsleOfConquestSceneControl::Lua_InitSceneBound(b);
  EXPECT_TRUE(Near(ctrl_->BoundFarLeft(), farLeft));
  EXPECT_TRUE(Near(ctrl_->BoundNearRight(), nearRight));
  EXPECT_EQ(ctrl_->BoundPoints(), b);
  EXPECT_LT(farLeft.x, nearRight.x);
  EXPECT_GT(farLeft.z, nearRight.z);
  EXPECT_EQ(farLeft.y, 0.0f);
  // Read in the camera's axes at the moment of the call: the corners of the turned square.
  const engine::Transform* t = cam_->transform();
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (std::size_t k = 0; k < a.size(); k += 2) {
    const Vector3 c = t->InverseTransformVector({a[k], 0, a[k + 1]});
    minX = std::min(minX, c.x), maxX = std::max(maxX, c.x), minZ = std::min(minZ, c.z), maxZ = std::max(maxZ, c.z);
  }
  EXPECT_TRUE(Near(farLeft, {minX, 0, maxZ}));
  EXPECT_TRUE(Near(nearRight, {maxX, 0, minZ}));
}

TEST_F(IslandDrag, ABoundWithoutPointsHoldsTheViewAndAnOddListChangesNothing) {
  Bound(-100, -100, 100, 100);
  const Vector3 farLeft = ctrl_->BoundFarLeft();
  EXPECT_THROW(IsleOfConquestSceneControl::Lua_InitSceneBound({1, 2, 3}), std::invalid_argument);
  EXPECT_EQ(ctrl_->BoundFarLeft(), farLeft);
  EXPECT_EQ(ctrl_->BoundPoints().size(), 8u);
  // No pair at all: no area (before, the corners stood at the float extremes
  // and one step threw the camera to infinity).
  IsleOfConquestSceneControl::Lua_InitSceneBound({});
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "no bound points"));
  EXPECT_EQ(ctrl_->BoundFarLeft(), Vector3(0.0f));
  EXPECT_EQ(ctrl_->BoundNearRight(), Vector3(0.0f));
  Drag({600, 300}, {10, 0}, 12);
  ASSERT_FALSE(steps_.empty());
  for (const auto& [x, z] : steps_) EXPECT_EQ(std::make_pair(x, z), std::make_pair(0.0f, 0.0f));
  EXPECT_TRUE(Near(Look().m_CameraLookOffset, {0, kLookOffsetY, 0}));
}

TEST_F(IslandDrag, ADragsEndIsReportedWhereTheFingerLifted) {
  Drag({600, 300}, {10, 5}, 10);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_FLOAT_EQ(ends_[0].first, 700.0f);
  EXPECT_FLOAT_EQ(ends_[0].second, 350.0f);
}

TEST_F(IslandDrag, TheCameraFollowPutsTheLookOffsetBack) {
  Bound(-100, -100, 100, 100);
  Drag({600, 300}, {10, 0}, 12);
  Drag({600, 300}, {0, 10}, 12);
  ASSERT_FALSE(Near(Look().m_CameraLookOffset, {0, kLookOffsetY, 0}));
  GameObject* hero = GameObject::Create("Hero");
  IsleOfConquestSceneControl::Lua_CameraFollowTarget(hero->transform());
  EXPECT_TRUE(Near(Look().m_CameraLookOffset, {0, kLookOffsetY, 0}));
  EXPECT_EQ(ctrl_->gameObject()->GetComponent<camera::HeadLookCamera>()->CameraType(),
            camera::HeadLookCameraType::Player);
}

TEST_F(IslandDrag, DragsAndTheirEndsOverTheUIRaiseNothing) {
  Bound(-100, -100, 100, 100);
  auto blocker = engine::Template::Parse(R"({"name": "Blocker", "rect": true, "anchorMin": [0, 0],
      "anchorMax": [0.3, 1], "sizeDelta": [0, 0], "components": [{"type": "Image"}]})");
  ASSERT_TRUE(blocker);
  engine::Object::Instantiate(*blocker, ui::UIManager::GUIRoot()->transform());
  Step();
  Drag({100, 300}, {10, 0}, 12);  // begins over the blocker
  EXPECT_TRUE(steps_.empty());
  EXPECT_TRUE(ends_.empty());
  EXPECT_TRUE(Near(Look().m_CameraLookOffset, {0, kLookOffsetY, 0}));
  Drag({900, 300}, {10, 0}, 12);  // the open scene
  EXPECT_FALSE(steps_.empty());
  EXPECT_EQ(ends_.size(), 1u);
}

}  // namespace
}  // namespace island_test
