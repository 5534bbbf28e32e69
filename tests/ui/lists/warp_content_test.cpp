// The fixed-size recycling list on real engine frames: layout and content
// size, the bound window for small and huge lists, adding and removing,
// the scroll-to operations, the press, rest and snap tracking, and drags
// of a 10,000-item list through the event system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/facade.h"
#include "core/game_manager.h"
#include "core/pools/pool_module.h"
#include "list_fixture.h"
#include "ui/lists/ui_warp_content.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using ui::UIWarpContent;
using Arr = UIWarpContent::Arrangement;

class WarpTest : public liststest::ListTest {
 protected:
  UIWarpContent* Make(Arr arr, int perLine, float cell, float space, int viewCount = 5) {
    MakeScrollView(arr == Arr::Vertical);
    GameObject* cell_ = MakeCell("Cell", {cell, cell});
    list = root->AddComponent<UIWarpContent>();
    list->arrangement = arr;
    list->maxPerLine = perLine;
    list->cellWidth = list->cellHeight = cell;
    list->cellWidthSpace = list->cellHeightSpace = space;
    list->viewCount = viewCount;
    list->scrollRect.set(scroll);
    list->content.set(content);
    list->goItemPrefab.set(cell_->transform());
    list->onInitializeItem = [this](GameObject*, std::int32_t index) { filled.push_back(index); };
    return list;
  }
  std::vector<int> Bound() const {
    std::vector<int> out;
    for (std::size_t p = 0; p < list->Items().size(); ++p)
      if (list->Items()[p].ItemPoolCtrl) out.push_back(static_cast<int>(p));
    return out;
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
  }
  int LiveCells() const {
    int n = 0;
    for (int i = 0; i < content->childCount(); ++i) n += content->GetChild(i)->gameObject()->activeSelf() ? 1 : 0;
    return n;
  }
  UIWarpContent* list = nullptr;
  std::vector<std::int32_t> filled;
};

TEST_F(WarpTest, LayoutAndContentSize) {
  struct Case {
    Arr arr;
    int index;
    Vector3 position;
    Vector2 content;  // after 10 items: (width, height)
  } cases[] = {
      // 3 per line, pitch 110: item 7 in line 2, place 1.
      {Arr::Vertical, 7, {110, -220, 0}, {400, 4 * 100 + 3 * 10}},
      {Arr::Horizontal, 7, {220, -110, 0}, {4 * 100 + 4 * 10, 0}},
      {Arr::Ignore, 7, {0, 0, 0}, {400, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.arr));
    SetUp();
    Make(c.arr, 3, 100, 10);
    list->Init(10);
    Step();
    EXPECT_EQ(list->getLocalPositionByIndex(c.index), c.position);
    EXPECT_EQ(content->sizeDelta(), c.content);
  }
}

// A newly taken object stays at the content's origin while it is filled,
// and stands at its item's place once bound.
TEST_F(WarpTest, ANewObjectIsFilledAtTheOriginAndPlacedAfter) {
  Make(Arr::Vertical, 3, 100, 10);
  std::vector<Vector3> atFill;
  list->onInitializeItem = [&](GameObject* go, std::int32_t) { atFill.push_back(go->transform()->localPosition()); };
  list->Init(10);
  ASSERT_EQ(atFill.size(), 10u);
  for (const Vector3& p : atFill) EXPECT_EQ(p, Vector3(0.0f));
  for (int p : Bound())
    EXPECT_EQ(list->Items()[static_cast<std::size_t>(p)].ItemPoolCtrl->gameObject()->transform()->localPosition(),
              list->getLocalPositionByIndex(p));
}

TEST_F(WarpTest, TheWindowIsBoundForSmallAndHugeLists) {
  struct Case {
    int count, line;
    std::vector<int> bound;
  } cases[] = {
      {10, 2, Range(6, 9)},
      {30, 2, Range(6, 20)},
      {10000, 2, Range(6, 20)},
      {10000, 3330, Range(9990, 9999)},
      {30, 20, {}},  // pulled past the end: nothing left in the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " items, line " << c.line);
    SetUp();
    Make(Arr::Vertical, 3, 100, 10);
    list->Init(c.count);
    EXPECT_EQ(Bound(), Range(0, std::min(c.count, 15) - 1)) << "built from line 0";
    list->setUpdateRectItem(c.line);
    EXPECT_EQ(list->GetCurrentScrollPerLineIndex(), c.line);
    EXPECT_EQ(Bound(), c.bound);
    EXPECT_LE(list->Pool()->GetActiveCount(), 15);
    for (int p : c.bound) {
      GameObject* go = list->Items()[static_cast<std::size_t>(p)].ItemPoolCtrl->gameObject();
      EXPECT_EQ(go->name(), "Cell" + std::to_string(p));
      EXPECT_EQ(go->transform()->localPosition(), list->getLocalPositionByIndex(p));
    }
  }
}

