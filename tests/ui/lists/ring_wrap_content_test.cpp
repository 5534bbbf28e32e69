// The ring list: item positions and the window, the spring-back after a
// drag, drags turning the ring the way they go on either side of its
// pivot, the Loop type wrapping round, edits alone, and no objects made
// once the ring has turned a full turn; out-of-range indices from scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "list_fixture.h"
#include "script/script_fixture.h"
#include "ui/lists/install_lists.h"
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
  // Below the pivot on the right, moving up: the pointer turns counter-clockwise.
  const Vector2 centre(400, 300);
  engine::Input::InjectPointerDown(0, centre + Vector2(100, -100));
  Step();
  for (int i = 1; i <= 6; ++i) {
    engine::Input::InjectPointerMove(0, centre + Vector2(100 + 8 * i, -100 + 14 * i));
    Step();
  }
  EXPECT_TRUE(r->isDragging());
  EXPECT_GT(r->targetAngle(), 0.0f) << "the ring follows the drag past its start";
  engine::Input::InjectPointerUp(0, centre + Vector2(148, -16));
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

// The content's range follows the current angle exactly, also within a
// hundredth of a degree of the start (where it used to stay put and pin the
// spring-back target).
TEST_F(RingTest, TheContentRangeFollowsTheAngleExactly) {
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
  EXPECT_FLOAT_EQ(r->contentBounds()->min(), 10.0f - 0.008f) << "8 thousandths off: followed too";
  r->set_targetAngle(-0.05f);
  Step(3);
  ASSERT_FLOAT_EQ(r->currentAngle(), -0.05f);
  EXPECT_FLOAT_EQ(r->contentBounds()->min(), 10.0f - 0.05f);
  EXPECT_NEAR(r->contentBounds()->max() - r->contentBounds()->min(), width, 1e-3f) << "the range keeps its size";
}

TEST_F(RingTest, DragsTurnTheWayTheyGoOnBothSidesOfThePivot) {
  struct Case {
    const char* what;
    Vector2 from, to;
    bool positive;  // counter-clockwise
  } cases[] = {
      {"left side moving down", {-120, 40}, {-120, -40}, true},
      {"right side moving down", {120, 40}, {120, -40}, false},
      {"top moving left", {40, 120}, {-40, 120}, true},
      {"top moving right", {-40, 120}, {40, 120}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    UIRingWrapContent* r = Make();
    r->SetShowType(1);  // no spring-back
    r->InitItem(10);
    Step();
    DragRing(c.from, c.to);
    EXPECT_EQ(r->targetAngle() > 0.0f, c.positive) << r->targetAngle();
    EXPECT_NE(r->targetAngle(), 0.0f);
  }
}

TEST_F(RingTest, LoopWrapsTheIndicesAndMakesNoObjectsAfterAFullTurn) {
  UIRingWrapContent* r = Make();
  r->SetShowType(1);
  r->InitItem(12);  // 12 items of 30 degrees: one full turn
  Step();
  r->set_targetAngle(45);  // turned back past the first item
  Step(60);
  std::vector<int> shown = Shown(r);
  EXPECT_TRUE(std::find(shown.begin(), shown.end(), 11) != shown.end()) << "the last items come round again";
  const int made = r->objectsMade();
  for (int turn = 1; turn <= 24; ++turn) {
    r->set_targetAngle(45.0f - 15.0f * static_cast<float>(turn) * 2.0f);
    Step(30);
    EXPECT_FALSE(Shown(r).empty());
  }
  EXPECT_EQ(r->objectsMade(), made) << "a full turn reuses the window's objects";
}

TEST_F(RingTest, EditsAloneAndAZeroStep) {
  UIRingWrapContent* r = Make();
  r->InitItem(5);
  r->RemoveItem(2);
  EXPECT_EQ(r->itemCount(), 4);
  EXPECT_EQ(r->Items()[2].Index, 2);
  r->UpdateItemPostion();
  r->ClearItems();
  EXPECT_EQ(r->itemCount(), 0);
  Step(2);
  r->m_OneItemAngle = 0;
  r->m_ItemOffsetAngle = 0;
  r->InitItem(3);
  r->set_targetAngle(30);
  Step(10);
  EXPECT_EQ(r->GetFirstIndex(), 0);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

// A ring of five items, four in view, reached by the scripts as `R`.
class RingScript : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    ui::InstallLists();
    Start();
    engine::GameObject* canvas = GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    GameObject* root = GameObject::Create("Ring", true);
    root->transform()->SetParent(canvas->transform(), false);
    GameObject* content = GameObject::Create("Content", true);
    content->transform()->SetParent(root->transform(), false);
    GameObject* cell = GameObject::Create("Cell", true);
    cell->transform()->SetParent(root->transform(), false);
    cell->SetActive(false);
    ring = root->AddComponent<UIRingWrapContent>();
    ring->m_Content.set(content->rectTransform());
    ring->m_ItemPrefab.set(cell->transform());
    ring->m_Radius = 100;
    ring->m_OneItemAngle = 20;
    ring->m_ViewItemNum = 4;
    ring->InitItem(5);
    S().SetGlobal("R", ring);
    ASSERT_TRUE(Run("bound = {}\n"
                    "function Rebind(self, obj, index) bound[#bound + 1] = index end\n"));
  }
  UIRingWrapContent* ring = nullptr;
};

