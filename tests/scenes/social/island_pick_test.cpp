// Taps on the island and the controller's life: a tap reports the object
// whose child carries the collider it hit (none on empty ground or for a
// collider without a parent, nothing at all over the UI); the controller
// takes the class-wide instance and the follow camera's zoom while it lives
// and gives both back when it goes, and hears gestures only while enabled.
#include <algorithm>

#include "gestures/gesture_kit.h"
#include "island_fixture.h"

namespace island_test {
namespace {

class IslandPick : public IslandFixture {
 protected:
  void SetUp() override {
    IslandFixture::SetUp();
    LoadIsland();
    ctrl_->OnGestureTapCallback.AddListener(
        [this](GameObject* go) { taps_.push_back(go ? go->name() : std::string("none")); });
  }
  void TapOn(const Vector3& world) {
    const Vector3 s = camera_->WorldToScreenPoint(world);
    TapAt(s.x, s.y);
  }
  std::vector<std::string> taps_;
};

TEST_F(IslandPick, ATapReportsTheParentOfTheColliderItHits) {
  struct Row {
    const char* name;
    Vector3 at;
    const char* reported;
  };
  const Row rows[] = {
      {"the rock's collider sits on a child", {0, 0, 10}, "Rock"},
      {"a collider without a parent", {8, 0, 10}, "none"},
      {"empty ground", {-10, 0, 10}, "none"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    taps_.clear();
    TapOn(r.at);
    EXPECT_EQ(taps_, std::vector<std::string>{r.reported});
  }
}

TEST_F(IslandPick, OnlyLayerZeroCountsAndNothingBeyondReach) {
  engine::Transform* rock = engine::GameObject::Find("RockCollider")->transform();
  rock->gameObject()->SetLayer(8);
  TapOn({0, 0, 10});
  EXPECT_EQ(taps_, std::vector<std::string>{"none"});
  rock->gameObject()->SetLayer(0);
  const Vector3 s = camera_->WorldToScreenPoint({0, 0, 10});
  // Moved along the same ray to 1100 units from the camera: past the tap's reach.
  const Vector3 from = cam_->transform()->position();
  engine::GameObject::Find("Rock")->transform()->SetPosition(from + glm::normalize(Vector3(0, 0, 10) - from) * 1100.0f);
  taps_.clear();
  TapAt(s.x, s.y);
  EXPECT_EQ(taps_, std::vector<std::string>{"none"});
}

TEST_F(IslandPick, ATapOverTheUIRaisesNothing) {
  auto blocker = engine::Template::Parse(R"({"name": "Blocker", "rect": true, "anchorMin": [0, 0],
      "anchorMax": [1, 1], "sizeDelta": [0, 0], "components": [{"type": "Image"}]})");
  ASSERT_TRUE(blocker);
  GameObject* b = engine::Object::Instantiate(*blocker, ui::UIManager::GUIRoot()->transform());
  Step();
  TapOn({0, 0, 10});
  EXPECT_TRUE(taps_.empty());
  engine::Object::DestroyImmediate(b);
  TapOn({0, 0, 10});
  EXPECT_EQ(taps_, std::vector<std::string>{"Rock"});
}

TEST_F(IslandPick, GesturesReachTheControllerOnlyWhileItIsEnabled) {
  auto& kit = gestures::GestureKit::instance();
  auto registered = [&] {
    const auto& r = kit.recognizers();
    return std::count(r.begin(), r.end(), ctrl_->TapRecognizer()) + std::count(r.begin(), r.end(), ctrl_->PanRecognizer());
  };
  EXPECT_EQ(registered(), 2);
  ctrl_->SetEnabled(false);
  EXPECT_EQ(registered(), 0);
  TapOn({0, 0, 10});
  EXPECT_TRUE(taps_.empty());
  ctrl_->SetEnabled(true);
  TapOn({0, 0, 10});
  EXPECT_EQ(taps_, std::vector<std::string>{"Rock"});
}

TEST_F(IslandPick, TheControllerTakesTheZoomAndTheInstanceWhileItLives) {
  EXPECT_EQ(IsleOfConquestSceneControl::Instance, ctrl_);
  EXPECT_FLOAT_EQ(ctrl_->SavedDistancePect(), 70.0f);
  // Zeroed when the controller woke, so the follow camera took its own start.
  EXPECT_FLOAT_EQ(camera::HeadLookCamera::Patch_DistancePect, 40.0f);
  EXPECT_TRUE(Near(ctrl_->DefaultLookOffset(), {0, kLookOffsetY, 0}));
  EXPECT_EQ(ctrl_->CurCamera(), camera_);
  EXPECT_EQ(ctrl_->UiCamera(), ui::UIManager::GetInst()->UICamera());
  IsleOfConquestSceneControl::Lua_InitSceneBound({-1, -1, 1, 1});
  engine::Object::Destroy(ctrl_->gameObject());
  Step();
  EXPECT_EQ(IsleOfConquestSceneControl::Instance, nullptr);
  EXPECT_FLOAT_EQ(camera::HeadLookCamera::Patch_DistancePect, 70.0f);
  EXPECT_THROW(IsleOfConquestSceneControl::Lua_GetRandomHeight(), std::runtime_error);
  EXPECT_THROW(IsleOfConquestSceneControl::Lua_ClearGestureEventHandlers(), std::runtime_error);
  ctrl_ = nullptr;
}

TEST_F(IslandPick, ACameraDestroyedIsLookedUpAgain) {
  engine::Object::DestroyImmediate(cam_);
  EXPECT_EQ(ctrl_->CurCamera(), nullptr);
  TapAt(667, 375);  // no camera: a miss, not a crash
  EXPECT_EQ(taps_, std::vector<std::string>{"none"});
  EXPECT_TRUE(ctrl_->IsInFrustum(GameObject::Create("t")->transform()) == false);
  GameObject* next = GameObject::Create("Next Camera");
  next->SetTag("MainCamera");
  auto* cam = next->AddComponent<engine::Camera>();
  EXPECT_EQ(ctrl_->CurCamera(), cam);
}

}  // namespace
}  // namespace island_test