// The window moving back as well as forward, by one line and by more than
// its length: exactly its lines hold objects, each object where its item
// stands, and no other object is out of the pool.
TEST_F(WarpTest, TheWindowMovingBackBindsExactlyItsLines) {
  struct Case {
    int from, to;
    std::vector<int> bound;  // 3 per line, 5 lines of 30 items
  } cases[] = {
      {3, 2, Range(6, 20)}, {4, 2, Range(6, 20)}, {8, 2, Range(6, 20)}, {1, 0, Range(0, 14)},
      {5, 0, Range(0, 14)}, {9, 5, Range(15, 29)}, {2, 3, Range(9, 23)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.from << " to " << c.to);
    SetUp();
    Make(Arr::Vertical, 3, 100, 10);
    list->Init(30);
    list->setUpdateRectItem(c.from);
    filled.clear();
    list->setUpdateRectItem(c.to);
    EXPECT_EQ(Bound(), c.bound);
    EXPECT_EQ(LiveCells(), static_cast<int>(c.bound.size()));
    EXPECT_EQ(list->Pool()->GetActiveCount(), static_cast<int>(c.bound.size()));
    for (int p : c.bound) {
      GameObject* go = list->Items()[static_cast<std::size_t>(p)].ItemPoolCtrl->gameObject();
      EXPECT_EQ(go->name(), "Cell" + std::to_string(p));
      EXPECT_EQ(go->transform()->localPosition(), list->getLocalPositionByIndex(p));
    }
    // Only the items that entered the window are filled.
    for (int index : filled) EXPECT_TRUE(index < c.from * 3 || index >= (c.from + 5) * 3) << index;
  }
}

TEST_F(WarpTest, FirstVisibleLine) {
  Make(Arr::Vertical, 1, 100, 10);
  list->Init(50);
  struct Row {
    float y;
    int line;
  } rows[] = {{-30, 0}, {0, 0}, {109, 0}, {110, 1}, {250, 2}};
  for (const Row& r : rows) {
    content->SetAnchoredPosition({0, r.y});
    EXPECT_EQ(list->GetFirstVisibleLine(), r.line) << r.y;
  }
}

TEST_F(WarpTest, AddingAndRemovingItems) {
  Make(Arr::Vertical, 1, 100, 10);
  list->Init(10);
  Step();
  filled.clear();
  list->AddItem(11);  // past the end: ignored
  list->DelItem(10);
  EXPECT_EQ(list->itemCount(), 10);
  list->DelItem(0);
  EXPECT_EQ(list->itemCount(), 9);
  EXPECT_EQ(list->Items().size(), 9u);
  Step();
  EXPECT_EQ(filled, Range(0, 4)) << "the next frame fills every bound item again";
  filled.clear();
  list->AddItem(9);
  EXPECT_EQ(list->itemCount(), 10);
  Step();
  EXPECT_TRUE(filled.empty()) << "items before the added one stay as they are";
  list->UpdateItem(30);  // not bound: nothing
  Step();
  EXPECT_TRUE(filled.empty());
  list->UpdateItem(3);
  Step();
  EXPECT_EQ(filled, Range(0, 4)) << "an update fills every bound item again";
  filled.clear();
  list->UpdateItem(2);
  list->Refresh();
  EXPECT_EQ(filled, Range(0, 4)) << "a refresh fills every bound item at once";
  filled.clear();
  Step();
  EXPECT_EQ(filled, Range(0, 4)) << "and leaves the pass that was due";
  filled.clear();
  Step();
  EXPECT_TRUE(filled.empty());
}

// A fill that marks its own item again (an owner that calls UpdateItem
// from its fill) is done with the pass: later frames fill nothing more. A
// fill that adds an item cuts the pass short, and the items the addition
// marked are filled in the next frame, once.
TEST_F(WarpTest, MarksMadeByTheFillsThemselvesEndWithThePass) {
  Make(Arr::Vertical, 1, 100, 10);
  bool addOnce = false;
  list->onInitializeItem = [this, &addOnce](GameObject*, std::int32_t index) {
    filled.push_back(index);
    list->UpdateItem(index);
    if (addOnce) {
      addOnce = false;
      list->AddItem(0);
    }
  };
  list->Init(10);
  Step();
  filled.clear();
  list->UpdateItem(2);
  Step();
  EXPECT_EQ(filled, Range(0, 4));
  filled.clear();
  Step(3);
  EXPECT_TRUE(filled.empty()) << "no refill in every later frame";

  list->UpdateItem(2);
  addOnce = true;
  Step();
  EXPECT_EQ(filled, std::vector<int>{0}) << "the addition ends the pass";
  filled.clear();
  Step();
  EXPECT_EQ(filled, Range(0, 4)) << "what it marked is filled in the next frame";
  filled.clear();
  Step(3);
  EXPECT_TRUE(filled.empty());
  EXPECT_EQ(list->itemCount(), 11);
}

