// The island's off-screen pointers: whether a target is on screen, where a
// pointer stands on the screen's edge and which way its arrow turns (targets
// behind the camera turned toward their real side; no stop on the line keeps
// the pointer where it was), and the screen's pointer pool and scroll report.
#include "island_fixture.h"

namespace island_test {
namespace {

using engine::Quaternion;

class IslandPointer : public IslandFixture {
 protected:
  void SetUp() override {
    IslandFixture::SetUp();
    LoadIsland();
    pointer_ = screen_->GetPointer();
    ASSERT_NE(pointer_, nullptr);
  }
  // A target placed in the camera's own axes.
  engine::Transform* Target(const Vector3& local) {
    GameObject* go = GameObject::Create("Target");
    go->transform()->SetPosition(cam_->transform()->TransformPoint(local));
    return go->transform();
  }
  Quaternion Arrow() const { return pointer_->transform()->GetChild(0)->rotation(); }
  Vector3 Place() const { return pointer_->transform()->position(); }

  GameObject* pointer_ = nullptr;
};

struct PointerRow {
  const char* name;
  Vector3 local;  // the target in the camera's axes
  char edge;      // 'r', 'l', 'b', 't'
  float angle;    // about z, degrees
};

TEST_F(IslandPointer, PointersStandOnTheEdgeTowardTheTargetAndTurnTheirArrow) {
  const PointerRow rows[] = {
      {"right", {50, 0, 10}, 'r', 90.0f},
      {"left", {-50, 0, 10}, 'l', -90.0f},
      {"straight below", {0, -50, 10}, 'b', 0.0f},
      {"above", {0, 50, 10}, 't', 180.0f},
      // Behind the camera on the right: projected onto the near plane it
      // stays on the right; its mirrored point would have lain on the left.
      {"behind, right", {8, 0, -10}, 'r', 90.0f},
      {"behind, left", {-8, 0, -10}, 'l', -90.0f},
  };
  for (const PointerRow& r : rows) {
    SCOPED_TRACE(r.name);
    engine::Transform* target = Target(r.local);
    ctrl_->SetPointerRot(target, pointer_->transform());
    const Vector3 at = Place();
    EXPECT_EQ(at.z, 0.0f);
    switch (r.edge) {
      case 'r': EXPECT_TRUE(Near(at, {edge_.right, uiCentre_.y, 0}, 1e-3f)); break;
      case 'l': EXPECT_TRUE(Near(at, {edge_.left, uiCentre_.y, 0}, 1e-3f)); break;
      case 'b': EXPECT_TRUE(Near(at, {uiCentre_.x, edge_.bottom, 0}, 1e-3f)); break;
      default: EXPECT_TRUE(Near(at, {uiCentre_.x, edge_.top, 0}, 1e-3f)); break;
    }
    EXPECT_TRUE(engine::Approximately(Arrow(), engine::Euler(0, 0, r.angle)));
    // The arrow's downward axis points from the centre toward the target's side.
    const Vector3 down = Arrow() * engine::vec::down;
    EXPECT_GT(glm::dot(Vector2(down.x, down.y), Vector2(at.x - uiCentre_.x, at.y - uiCentre_.y)), 0.0f);
    engine::Object::DestroyImmediate(target->gameObject());
  }
}

TEST_F(IslandPointer, AnArrowTurnsByTheAngleOfTheTargetAroundTheCentre) {
  // Up and to the right of the view: between the right (90) and the top (180).
  ctrl_->SetPointerRot(Target({40, 40, 10}), pointer_->transform());
  const float z = engine::ToEuler(Arrow()).z;
  EXPECT_GT(z, 90.0f);
  EXPECT_LT(z, 180.0f);
  EXPECT_TRUE(Place().x > uiCentre_.x && Place().y > uiCentre_.y);
}

TEST_F(IslandPointer, WithoutAStopOnTheLineThePointerKeepsItsPlace) {
  ctrl_->SetPointerRot(Target({50, 0, 10}), pointer_->transform());
  const Vector3 before = Place();
  ASSERT_TRUE(Near(before, {edge_.right, uiCentre_.y, 0}, 1e-3f));
  // A target near the centre of the view: the line ends far short of every edge.
  ctrl_->SetPointerRot(Target({-0.5f, 0.2f, 10}), pointer_->transform());
  EXPECT_TRUE(Near(Place(), before));
  EXPECT_LT((Arrow() * engine::vec::down).x, 0.0f);  // the arrow still turns toward it (to the left)
}

TEST_F(IslandPointer, ATargetAtTheCentreLeavesTheArrowUnturnedAndNothingNotANumber) {
  ctrl_->SetPointerRot(Target({0, 0, 10}), pointer_->transform());
  EXPECT_TRUE(engine::Approximately(Arrow(), engine::kIdentity));
  ctrl_->SetPointerRot(Target({0, 0, 0}), pointer_->transform());  // at the camera itself
  const Quaternion q = Arrow();
  EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
}

TEST_F(IslandPointer, ATargetBehindTheCameraIsNeverInView) {
  struct Row {
    const char* name;
    Vector3 local;
    bool inView;
  };
  const Row rows[] = {
      {"ahead", {0, 0, 10}, true},
      {"ahead, off to the right", {50, 0, 10}, false},
      {"behind, mirrored into the view", {0.5f, 0.2f, -10}, false},
      {"behind, straight", {0, 0, -10}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ctrl_->IsInFrustum(Target(r.local)), r.inView);
  }
  EXPECT_FALSE(ctrl_->IsInFrustum(nullptr));
}

TEST_F(IslandPointer, TheBorderOfTheViewCountsAsInView) {
  cam_->transform()->SetPositionAndRotation({0, 0, 0}, engine::kIdentity);
  camera_->orthographic = true;
  camera_->orthographicSize = 4.0f;
  const std::pair<float, bool> rows[] = {{4.0f, true}, {-4.0f, true}, {4.01f, false}, {-4.01f, false}};
  for (const auto& [y, in] : rows) {
    SCOPED_TRACE(y);
    EXPECT_EQ(ctrl_->IsInFrustum(Target({0, y, 10})), in);
  }
}

TEST_F(IslandPointer, APointerWithoutArrowIsPlacedAndTheRestIsAWarning) {
  GameObject* bare = GameObject::Create("BarePointer");
  ctrl_->SetPointerRot(Target({50, 0, 10}), bare->transform());
  EXPECT_TRUE(Near(bare->transform()->position(), {edge_.right, uiCentre_.y, 0}, 1e-3f));
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "has no arrow"));
  ctrl_->SetPointerRot(nullptr, bare->transform());
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "no target, pointer or camera"));
}

