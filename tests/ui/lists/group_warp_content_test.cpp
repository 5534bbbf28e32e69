// The grouped recycling list: running numbers, open and close heights, the
// sticky header following its group's end, and two lists on templates of
// one name keeping their pools apart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/facade.h"
#include "core/game_manager.h"
#include "core/pools/pool_module.h"
#include "list_fixture.h"
#include "ui/lists/ui_group_warp_content.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using ui::UIGroupWarpContent;

class GroupTest : public liststest::ListTest {
 protected:
  UIGroupWarpContent* Make() {
    MakeScrollView(true);
    GameObject* item = MakeCell("Item", {400, 40});
    GameObject* header = MakeCell("Header", {400, 60});
    auto* g = root->AddComponent<UIGroupWarpContent>();
    g->cellHeight = 40;
    g->headerHeight = 60;
    g->heightSpace = 10;
    g->viewPixel = 300;
    g->scrollRect.set(scroll);
    g->content.set(content);
    g->goItemPrefab.set(item->transform());
    g->goHeaderPrefab.set(header->transform());
    g->onInitializeItem = [this](GameObject*, const std::string& name, std::int32_t index, bool open) {
      fills.push_back(name + std::to_string(index) + (open ? "+" : ""));
    };
    return g;
  }
  // The local y of the object showing group g's header (NaN without one).
  static float HeaderY(const UIGroupWarpContent* g, int group) {
    const auto& h = g->Groups()[static_cast<std::size_t>(group)];
    return h.ItemPoolCtrl ? h.ItemPoolCtrl->gameObject()->transform()->localPosition().y : std::nanf("");
  }
  std::vector<std::string> fills;
};

TEST_F(GroupTest, RunningNumbersAndHeights) {
  UIGroupWarpContent* g = Make();
  g->Init({2, 0, 3});
  EXPECT_FLOAT_EQ(content->sizeDelta().y, 3 * 60 + 2 * 10);
  struct Row {
    int item, group, inGroup;
  } rows[] = {{0, 0, 0}, {1, 0, 1}, {2, 2, 0}, {4, 2, 2}, {5, -1, -1}, {-1, -1, -1}};
  for (const Row& r : rows) {
    EXPECT_EQ(g->GetItemGroupId(r.item), r.group) << r.item;
    EXPECT_EQ(g->GetItemIndexInGroup(r.item), r.inGroup) << r.item;
  }
  EXPECT_EQ(g->GetGroupCount(2), 3);
  EXPECT_EQ(g->GetGroupCount(3), -1);
  fills.clear();
  g->ClickHeader(2);
  EXPECT_FLOAT_EQ(g->Groups()[2].BoundY, 60 + 3 * (40 + 10));
  EXPECT_FLOAT_EQ(content->sizeDelta().y, 3 * 60 + 2 * 10 + 3 * 50);
  // Rows: headers at 0, 70, 140, items at 210, 260, 310; the window ends 300 below the top.
  EXPECT_EQ(fills, (std::vector<std::string>{"Header2+", "Item2", "Item3"}));
  g->ClickHeader(2);
  EXPECT_FLOAT_EQ(g->Groups()[2].BoundY, 60);
  EXPECT_FLOAT_EQ(content->sizeDelta().y, 3 * 60 + 2 * 10);
  EXPECT_EQ(g->ItemPool()->GetActiveCount(), 0) << "closing gives the items back";
  // Adding shifts the later groups' numbers.
  g->AddItem(0, 2);
  EXPECT_EQ(g->GetItemGroupId(4), 2);
  EXPECT_EQ(g->Groups()[2].ChildItemList[0].Index, 4);
  g->DelItem(2, 4);  // more than it holds: nothing
  EXPECT_EQ(g->GetGroupCount(2), 3);
  g->AddHeader(3);
  EXPECT_EQ(g->Groups()[3].ChildItemList[0].Index, 7);
  EXPECT_TRUE(g->Groups()[3].IsOpen);
}

// RefreshAll fills every shown object once: each group's items, then its header.
TEST_F(GroupTest, RefreshAllFillsEachShownObjectOnce) {
  UIGroupWarpContent* g = Make();
  g->Init({2, 0, 3});
  g->ClickHeader(0);
  // Rows: header 0 at 0, items at 70 and 120, headers 1 and 2 at 170 and 240;
  // the window ends 300 below the top.
  fills.clear();
  g->RefreshAll();
  EXPECT_EQ(fills, (std::vector<std::string>{"Item0", "Item1", "Header0+", "Header1", "Header2"}));
}