// Indices below the ring's first one are the caller's mistake and come back
// to it as an error, changing nothing; indices past the end do nothing.
TEST_F(RingScript, IndicesBelowTheFirstAreReportedToTheScriptAndChangeNothing) {
  struct Row {
    const char* call;
    bool raises;
    int count;  // records after the call
    int rebinds;
  } rows[] = {
      {"R:RemoveItem(-1)", true, 5, 0},
      {"R:UpdateItemData(0)", true, 5, 0},
      {"R:UpdateItemData(-3, Rebind)", true, 5, 0},
      {"R:RemoveItem(5)", false, 5, 0},
      {"R:UpdateItemData(6, Rebind)", false, 5, 0},
      {"R:UpdateItemData(1, Rebind)", false, 5, 1},
      {"R:RemoveItem(0)", false, 4, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    ASSERT_TRUE(Run(std::string("ok, err = pcall(function() ") + row.call + " end)\n"
                    "err = tostring(err)\n"
                    "n = #bound"));
    EXPECT_EQ(S().GetGlobal("ok").AsBool(), !row.raises);
    if (row.raises) {
      EXPECT_NE(Str("err").find("is out of range"), std::string::npos) << Str("err");
    }
    EXPECT_EQ(ring->itemCount(), row.count);
    EXPECT_EQ(Num("n"), row.rebinds);
  }
  ASSERT_TRUE(Run("first = bound[1]"));
  EXPECT_EQ(Num("first"), 0.0) << "item 1 is the record at position 0";
}


// An item angle of no number from a script leaves the window where it was:
// the first index reads 0 and the records in view keep their objects.
TEST_F(RingScript, AnItemAngleOfNoNumberKeepsTheWindowAtItsStart) {
  struct Row {
    const char* setup;
    int shown;  // a Loop ring also shows the last record before its first
  } rows[] = {
      {"R.OneItemAngle = 0/0", 4},
      {"R.OneItemAngle = 0/0 R:SetShowType(1)", 5},
      {"R.OneItemAngle = 20 R.ItemOffsetAngle = 0/0", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setup);
    ASSERT_TRUE(Run(std::string("R.OneItemAngle = 20 R.ItemOffsetAngle = 0 R:SetShowType(0) R:InitItem(5) ") +
                    row.setup + " R:AddItem()"));
    EXPECT_EQ(ring->GetFirstIndex(), 0);
    int shown = 0;
    for (const auto& item : ring->Items())
      if (item.ItemObj && item.ItemObj->activeSelf()) ++shown;
    EXPECT_EQ(shown, row.shown);
  }
}

}  // namespace
