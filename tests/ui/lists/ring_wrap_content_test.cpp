// The ring list: item positions and the window, the spring-back after a
// drag, drags measured by the pointer's unsigned angle from the upward
// axis, indices that never wrap round, the item count kept apart from the
// records by edits alone, and no objects made once the window has been
// turned through every item.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/input/pointer.h"
#include "list_fixture.h"
#include "ui/lists/ui_ring_wrap_content.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using ui::UIRingWrapContent;

class RingTest : public liststest::ListTest {
 protected:
  UIRingWrapContent* Make(int view = 4) {
    root = Rect(canvasObject, "Ring", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400});
    root->AddComponent<engine::Image>()->color = engine::Color(0.0f);
    content = Rect(root, "Content", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10})->rectTransform();
    GameObject* cell = MakeCell("Cell", {20, 20});
    auto* r = root->AddComponent<UIRingWrapContent>();
    r->m_Content.set(content);
    r->m_ItemPrefab.set(cell->transform());
    r->m_Radius = 100;
    r->m_OneItemAngle = 20;
    r->m_ItemOffsetAngle = 10;
    r->m_ViewItemNum = view;
    r->onInitializeItem = [this](GameObject*, std::int32_t i) { bound.push_back(i); };
    return r;
  }
  static std::vector<int> Shown(const UIRingWrapContent* r) {
    std::vector<int> out;
    for (const auto& item : r->Items())
      if (item.ItemObj && item.ItemObj->activeSelf()) out.push_back(item.Index);
    return out;
  }
  // A drag on the ring from one screen point to another (offsets from the screen centre).
  void DragRing(Vector2 from, Vector2 to) { Drag(Vector2(400, 300) + from, to - from, 6); }
  std::vector<int> bound;
};

TEST_F(RingTest, PositionsAndTheWindow) {
  UIRingWrapContent* r = Make();
  r->InitItem(10);
  Vector3 p;
  ASSERT_TRUE(r->GetItemPosition(3, p));
  EXPECT_NEAR(p.x, 100 * std::cos(90 * 0.017453292f), 1e-3f);
  EXPECT_NEAR(p.y, 100.0f, 1e-3f);
  EXPECT_EQ(Shown(r), (std::vector<int>{0, 1, 2, 3}));
  struct Row {
    float angle;
    int first;
  } rows[] = {{-45, 1}, {-100, 3}, {0, 0}};
  for (const Row& row : rows) {
    r->set_targetAngle(row.angle);
    for (int i = 0; i < 120 && std::fabs(r->currentAngle() - row.angle) > 0.0f; ++i) Step();
    EXPECT_EQ(r->GetFirstIndex(), row.first) << row.angle;
  }
  r->set_targetAngle(-100);
  Step(120);
  EXPECT_FLOAT_EQ(r->currentAngle(), -100.0f);
  EXPECT_EQ(Shown(r), (std::vector<int>{2, 3, 4, 5, 6}));
}