// ---- the screen's pool and scroll report ------------------------------------------

class IslandScreen : public IslandFixture {
 protected:
  void SetUp() override {
    IslandFixture::SetUp();
    LoadIsland();
  }
  engine::Transform* Parent() const { return screen_->transform()->Find("Pointers"); }
};

TEST_F(IslandScreen, AFreshScreenHasTwoInactivePointersAtUnitScale) {
  core::GameObjectPool* pool = screen_->PointerPool();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->Name(), "_");
  EXPECT_EQ(pool->GetAllCount(), 2);
  EXPECT_EQ(pool->GetAvailableCount(), 2);
  ASSERT_EQ(Parent()->childCount(), 2);
  for (int i = 0; i < 2; ++i) {
    GameObject* p = Parent()->GetChild(i)->gameObject();
    EXPECT_FALSE(p->activeSelf());
    EXPECT_EQ(p->transform()->localScale(), Vector3(1.0f));
  }
}

TEST_F(IslandScreen, TakingThreePointersMakesAThirdAndGivingThemBackKeepsThree) {
  std::vector<GameObject*> taken;
  for (int i = 0; i < 3; ++i) taken.push_back(screen_->GetPointer());
  for (GameObject* p : taken) {
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->activeSelf());
    EXPECT_EQ(p->transform()->parent(), Parent());
    EXPECT_TRUE(Near(p->transform()->position(), {0, 0, 0}));
    EXPECT_EQ(p->transform()->localScale(), Vector3(1.0f));
  }
  EXPECT_NE(taken[2], taken[0]);
  EXPECT_NE(taken[2], taken[1]);
  EXPECT_EQ(screen_->PointerPool()->GetAllCount(), 3);
  for (GameObject* p : taken) screen_->ReleasePointer(p);
  EXPECT_EQ(screen_->PointerPool()->GetAvailableCount(), 3);
  EXPECT_EQ(Parent()->childCount(), 3);
  for (GameObject* p : taken) EXPECT_FALSE(p->activeSelf());
}

TEST_F(IslandScreen, GivingAPointerBackTwiceIsAnErrorThatLeavesThePoolAlone) {
  GameObject* p = screen_->GetPointer();
  screen_->ReleasePointer(p);
  log_.Clear();
  screen_->ReleasePointer(p);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Object has UnSpawn!" + p->name()));
  EXPECT_EQ(screen_->PointerPool()->GetAvailableCount(), 2);
  screen_->ReleasePointer(nullptr);  // nothing
  EXPECT_EQ(screen_->PointerPool()->GetAvailableCount(), 2);
}

TEST_F(IslandScreen, AScreenWithoutPointerTemplateGivesNoPointer) {
  auto tpl = engine::Template::Parse(R"({"name": "Broken", "rect": true,
      "components": [{"type": "UIIsleCtrl", "_pointerParent": "Pointers"}], "children": [{"name": "Pointers"}]})");
  ASSERT_TRUE(tpl);
  auto* broken = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform())->GetComponent<UIIsleCtrl>();
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "no pointer template"));
  EXPECT_EQ(broken->GetPointer(), nullptr);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Spawnnull == kObject AvailableObjects.Count:0"));
}

TEST_F(IslandScreen, EveryMoveOfTheCellScrollIsReported) {
  auto* scroll = screen_->transform()->Find("CellScroll")->gameObject()->GetComponent<engine::ScrollRect>();
  ASSERT_NE(scroll, nullptr);
  int moves = 0;
  screen_->CellScrolledAction = [&] { ++moves; };
  scroll->set_verticalNormalizedPosition(1.0f);  // the content starts centred (0.5)
  EXPECT_EQ(moves, 1);
  screen_->CellScrolledAction = nullptr;
  scroll->set_verticalNormalizedPosition(0.25f);  // nobody listening: nothing happens
  screen_->CellScrolledAction = [&] { ++moves; };
  scroll->set_verticalNormalizedPosition(0.0f);
  EXPECT_EQ(moves, 2);
  // The scroll view outlives the screen's behaviour: it must not call a gone one.
  engine::Object::DestroyImmediate(screen_);
  scroll->set_verticalNormalizedPosition(0.75f);
  EXPECT_EQ(moves, 2);
}

}  // namespace
}  // namespace island_test
