// The snapping list on five authored slots under a canvas: the fills and
// selections of its set-up and of single steps both ways, the ring of data
// indices with its empty entries, clicks that take several fast steps, and
// the guards: no data, a refused click, fewer than three children. The
// callbacks are real script functions that note "<object>:<index>[:<sel>]".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "script/script_fixture.h"
#include "ui/scroll/install_scroll.h"
#include "ui/scroll/ring_scroll_view_2d.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using ui::RingScrollView2D;
using Log = std::vector<std::string>;

class SnappingListTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    ui::InstallScroll();
    Start();
    ASSERT_TRUE(Run("CALLS = {} "
                    "function Fill(go, i) CALLS[#CALLS + 1] = go.name .. ':' .. i end "
                    "function Sel(go, i, on) CALLS[#CALLS + 1] = go.name .. ':' .. i .. ':' .. tostring(on) end"));
    canvas = GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
  }
  // A list of `n` children C0.. at their slots: 100 apart, growing in width and scale.
  RingScrollView2D* Make(int n) {
    children.clear();
    root = GameObject::Create("List", true);
    root->transform()->SetParent(canvas->transform(), false);
    for (int i = 0; i < n; ++i) {
      GameObject* c = GameObject::Create("C" + std::to_string(i), true);
      c->transform()->SetParent(root->transform(), false);
      c->rectTransform()->SetAnchoredPosition({0.0f, 100.0f * static_cast<float>(i)});
      c->rectTransform()->SetSizeDelta({100.0f + 10.0f * static_cast<float>(i), 50.0f});
      c->transform()->SetLocalScale(Vector3(1.0f + 0.1f * static_cast<float>(i)));
      children.push_back(c);
    }
    auto* list = root->AddComponent<RingScrollView2D>();
    list->onInitializeItemLua = S().GetFunction("Fill");
    list->onItemSelectedLua = S().GetFunction("Sel");
    return list;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  Log Calls() {
    Log out;
    lua::LuaTable t = S().GetGlobal("CALLS").AsTable();
    for (std::size_t i = 1; i <= t.Length(); ++i) out.push_back(t.Get<std::string>(static_cast<int>(i)));
    Run("CALLS = {}");
    return out;
  }
  std::vector<GameObject*> View(RingScrollView2D* list) { return list->viewObjects(); }
  GameObject* C(int i) { return children[static_cast<std::size_t>(i)]; }

  GameObject* canvas = nullptr;
  GameObject* root = nullptr;
  std::vector<GameObject*> children;
};

TEST_F(SnappingListTest, SetUpAndOneStepEachWay) {
  struct Case {
    int direction;  // 0: the set-up alone
    Log calls;      // from the step's start to its end
    std::vector<int> view;
    int head, tail;
  } cases[] = {
      {0, {}, {3, 2, 1}, 0, 4},
      {1, {"C0:3", "C3:0:false", "C2:1:true"}, {2, 1, 0}, 4, 3},
      {2, {"C4:7", "C3:0:false", "C4:7:true"}, {4, 3, 2}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    RingScrollView2D* list = Make(5);
    list->InitItems(8);
    EXPECT_EQ(Calls(), (Log{"C1:2", "C2:1", "C3:0", "C3:0:true"}));
    if (c.direction != 0) {
      list->OnButtonClicked(c.direction);
      EXPECT_TRUE(list->GetMoveFlag());
      Frames(20);
      EXPECT_FALSE(list->GetMoveFlag());
      EXPECT_EQ(Calls(), c.calls);
    }
    std::vector<GameObject*> want;
    for (int i : c.view) want.push_back(C(i));
    EXPECT_EQ(View(list), want);
    EXPECT_FALSE(C(c.head)->activeSelf());
    EXPECT_FALSE(C(c.tail)->activeSelf());
    // The shown items stand exactly on their slots: view position k is slot 3 - k.
    for (std::size_t k = 0; k < want.size(); ++k) {
      const float slot = static_cast<float>(3 - k);
      EXPECT_EQ(want[k]->rectTransform()->anchoredPosition(), Vector2(0.0f, 100.0f * slot));
      EXPECT_EQ(want[k]->rectTransform()->sizeDelta(), Vector2(100.0f + 10.0f * slot, 50.0f));
    }
  }
}

TEST_F(SnappingListTest, ScalesTweenToTheSlotsWholeScale) {
  RingScrollView2D* list = Make(5);
  list->InitItems(8);
  list->OnButtonClicked(1);
  Frames(30);
  // C3 went from slot 3 to slot 4, C2 from 2 to 3: each takes its slot's scale, depth included.
  EXPECT_LT(glm::length(C(2)->transform()->localScale() - Vector3(1.3f)), 1e-4f);
  EXPECT_LT(glm::length(C(1)->transform()->localScale() - Vector3(1.2f)), 1e-4f);
}

TEST_F(SnappingListTest, EmptyEntriesAreSteppedOverAndNoDataStops) {
  RingScrollView2D* list = Make(5);
  list->InitItems(3);  // a ring of 5: entries 3 and 4 are empty
  Calls();
  list->OnButtonClicked(2);
  Frames(120);
  EXPECT_FALSE(list->GetMoveFlag());
  EXPECT_EQ(Calls(), (Log{"C4:4", "C3:0:false", "C4:4:true", "C0:3", "C4:4:false", "C0:3:true", "C1:2",
                          "C0:3:false", "C1:2:true"}));
  // With no data the list makes its step and stops.
  list->InitItems(0);
  Calls();
  list->OnButtonClicked(1);
  Frames(120);
  EXPECT_FALSE(list->GetMoveFlag());
  EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(SnappingListTest, AClickTakesFastStepsAndARefusedClickLeavesNoneWaiting) {
  RingScrollView2D* list = Make(5);
  list->InitItems(8);
  Calls();
  // C1 stands at view position 2: two Positive steps of 0.15 s each.
  list->OnItemClicked("C1");
  EXPECT_EQ(list->stepsToGo(), 2);
  Frames(22);
  EXPECT_FALSE(list->GetMoveFlag());
  EXPECT_EQ(list->stepsToGo(), 1);
  EXPECT_EQ(View(list).front(), C(1));
  EXPECT_EQ(Calls(), (Log{"C0:3", "C3:0:false", "C4:4", "C2:1:false", "C1:2:true"}));
  list->OnItemClicked("C1");  // the selected item: nothing
  list->OnItemClicked("nobody");
  EXPECT_FALSE(list->GetMoveFlag());
  // A Negative move that the filter refuses keeps no steps for the next one.
  list->shouldFilter = true;
  list->selectIndex = 2;
  list->OnItemClicked("C1");
  EXPECT_FALSE(list->GetMoveFlag());
  EXPECT_EQ(list->stepsToGo(), 1);
  list->OnButtonClicked(1);
  Frames(10);
  EXPECT_TRUE(list->GetMoveFlag()) << "a full-length step";
}

TEST_F(SnappingListTest, FewerThanThreeChildrenMakeNoRing) {
  RingScrollView2D* list = Make(2);
  list->InitItems(8);
  list->OnButtonClicked(1);
  list->OnItemClicked("C0");
  Frames(30);
  EXPECT_FALSE(list->GetMoveFlag());
  EXPECT_TRUE(View(list).empty());
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
