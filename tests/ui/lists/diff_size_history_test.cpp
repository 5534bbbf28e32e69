// The variable-size list in its chat-like use and under long drags: history
// inserted above with the index shift and the content offset that keeps the
// rows in view, new items appended below, the cool-down of each edge and
// the script's requests; and a list of long and short items dragged both
// ways, whose recycled cells always take their own record's size and place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/input/pointer.h"
#include "engine/ui/scrollbar.h"
#include "list_fixture.h"
#include "lua/state.h"
#include "ui/lists/ui_diff_size_warp_content.h"
#include "ui/text/re_scroll_rect.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using ui::UIDiffSizeWarpContent;

constexpr int kTop = 0, kBottom = 2;

class DiffSizeHistoryTest : public liststest::ListTest {
 protected:
  void Build(const std::vector<float>& heights) {
    sr = MakeScrollView<ui::ReScrollRect>(true);
    bar = Rect(root, "Bar", {1, 0}, {1, 1}, {10, 0})->AddComponent<engine::Scrollbar>();
    bar->direction = engine::Scrollbar::Direction::BottomToTop;
    sr->set_verticalScrollbar(bar);
    GameObject* cell = MakeCell("Cell", {400, 10});
    list = root->AddComponent<UIDiffSizeWarpContent>();
    list->itemPrefab.set(cell->transform());
    list->needMoveTop = false;
    for (std::size_t i = 0; i < heights.size(); ++i)
      list->AddItem(static_cast<std::int32_t>(i), Vector2(400.0f, heights[i]));
    Step();
  }
  // A drag that the scroll view reports from one screen height to another,
  // ending where the content stands now.
  void EndDragAt(float fromY, float toY) {
    engine::PointerEventData begin, end;
    begin.position = {400.0f, fromY};
    end.position = {400.0f, toY};
    sr->OnPointerDownWithParam.Invoke(begin);
    sr->OnPointerUpWithParam.Invoke(end);
  }
  std::vector<int> Indexes() const {
    std::vector<int> out;
    for (const ui::ListItemData& r : list->Items()) out.push_back(r.index);
    return out;
  }
  // Every shown object stands at its record's place with its record's height.
  void ExpectCellsMatchTheirRecords() const {
    for (const ui::ListItemData& r : list->Items()) {
      if (!r.ItemPoolCtrl) continue;
      const engine::RectTransform* rt = r.ItemPoolCtrl->gameObject()->rectTransform();
      EXPECT_FLOAT_EQ(rt->sizeDelta().y, r.itemSize.y) << "record " << r.index;
      EXPECT_EQ(rt->anchoredPosition(), list->GetItemPosition(r.index)) << "record " << r.index;
    }
  }
  void Wait(float seconds) { Step(static_cast<int>(std::ceil(seconds * 60.0f)) + 1); }

  ui::ReScrollRect* sr = nullptr;
  engine::Scrollbar* bar = nullptr;
  UIDiffSizeWarpContent* list = nullptr;
  lua::State lua;
};