TEST_F(WarpTest, ClearedItemsStartAgainFromIndexZero) {
  Make(Arr::Vertical, 1, 100, 10);
  list->Init(10);
  list->ClearItems();
  EXPECT_TRUE(Bound().empty());
  EXPECT_EQ(list->Pool()->GetActiveCount(), 0);
  filled.clear();
  list->AddItem(0);
  list->AddItem(1);
  EXPECT_EQ(list->Items().size(), 2u);
  EXPECT_EQ(list->Items()[0].Index, 0);
  EXPECT_EQ(list->Items()[1].Index, 1);
  EXPECT_EQ(Bound(), Range(0, 1));
  EXPECT_EQ(filled, Range(0, 1));
}

TEST_F(WarpTest, TheBuildReplacesOnlyItsOwnScrollListener) {
  Make(Arr::Vertical, 1, 100, 10);
  int other = 0;
  scroll->onValueChanged.AddListener([&](Vector2) { ++other; });
  list->Init(20);
  list->Init(20);
  EXPECT_EQ(scroll->onValueChanged.ListenerCount(), 2);
  content->SetAnchoredPosition({0, 10});
  scroll->set_verticalNormalizedPosition(0.5f);
  EXPECT_GT(other, 0) << "another owner's listener still hears the view";
}

TEST_F(WarpTest, ScrollToOffsetWithAsManyItemsAsVisibleOnesGivesANumber) {
  for (Arr arr : {Arr::Vertical, Arr::Horizontal}) {
    SCOPED_TRACE(static_cast<int>(arr));
    SetUp();
    Make(arr, 1, 100, 0);
    list->visibleCount = 5;
    list->offsetForVisible = 0;
    list->Init(5);
    list->AimAtFirstPos(3);
    const float pos = arr == Arr::Vertical ? scroll->verticalNormalizedPosition() : scroll->horizontalNormalizedPosition();
    EXPECT_FALSE(std::isnan(pos));
    EXPECT_FALSE(std::isnan(content->anchoredPosition().x));
    EXPECT_FALSE(std::isnan(content->anchoredPosition().y));
  }
}

TEST_F(WarpTest, AimingScrollsToTheSlots) {
  Make(Arr::Vertical, 1, 100, 0);
  list->visibleCount = 3;  // 300 high
  list->Init(20);
  struct Row {
    const char* what;
    int op, k;
    float anchoredY;
  } rows[] = {
      {"first slot", 0, 1, 0},   {"first slot", 0, 8, 700},  {"last slot", 1, 8, 500},
      {"middle slot", 2, 8, 600}, {"past the end", 0, 21, 600}, {"clamped to the end", 0, 20, 1700},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.op == 0) list->AimAtFirstPos(r.k);
    else if (r.op == 1) list->AimAtEndPos(r.k);
    else list->AimAtCenterPos(r.k);
    EXPECT_NEAR(content->anchoredPosition().y, r.anchoredY, 1e-3f);
  }
  // The saved position moves by the distance between the items, on the list's axis.
  list->AimAtLastPos(4, 6, Vector2(0.0f, 300.0f));
  EXPECT_NEAR(content->anchoredPosition().y, 500.0f, 1e-3f);
}

// With three items a line the aim operations step by the item's line: item
// 8 stands in line 2 (its first slot 200 down), and 60 items are 20 lines.
TEST_F(WarpTest, AimingAListOfSeveralItemsALineStepsByLines) {
  Make(Arr::Vertical, 3, 100, 0);
  list->visibleCount = 3;  // 300 high
  list->Init(60);
  struct Row {
    const char* what;
    int op, k;
    float anchoredY;
  } rows[] = {
      {"first slot", 0, 8, 200}, {"last slot", 1, 8, 0}, {"middle slot", 2, 14, 300}, {"the last item", 0, 60, 1700},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.op == 0) list->AimAtFirstPos(r.k);
    else if (r.op == 1) list->AimAtEndPos(r.k);
    else list->AimAtCenterPos(r.k);
    EXPECT_NEAR(content->anchoredPosition().y, r.anchoredY, 1e-3f);
  }
}