// A window wider than the ring shows every record once, in either mode,
// however wide a script set it (2^31 - 1 slots were walked one by one at
// every refresh, a second each).
TEST_F(RingTest, AWindowWiderThanTheRingShowsEachRecordOnce) {
  using Type = UIRingWrapContent::RingShowType;
  for (Type type : {Type::Normal, Type::Loop}) {
    SCOPED_TRACE(static_cast<int>(type));
    for (int view : {12, std::numeric_limits<int>::max()}) {
      UIRingWrapContent* r = Make(view);
      r->SetShowType(static_cast<std::int32_t>(type));
      r->InitItem(10);
      EXPECT_EQ(Shown(r), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << view;
      r->AddItem();
      EXPECT_EQ(Shown(r).size(), 11u) << view;
      engine::Object::DestroyImmediate(root);
    }
  }
}

TEST_F(RingTest, TheRingSpringsBackAfterADragPastItsStart) {
  // Turned to a positive angle, the ring goes back to 0 and can be turned on afterwards.
  UIRingWrapContent* r = Make();
  r->InitItem(10);
  Step();
  // Above the pivot on the right, moving down: the pointer's angle from the
  // upward axis grows, and so does the ring's.
  const Vector2 centre(400, 300);
  engine::Input::InjectPointerDown(0, centre + Vector2(100, 100));
  Step();
  for (int i = 1; i <= 6; ++i) {
    engine::Input::InjectPointerMove(0, centre + Vector2(100 + 8 * i, 100 - 14 * i));
    Step();
  }
  EXPECT_TRUE(r->isDragging());
  EXPECT_GT(r->targetAngle(), 0.0f) << "the ring follows the drag past its start";
  engine::Input::InjectPointerUp(0, centre + Vector2(148, 16));
  Step(120);
  EXPECT_FLOAT_EQ(r->currentAngle(), 0.0f) << "the first item back at the start of the view";
  // Turned far past its end, the ring eases back to where its last item meets the view's end.
  // (Eight items, so that the end lies within half a turn: angles ease the shorter way round.)
  r->InitItem(8);
  r->set_targetAngle(-170);
  Step(240);
  const float end = -(8 * 20 + 7 * 10 - (4 * 20 + 3 * 10));
  EXPECT_NEAR(r->currentAngle(), end, 0.2f);
}

// The content's range follows the current angle only once it is more than a
// hundredth of a degree off.
TEST_F(RingTest, TheContentRangeFollowsTheAngleBeyondAHundredthOfADegree) {
  UIRingWrapContent* r = Make();
  r->m_StartAngle = 10;
  r->SetShowType(1);  // no spring-back
  r->InitItem(10);
  Step();
  ASSERT_NE(r->contentBounds(), nullptr);
  const float width = r->contentBounds()->max() - r->contentBounds()->min();
  r->set_targetAngle(-0.008f);
  Step(3);
  ASSERT_FLOAT_EQ(r->currentAngle(), -0.008f);
  EXPECT_FLOAT_EQ(r->contentBounds()->min(), 10.0f) << "8 thousandths off: left where it was";
  r->set_targetAngle(-0.05f);
  Step(3);
  ASSERT_FLOAT_EQ(r->currentAngle(), -0.05f);
  EXPECT_FLOAT_EQ(r->contentBounds()->min(), 10.0f - 0.05f);
  EXPECT_NEAR(r->contentBounds()->max() - r->contentBounds()->min(), width, 1e-3f) << "the range keeps its size";
}

// A drag turns the ring by the change of the pointer's unsigned angle from
// the upward axis: moving away from that axis raises the angle on either
// side, moving towards it lowers it; each event's speed has the opposite sign.
TEST_F(RingTest, DragsTurnByTheUnsignedAngleFromTheUpwardAxis) {
  const UIRingWrapContent* probe = Make();
  EXPECT_FLOAT_EQ(probe->GetPointerAngle({-50, 50}), probe->GetPointerAngle({50, 50})) << "mirror images";
  EXPECT_NEAR(probe->GetPointerAngle({50, 50}), 0.7853982f, 1e-5f);
  EXPECT_NEAR(probe->GetPointerAngle({0, -5}), 3.1415927f, 1e-5f);
  struct Case {
    const char* what;
    Vector2 from, to;
    bool positive;
  } cases[] = {
      {"left side moving down", {-120, 40}, {-120, -40}, true},
      {"right side moving down", {120, 40}, {120, -40}, true},
      {"right side moving up", {120, -40}, {120, 40}, false},
      {"top, right of the axis, moving right", {10, 120}, {90, 120}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    UIRingWrapContent* r = Make();
    r->SetShowType(1);  // no spring-back
    r->InitItem(10);
    Step();
    const Vector2 centre(400, 300);
    engine::Input::InjectPointerDown(0, centre + c.from);
    Step();
    for (int i = 1; i <= 6; ++i) {
      engine::Input::InjectPointerMove(0, centre + c.from + (c.to - c.from) * (static_cast<float>(i) / 6.0f));
      Step();
    }
    engine::Input::InjectPointerUp(0, centre + c.to);
    Step();
    EXPECT_EQ(r->targetAngle() > 0.0f, c.positive) << r->targetAngle();
    EXPECT_NE(r->targetAngle(), 0.0f);
    // One drag event by itself: the speed it writes runs against the turn.
    engine::PointerEventData e;
    e.button = engine::InputButton::Left;
    e.position = centre + c.from;
    r->OnBeginDrag(e);
    e.position = centre + c.to;
    e.delta = c.to - c.from;
    r->OnDrag(e);
    EXPECT_EQ(r->angleSpeed() > 0.0f, !c.positive) << r->angleSpeed();
    EXPECT_NE(r->angleSpeed(), 0.0f);
  }
}

// No show type wraps the indices round: turned back before the first item
// the ring shows the first ones, and once the angle has passed the last
// item the window is empty. Objects leaving the window serve the items that
// enter it, so a trip through every item and back makes no new objects.
TEST_F(RingTest, NoShowTypeWrapsTheIndicesAndTheWindowReusesItsObjects) {
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    SetUp();
    UIRingWrapContent* r = Make();
    r->SetShowType(type);
    r->SetDirection(1);  // contraclockwise: no spring-back in either type
    r->InitItem(12);     // 12 items of 30 degrees: one full turn
    Step();
    r->set_targetAngle(45);  // turned back past the first item
    Step(60);
    EXPECT_EQ(r->GetFirstIndex(), 1);
    EXPECT_EQ(Shown(r), (std::vector<int>{0, 1, 2, 3, 4})) << "the last items do not come round";
    const int made = r->objectsMade();
    float angle = 45.0f;
    for (; angle > -420.0f; angle -= 30.0f) {
      r->set_targetAngle(angle - 30.0f);
      Step(30);
    }
    EXPECT_EQ(r->GetFirstIndex(), 14);
    EXPECT_TRUE(Shown(r).empty()) << "past the last item the window is empty";
    for (; angle < 0.0f; angle += 30.0f) {
      r->set_targetAngle(angle + 30.0f);
      Step(30);
    }
    EXPECT_EQ(Shown(r), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(r->objectsMade(), made) << "the window's objects are reused";
  }
}

// RemoveItem and ClearItems alone leave the item count as it was; a refresh
// then shows the records there are and reports the first missing one.
TEST_F(RingTest, EditsAloneKeepTheCountAndAZeroStep) {
  UIRingWrapContent* r = Make();
  r->InitItem(5);
  r->RemoveItem(2);
  EXPECT_EQ(r->itemCount(), 5);
  ASSERT_EQ(r->Items().size(), 4u);
  EXPECT_EQ(r->Items()[2].Index, 2);
  EXPECT_TRUE(r->Items()[2].DirtyFlag) << "the records after it are bound again when shown";
  r->UpdateItemPostion();
  EXPECT_THROW(r->AddItem(), std::out_of_range) << "6 items, 5 records";
  EXPECT_EQ(r->itemCount(), 6);
  EXPECT_EQ(r->Items().back().Index, 5) << "numbered after the count, not the records";
  r->ClearItems();
  EXPECT_EQ(r->itemCount(), 6);
  EXPECT_TRUE(r->Items().empty());
  Step(2);
  r->m_OneItemAngle = 0;
  r->m_ItemOffsetAngle = 0;
  r->InitItem(3);
  r->set_targetAngle(30);
  Step(10);
  EXPECT_EQ(r->GetFirstIndex(), 0);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

}  // namespace