TEST_F(DiffSizeHistoryTest, HistoryGoesInAboveWithShiftedIndexesAndTheRowsStayDragLower) {
  Build(std::vector<float>(20, 50.0f));
  ASSERT_TRUE(lua.DoString("ASKED = 0; function Ask() ASKED = ASKED + 1 end"));
  list->onLoadHistoryItemLua = lua.GetFunction("Ask");
  list->AddItem(0, Vector2(400, 80), kTop);
  list->AddItem(1, Vector2(400, 30), kTop);
  ASSERT_EQ(list->TopItems().size(), 2u);
  // Pulled 40 past the top: the bar stands at 1.
  content->SetAnchoredPosition({0, -40});
  Step();
  ASSERT_EQ(bar->value(), 1.0f);
  EndDragAt(300, 260);
  Step(5);
  EXPECT_EQ(list->Items().size(), 20u) << "the batch waits 0.2 s";
  Wait(0.2f);
  ASSERT_EQ(list->Items().size(), 22u);
  std::vector<int> want(22);
  for (int i = 0; i < 22; ++i) want[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(Indexes(), want);
  EXPECT_FLOAT_EQ(list->Items()[0].itemSize.y, 80.0f);
  EXPECT_FLOAT_EQ(list->Items()[1].itemSize.y, 30.0f);
  EXPECT_TRUE(list->TopItems().empty());
  EXPECT_EQ(lua.GetGlobal("ASKED").AsNumber(), 0) << "pending history is inserted without asking";
  EXPECT_FLOAT_EQ(content->sizeDelta().y, 20 * 50.0f + 110.0f);
  // The content moved by the batch's height less the drag: -40 + 110 - 40.
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 30.0f);
  Step();
  ExpectCellsMatchTheirRecords();

  // Within the cool-down a second pull does nothing; the item added meanwhile waits.
  list->AddItem(0, Vector2(400, 20), kTop);
  content->SetAnchoredPosition({0, -10});
  Step();
  EndDragAt(300, 290);
  Wait(0.3f);
  EXPECT_EQ(list->Items().size(), 22u);
  EXPECT_EQ(list->TopItems().size(), 1u);
  // After it the waiting item goes in; the next pull, with nothing waiting, asks the script.
  Wait(1.0f);
  content->SetAnchoredPosition({0, -10});
  Step();
  EndDragAt(300, 290);
  Wait(0.3f);
  EXPECT_EQ(list->Items().size(), 23u);
  EXPECT_EQ(lua.GetGlobal("ASKED").AsNumber(), 0);
  Wait(1.0f);
  content->SetAnchoredPosition({0, -10});
  Step();
  EndDragAt(300, 290);
  Wait(0.3f);
  EXPECT_EQ(lua.GetGlobal("ASKED").AsNumber(), 1);
  EXPECT_EQ(list->Items().size(), 23u);
}

// The panel of the list is hidden while a pull waits: the pulled batch and
// the edge's cool-down outlive the hidden frames. Once shown again the batch
// waits for the next pull, and that pull (or one with nothing waiting) works.
TEST_F(DiffSizeHistoryTest, ListHiddenWhileAPullWaitsKeepsTheBatchAndTheEdgesWorkWhenShown) {
  Build(std::vector<float>(20, 50.0f));
  ASSERT_TRUE(lua.DoString("OLD, NEW = 0, 0; function Old() OLD = OLD + 1 end; function New() NEW = NEW + 1 end"));
  list->onLoadHistoryItemLua = lua.GetFunction("Old");
  list->onLoadNewItemLua = lua.GetFunction("New");
  list->AddItem(0, Vector2(400, 80), kTop);
  list->AddItem(1, Vector2(400, 30), kTop);
  content->SetAnchoredPosition({0, -40});
  Step();
  ASSERT_EQ(bar->value(), 1.0f);
  EndDragAt(300, 260);
  // The bottom edge is pulled too, with nothing waiting there: the script is asked.
  bar->set_value(0.0f);
  Step();
  ASSERT_EQ(bar->value(), 0.0f);
  EndDragAt(300, 340);
  ASSERT_EQ(lua.GetGlobal("NEW").AsNumber(), 1);
  Step(2);
  ASSERT_EQ(list->Items().size(), 20u) << "the batch waits 0.2 s";
  root->SetActive(false);
  Wait(1.5f);
  root->SetActive(true);
  Step();
  EXPECT_EQ(list->Items().size(), 20u);
  ASSERT_EQ(list->TopItems().size(), 2u) << "the batch waits again for the next pull";
  EXPECT_FLOAT_EQ(list->TopItems()[0].itemSize.y, 80.0f);
  EXPECT_FLOAT_EQ(list->TopItems()[1].itemSize.y, 30.0f);

  content->SetAnchoredPosition({0, -40});
  Step();
  ASSERT_EQ(bar->value(), 1.0f);
  EndDragAt(300, 260);
  Wait(0.3f);
  ASSERT_EQ(list->Items().size(), 22u);
  std::vector<int> want(22);
  for (int i = 0; i < 22; ++i) want[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(Indexes(), want);
  EXPECT_FLOAT_EQ(list->Items()[0].itemSize.y, 80.0f);
  EXPECT_TRUE(list->TopItems().empty());
  EXPECT_EQ(lua.GetGlobal("OLD").AsNumber(), 0);
  bar->set_value(0.0f);
  Step();
  EndDragAt(300, 340);
  EXPECT_EQ(lua.GetGlobal("NEW").AsNumber(), 2) << "the bottom edge asks again";
  Step();
  ExpectCellsMatchTheirRecords();
}

TEST_F(DiffSizeHistoryTest, NewItemsAreNumberedAfterTheOldOnesAndOnlyAnEdgeAsks) {
  Build(std::vector<float>(10, 50.0f));
  ASSERT_TRUE(lua.DoString("NEW, OLD = 0, 0; function New() NEW = NEW + 1 end; function Old() OLD = OLD + 1 end"));
  list->onLoadNewItemLua = lua.GetFunction("New");
  list->onLoadHistoryItemLua = lua.GetFunction("Old");
  // Not quite at an edge: nothing is asked.
  bar->set_value(0.999f);
  Step();
  EndDragAt(300, 340);
  Wait(0.3f);
  EXPECT_EQ(lua.GetGlobal("NEW").AsNumber(), 0);
  EXPECT_EQ(lua.GetGlobal("OLD").AsNumber(), 0);
  // At the bottom with nothing waiting the script is asked.
  bar->set_value(0.0f);
  Step();
  ASSERT_EQ(bar->value(), 0.0f);
  EndDragAt(300, 340);
  Wait(0.3f);
  EXPECT_EQ(lua.GetGlobal("NEW").AsNumber(), 1);
  // Two new items wait; the next pull past the bottom appends them after the ten.
  list->AddItem(0, Vector2(400, 60), kBottom);
  list->AddItem(1, Vector2(400, 70), kBottom);
  Wait(1.0f);
  bar->set_value(0.0f);
  Step();
  const float before = content->anchoredPosition().y;
  EndDragAt(300, 330);
  Wait(0.3f);
  ASSERT_EQ(list->Items().size(), 12u);
  EXPECT_EQ(list->Items()[10].index, 10);
  EXPECT_EQ(list->Items()[11].index, 11);
  EXPECT_FLOAT_EQ(list->Items()[11].itemSize.y, 70.0f);
  EXPECT_EQ(lua.GetGlobal("NEW").AsNumber(), 1);
  EXPECT_FLOAT_EQ(content->sizeDelta().y, 10 * 50.0f + 130.0f);
  // The content moves on by the first new item and the drag: 60 + 30.
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, before + 90.0f);
  Step();
  ExpectCellsMatchTheirRecords();
}