TEST_F(WarpTest, AJumpToAFarItemShowsItsLineInTheSameFrame) {
  Make(Arr::Vertical, 3, 100, 10);
  list->visibleCount = 3;
  list->Init(10000);
  Step();
  filled.clear();
  list->AimAtFirstPos(10000);  // item 9,999 counted from 1
  const std::vector<int> bound = Bound();
  ASSERT_FALSE(bound.empty());
  EXPECT_TRUE(std::find(bound.begin(), bound.end(), 9999) != bound.end()) << "no frame goes by first";
  EXPECT_TRUE(std::find(filled.begin(), filled.end(), 9999) != filled.end());
  GameObject* go = list->Items()[9999].ItemPoolCtrl->gameObject();
  EXPECT_EQ(go->name(), "Cell9999");
  EXPECT_EQ(go->transform()->localPosition(), list->getLocalPositionByIndex(9999));
}

TEST_F(WarpTest, DraggingTenThousandItemsFillsOnlyTheItemsThatEnterTheView) {
  Make(Arr::Vertical, 3, 100, 10);
  list->Init(10000);
  Step();
  std::set<int> inView;
  for (int p : Bound()) inView.insert(p);
  filled.clear();
  engine::Input::InjectPointerDown(0, {400, 200});
  Step();
  for (int frame = 1; frame <= 60; ++frame) {
    engine::Input::InjectPointerMove(0, {400.0f, 200.0f + 40.0f * static_cast<float>(frame)});
    Step();
    EXPECT_LE(LiveCells(), list->viewCount * 3);
    for (int index : filled) EXPECT_FALSE(inView.count(index)) << index << " was in view already";
    for (int index : filled) inView.insert(index);
    const std::vector<int> bound = Bound();
    inView = std::set<int>(bound.begin(), bound.end());
    filled.clear();
  }
  engine::Input::InjectPointerUp(0, {400, 2600});
  Step();
  EXPECT_GT(list->GetCurrentScrollPerLineIndex(), 15);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST_F(WarpTest, OnlyPressesOnTheListCountAndTheStopComesOncePerPress) {
  Make(Arr::Vertical, 1, 100, 10);
  list->Init(20);
  int begun = 0, stopped = 0;
  list->onBeginDrag = [&] { ++begun; };
  list->onStop = [&] { ++stopped; };
  Step();
  engine::Input::InjectTap(0, {20, 20});  // far from the list
  Step(3);
  EXPECT_EQ(begun, 0);
  EXPECT_EQ(stopped, 0);
  engine::Input::InjectTap(0, {400, 300});
  Step(3);
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(stopped, 1) << "a tap that does not move the list ends with the stop";
}

// The motion is the content's in the list's own view: a list whose whole
// screen slides (a panel moving in) still reports its rest after a tap.
TEST_F(WarpTest, AListWhoseScreenMovesStillComesToRest) {
  Make(Arr::Vertical, 1, 100, 10);
  list->Init(20);
  int stopped = 0;
  list->onStop = [&] { ++stopped; };
  Step();
  engine::Input::InjectTap(0, {400, 300});
  for (int i = 0; i < 10; ++i) {
    root->transform()->SetPosition(root->transform()->position() + Vector3(3, 0, 0));
    Step();
  }
  EXPECT_EQ(stopped, 1);
}

TEST_F(WarpTest, TheSnapMovesOnlyItsAxesAndIgnoresFreePooledObjects) {
  Make(Arr::Vertical, 1, 100, 10);
  list->lerpType = UIWarpContent::LerpType::Vertical;
  list->CanLerp = true;
  list->Init(3);  // the pool keeps a free clone or more under the content
  Step();
  const float x = content->position().x;
  content->SetAnchoredPosition({0, 40});
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_FLOAT_EQ(content->position().x, x);
  EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.5f) << "back to the first cell";
  const int nearest = list->GetCurrentLerpIndex();
  ASSERT_GE(nearest, 0);
  EXPECT_TRUE(content->GetChild(nearest)->gameObject()->activeSelf());
}

TEST_F(WarpTest, ADestroyedListUnregistersItsPool) {
  GameObject::Create("GameManager");
  auto* gm = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
  auto* module = dynamic_cast<core::PoolModule*>(gm->FindGameModule("PoolModule"));
  ASSERT_NE(module, nullptr);
  Make(Arr::Vertical, 1, 100, 10);
  list->Init(5);
  const std::string name = list->PoolName();
  EXPECT_EQ(name, "Cell" + std::to_string(list->GetInstanceID()));
  EXPECT_TRUE(module->CheckPoolExist(name));
  engine::Object::DestroyImmediate(list);
  EXPECT_FALSE(module->CheckPoolExist(name));
}

}  // namespace