// A newly taken object is filled at the content's origin and put on its row after.
TEST_F(GroupTest, ANewObjectIsFilledAtTheOriginAndPlacedAfter) {
  UIGroupWarpContent* g = Make();
  std::vector<engine::Vector3> atFill;
  g->onInitializeItem = [&](GameObject* go, const std::string&, std::int32_t, bool) {
    atFill.push_back(go->transform()->localPosition());
  };
  g->Init({2, 0, 3});
  g->ClickHeader(0);
  ASSERT_FALSE(atFill.empty());
  for (const engine::Vector3& p : atFill) EXPECT_EQ(p, engine::Vector3(0.0f)) << p.y;
  // Rows: header 0 at 0, items at 70 and 120, headers 1 and 2 at 170 and 240.
  const auto& items = g->Groups()[0].ChildItemList;
  ASSERT_TRUE(items[1].ItemPoolCtrl);
  EXPECT_FLOAT_EQ(items[1].ItemPoolCtrl->gameObject()->transform()->localPosition().y, -120.0f);
  EXPECT_FLOAT_EQ(HeaderY(g, 2), -240.0f);
}

// The build takes off only the list's own listener before adding it again;
// another owner's listener on the view's value-changed event stays.
TEST_F(GroupTest, TheBuildReplacesOnlyItsOwnScrollListenerOnTheView) {
  UIGroupWarpContent* g = Make();
  int other = 0;
  scroll->onValueChanged.AddListener([&](Vector2) { ++other; });
  g->Init({2, 0, 3});
  g->Init({2, 0, 3});
  EXPECT_EQ(scroll->onValueChanged.ListenerCount(), 2);
  g->ClickHeader(2);
  content->SetAnchoredPosition({0, 200});
  scroll->onValueChanged.Invoke(Vector2(0.0f));
  EXPECT_EQ(other, 1);
  EXPECT_FALSE(g->Groups()[0].ItemPoolCtrl) << "the list's own listener laid the rows out again";
}

TEST_F(GroupTest, TheStickyHeaderFollowsTheRealEndOfItsGroup) {
  UIGroupWarpContent* g = Make();
  g->Init({10, 2});
  g->ClickHeader(0);
  // Rows: header 0 at 0, items at 70 + 50 k; group 0 ends at 570; header 1 at 570.
  struct Row {
    float scrolled, headerY;
  } rows[] = {
      {0, 0},        // its own row in view
      {100, -100},   // scrolled under the top: stays at the top
      {530, -500},   // the group's end pushes it up: at y + BoundY - Height = 560 - 60
  };
  for (const Row& r : rows) {
    content->SetAnchoredPosition({0, r.scrolled});
    scroll->onValueChanged.Invoke(Vector2(0.0f));
    ASSERT_FALSE(std::isnan(HeaderY(g, 0))) << r.scrolled;
    EXPECT_FLOAT_EQ(HeaderY(g, 0), r.headerY) << r.scrolled;
  }
  // Items added to the open group move its end: the header follows it.
  g->AddItem(0, 2);
  content->SetAnchoredPosition({0, 520});
  scroll->onValueChanged.Invoke(Vector2(0.0f));
  EXPECT_FLOAT_EQ(HeaderY(g, 0), -520) << "still at the top, the group now ends at 670";
  content->SetAnchoredPosition({0, 2000});
  scroll->onValueChanged.Invoke(Vector2(0.0f));
  EXPECT_TRUE(std::isnan(HeaderY(g, 0))) << "a group wholly above the view has no header object";
}

TEST_F(GroupTest, TwoListsOnOneTemplateNameKeepTheirPools) {
  GameObject::Create("GameManager");
  auto* gm = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
  ASSERT_NE(gm, nullptr);
  UIGroupWarpContent* a = Make();
  a->Init({3});
  a->ClickHeader(0);
  GameObject* firstRoot = root;
  UIGroupWarpContent* b = Make();
  b->Init({2});
  b->ClickHeader(0);
  ASSERT_NE(a->ItemPool(), b->ItemPool());
  EXPECT_NE(a->HeaderPool(), a->ItemPool()) << "headers come from the header template";
  engine::Object::DestroyImmediate(b);
  Step();
  EXPECT_EQ(a->ItemPool()->GetActiveCount(), 3) << "the other list's items stay on screen";
  for (const auto& item : a->Groups()[0].ChildItemList) {
    ASSERT_TRUE(item.ItemPoolCtrl);
    EXPECT_TRUE(item.ItemPoolCtrl->gameObject()->activeInHierarchy());
    EXPECT_TRUE(item.ItemPoolCtrl->gameObject()->transform()->IsChildOf(firstRoot->transform()));
  }
}

TEST_F(GroupTest, AScrollVisitsOnlyTheRowsAroundTheWindow) {
  UIGroupWarpContent* g = Make();
  g->Init(std::vector<std::int32_t>(100, 100));
  for (int i = 0; i < 100; ++i) g->ClickHeader(i);
  content->SetAnchoredPosition({0, 250000});
  scroll->onValueChanged.Invoke(Vector2(0.0f));
  const int live = g->ItemPool()->GetActiveCount() + g->HeaderPool()->GetActiveCount();
  EXPECT_LE(live, 9) << "300 of view in rows of 50: about seven rows and the sticky header";
  EXPECT_GE(live, 6);
}

}  // namespace