TEST_F(DiffSizeHistoryTest, RecycledCellsOfLongAndShortItemsNeverOverlap) {
  std::vector<float> heights;
  for (int i = 0; i < 400; ++i) heights.push_back(i % 2 == 0 ? 180.0f : 40.0f);
  Build(heights);
  const float barSize = bar->size();
  std::size_t most = 0;
  std::int32_t farthest = 0;
  for (int round = 0; round < 2; ++round) {
    for (const float dir : {1.0f, -1.0f}) {
      engine::Input::InjectPointerDown(0, Vector2(400.0f, 300.0f));
      Step();
      for (int f = 1; f <= 30; ++f) {
        engine::Input::InjectPointerMove(0, Vector2(400.0f, 300.0f + dir * 90.0f * static_cast<float>(f)));
        Step();
        ExpectCellsMatchTheirRecords();
        // Shown neighbours: each one's bottom is the next one's top.
        std::vector<const ui::ListItemData*> shown;
        for (const ui::ListItemData& r : list->Items())
          if (r.ItemPoolCtrl) shown.push_back(&r);
        most = std::max(most, shown.size());
        farthest = std::max(farthest, list->GetFirstIndex());
        for (std::size_t k = 1; k < shown.size(); ++k) {
          const float prevTop = shown[k - 1]->ItemPoolCtrl->gameObject()->rectTransform()->anchoredPosition().y;
          const float top = shown[k]->ItemPoolCtrl->gameObject()->rectTransform()->anchoredPosition().y;
          EXPECT_FLOAT_EQ(prevTop - top, shown[k - 1]->itemSize.y);
        }
        EXPECT_FLOAT_EQ(bar->size(), barSize) << "the sizes are known: the bar never jumps";
      }
      engine::Input::InjectPointerUp(0, Vector2(400.0f, 300.0f + dir * 2700.0f));
      Step();
    }
  }
  EXPECT_GT(farthest, 20) << "the drags went a long way down the list";
  EXPECT_GE(most, 3u);
  EXPECT_LE(most, 6u) << "only the window holds objects";
  EXPECT_LE(list->Pool()->GetAllCount(), 8) << "the pool holds about one view of cells";
}

}  // namespace
