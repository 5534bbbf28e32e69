// The variable-size recycling list on real engine frames under a screen
// canvas: its geometry and progress, the objects it gives to the records in
// view as the player drags the list, its kinds of records, clearing, the
// move to the end, and where its pool lives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/facade.h"
#include "core/game_manager.h"
#include "core/pools/pool_module.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/core/resets.h"
#include "engine/ui/ui.h"
#include "ui/lists/ui_diff_size_warp_content.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using ui::UIDiffSizeWarpContent;

// Records what the list reports of its progress.
class ProgressList : public UIDiffSizeWarpContent {
 public:
  void OnProgress(float progress) override { progress_.push_back(progress); }
  std::vector<float> progress_;
};

// SetUp can be called again inside a test to start each case from a fresh world. The object
// pointers are then replaced, but filled and log carry on, so a test that counts on them clears
// them itself.
class WarpContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Screen::SetResolution(800, 600);
    GameObject* canvasObject = GameObject::Create("Canvas", true);
    canvasObject->AddComponent<engine::Canvas>();
    canvasObject->AddComponent<engine::GraphicRaycaster>();

    // A 400 x 300 scroll view at the screen centre: viewport, content at
    // its top edge, and an inactive item template 40 high.
    root = Rect(canvasObject, "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300});
    // The image is there for the raycaster to hit, so a press on the list reaches the scroll view;
    // the rows' text is no raycast target and does not take the press away.
    root->AddComponent<engine::Image>()->color = engine::Color(0.0f);
    scroll = root->AddComponent<engine::ScrollRect>();
    scroll->horizontal = true;  // the list's set-up chooses the axis
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    // With no inertia the content stays where the release left it, so a drag of 200 can be checked
    // as exactly 200.
    scroll->inertia = false;
    GameObject* viewport = Rect(root, "Viewport", {0, 0}, {1, 1}, {0, 0});
    GameObject* contentObject = Rect(viewport, "Content", {0.5f, 1}, {0.5f, 1}, {400, 0});
    content = contentObject->rectTransform();
    // Anchors and pivot both sit at the top edge, so the content's anchored y is the distance
    // scrolled: at 300, three records of 100 have gone past the top.
    content->SetPivot({0.5f, 1});
    item = Rect(root, "Item", {0.5f, 1}, {0.5f, 1}, {400, 40});
    item->rectTransform()->SetPivot({0.5f, 1});
    auto* text = item->AddComponent<engine::Text>();
    text->raycastTarget = false;
    item->SetActive(false);
    scroll->set_viewport(viewport->rectTransform());
    scroll->set_content(content);
    list = root->AddComponent<ProgressList>();
    list->itemPrefab.set(item->transform());
    // AddItem must not scroll to the end here, since most tests place the content by hand.
    list->needMoveTop = false;
    list->onInitializeItem = [this](GameObject* go, std::int32_t index) {
      filled.push_back(index);
      go->GetComponent<engine::Text>()->set_text("line " + std::to_string(index));
    };
  }
  // The list's callback captures this fixture, so the world is reset while the fixture still
  // exists.
  void TearDown() override { engine::ResetWorld(); }

  // The size is a sizeDelta, added to the span of the anchors: the viewport, anchored {0, 0} to
  // {1, 1} with size {0, 0}, takes its parent's full 400 x 300. The parent is set first, without
  // keeping the world position.
  static GameObject* Rect(GameObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                          Vector2 size) {
    GameObject* go = GameObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    auto* rt = go->rectTransform();
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetSizeDelta(size);
    return go;
  }
  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  // Adds records of kind 1, the list's own. Numbering starts at 0 on every call, so a list is
  // cleared before it is filled a second time.
  void Fill(const std::vector<float>& heights) {
    for (std::size_t i = 0; i < heights.size(); ++i)
      list->AddItem(static_cast<std::int32_t>(i), Vector2(400.0f, heights[i]), 1);
  }
  // The list positions of the records that hold an object now.
  std::vector<int> Shown() const {
    std::vector<int> out;
    for (std::size_t p = 0; p < list->Items().size(); ++p)
      if (list->Items()[p].ItemPoolCtrl) out.push_back(static_cast<int>(p));
    return out;
  }
  // Both ends are included: Range(0, 9) holds ten numbers, and a start above the end gives an
  // empty vector.
  static std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
  }
  // The player drags the list by `dy` screen pixels (upwards positive).
  static void Drag(float dy) {
    // The screen's centre, which lies inside the list, so the press lands on it.
    const Vector2 from{400.0f, 300.0f};
    engine::Input::InjectPointerDown(0, from);
    Step();
    for (int i = 1; i <= 4; ++i) {
      // Four equal moves with a frame after each let the list update along the way: a drag of 200
      // passes 50, 100, 150 and 200. The release repeats the last point and adds no movement.
      engine::Input::InjectPointerMove(0, from + Vector2(0.0f, dy * static_cast<float>(i) / 4.0f));
      Step();
    }
    engine::Input::InjectPointerUp(0, from + Vector2(0.0f, dy));
    Step();
  }

  GameObject* root = nullptr;
  GameObject* item = nullptr;
  engine::ScrollRect* scroll = nullptr;
  engine::RectTransform* content = nullptr;
  ProgressList* list = nullptr;
  std::vector<std::int32_t> filled;
  engine::LogCapture log;
};

TEST_F(WarpContentTest, GeometryAndProgress) {
  struct Case {
    const char* name;
    std::vector<float> heights;
    float spacing;
    float scrolled;  // the content's anchored y
    int first, view, show;
    float progress;
    std::vector<int> shown;
  };
  const std::vector<float> ten(10, 100.0f);
  // The view count is the records needed to cover the 300 of the viewport, plus one: three of 100
  // give 4, eight of 40 give 9. Objects go to the records from first to first + show, both
  // included, cut off at the last record: 3 + 4 gives 3 to 7. The progress values agree with
  // (first + 1) / (records - view + 2): 4 / (10 - 4 + 2) is 0.5, and 1 / (10 - 9 + 2) is a third.
  const Case cases[] = {
      {"an empty list", {}, 0, 0, 0, 1, 0, 1.0f, {}},
      {"ten records scrolled to the fourth", ten, 0, 300, 3, 4, 4, 0.5f, Range(3, 7)},
      {"at the top", ten, 0, 0, 0, 4, 4, 1.0f / 8.0f, Range(0, 4)},
      {"one pixel short of the next record", ten, 0, 99, 0, 4, 4, 1.0f / 8.0f, Range(0, 4)},
      {"past the last record: the last one stays first", ten, 0, 5000, 9, 2, 1, 1.0f, Range(9, 9)},
      {"spacing: a record stays until two spacings past its edge", ten, 10, 119, 0, 4, 4, 1.0f / 8.0f, Range(0, 4)},
      {"spacing: and then it is gone", ten, 10, 120, 1, 4, 4, 2.0f / 8.0f, Range(1, 5)},
      {"short records: the view holds more", {40, 40, 40, 40, 40, 40, 40, 40, 40, 40}, 0, 0, 0, 9, 9, 1.0f / 3.0f,
       Range(0, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    list->spacing = Vector2(0.0f, c.spacing);
    // Clearing runs the list's set-up. The empty case needs this, because its Fill adds no record
    // that would do so.
    list->ClearItems();
    Fill(c.heights);
    content->SetAnchoredPosition(Vector2(0.0f, c.scrolled));
    // Reports made while the list was being filled are dropped, so that the size checked below
    // counts Refresh alone.
    list->progress_.clear();
    list->Refresh();
    EXPECT_EQ(list->GetFirstIndex(), c.first);
    EXPECT_EQ(list->GetViewCount(), c.view);
    EXPECT_EQ(list->GetShowCount(), c.show);
    ASSERT_EQ(list->progress_.size(), 1u);
    EXPECT_FLOAT_EQ(list->progress_[0], c.progress);
    EXPECT_EQ(Shown(), c.shown);
    // Records stack from the content's top, one spacing after each.
    for (int p : c.shown) {
      GameObject* go = list->Items()[static_cast<std::size_t>(p)].ItemPoolCtrl->gameObject();
      EXPECT_EQ(go->name(), "Item" + std::to_string(p));
      // With records of 100 and a spacing of 10, the record at position 2 has 220 above it and
      // stands at y = -220.
      float above = 0.0f;
      for (int i = 0; i < p; ++i) above += c.heights[static_cast<std::size_t>(i)] + c.spacing;
      EXPECT_EQ(go->rectTransform()->anchoredPosition(), Vector2(0.0f, -above));
    }
    // The last record's spacing counts too: ten records of 100 with a spacing of 10 make 1100, not
    // 1090.
    float total = 0.0f;
    for (float h : c.heights) total += h + c.spacing;
    EXPECT_EQ(content->sizeDelta(), Vector2(400.0f, total)) << "the content is as high as its records";
  }
}

// A long list: the player drags it, and a handful of objects serve every
// record in view, refilled for the record they show.
// The template's "layout" chooses the scroll axis: 1 is horizontal, any
// other number vertical. A number past an int (a typo, a damaged bundle) is
// not wrapped round into 1; the list keeps its layout, with a warning.
TEST_F(WarpContentTest, TheTemplatesLayoutChoosesTheAxisAndANumberPastAnIntIsNotWrappedIntoOne) {
  struct Case {
    nlohmann::json layout;
    bool horizontal;
    bool warned;
  };
  // The first two large numbers are 2^32 + 1 and -2^32 + 1, whose low 32 bits are both 1: cut down
  // to an int they would read as horizontal. The last is the largest unsigned 64-bit number, past
  // the signed 64-bit range as well.
  const Case cases[] = {
      {1, true, false},
      {0, false, false},
      {7, false, false},
      {4294967297ll, false, true},
      {-4294967295ll, false, true},
      {18446744073709551615ull, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout.dump());
    SetUp();
    // The capture outlives SetUp, so without this a warning from one case would still be found in
    // the next.
    log.Clear();
    UIDiffSizeWarpContent::Register();
    const engine::ComponentType* kind = engine::ComponentRegistry::Find("UIDiffSizeWarpContent");
    ASSERT_NE(kind, nullptr);
    kind->write(*list, {{"layout", c.layout}});
    // The first AddItem runs the set-up, which carries the layout over to the scroll view, so the
    // axes are checked only after it. The view starts out horizontal, so a false there shows that
    // the list changed it.
    Fill({40.0f, 40.0f});
    EXPECT_EQ(scroll->horizontal, c.horizontal);
    EXPECT_EQ(scroll->vertical, !c.horizontal);
    EXPECT_EQ(log.Contains(engine::LogType::Warning, "\"layout\" is past the range of its integer"), c.warned);
  }
}

TEST_F(WarpContentTest, DraggingALongListRecyclesItsObjects) {
  Fill(std::vector<float>(200, 40.0f));
  // 300 high, 40 per record: eight in view, one beyond, one more shown.
  EXPECT_EQ(Shown(), Range(0, 9));
  EXPECT_EQ(filled, Range(0, 9));
  core::GameObjectPool* pool = list->Pool();
  ASSERT_NE(pool, nullptr);
  const int made = pool->GetAllCount();
  EXPECT_EQ(made, 10);

  // Collects the distinct objects seen on records. Its size is compared with the pool's count at
  // the end, so an object made but not seen here would fail the test.
  std::set<GameObject*> seen;
  auto note = [&] {
    for (int p : Shown()) seen.insert(list->Items()[static_cast<std::size_t>(p)].ItemPoolCtrl->gameObject());
  };
  note();
  filled.clear();
  Drag(200.0f);
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 200.0f) << "the content follows the drag";
  const int first = list->GetFirstIndex();
  EXPECT_EQ(first, 5);
  EXPECT_EQ(Shown(), Range(first, first + list->GetShowCount()));
  // A scroll of 200 passes five records of 40, so the window goes from 0-9 to 5-14. Records 5 to 9
  // keep their objects, and the five freed ones are filled for 10 to 14.
  EXPECT_EQ(filled, Range(10, 14)) << "only the records that came into view are filled";
  note();
  for (int p : Shown()) {
    GameObject* go = list->Items()[static_cast<std::size_t>(p)].ItemPoolCtrl->gameObject();
    EXPECT_EQ(go->GetComponent<engine::Text>()->text(), "line " + std::to_string(p));
    EXPECT_EQ(go->rectTransform()->anchoredPosition(), Vector2(0.0f, -40.0f * static_cast<float>(p)));
  }
  // Each move here is 500, more than the 400 that ten records cover, so the whole window is
  // replaced in one frame. The content goes to 2200 and then back to 1600, well short of its end
  // at 7700.
  Drag(2000.0f);
  Drag(-600.0f);
  note();
  EXPECT_EQ(pool->GetAllCount(), made) << "objects are reused, not made per record";
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(pool->GetAllCount()));
  EXPECT_EQ(pool->GetActiveCount(), static_cast<int>(Shown().size()));
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST_F(WarpContentTest, KindsOfRecords) {
  struct Case {
    int kind;
    std::size_t top, items, bottom;
  } cases[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}, {7, 0, 0, 0}, {-1, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SetUp();
    list->AddItem(0, Vector2(400.0f, 40.0f), c.kind);
    // A kind outside 0 to 2 adds no record, yet the call still sets the list up.
    EXPECT_TRUE(list->IsInited());
    EXPECT_EQ(list->TopItems().size(), c.top);
    EXPECT_EQ(list->Items().size(), c.items);
    EXPECT_EQ(list->BottomItems().size(), c.bottom);
    EXPECT_EQ(Shown().size(), c.items) << "only the list's own records are shown";
  }
}

// The first AddItem sets the list up; records a script put in the item list
// before are kept and shown with the added one.
TEST_F(WarpContentTest, RecordsPutInTheListBeforeTheFirstAddItemAreKept) {
  UIDiffSizeWarpContent::ItemList early(3);
  for (int i = 0; i < 3; ++i) {
    early[static_cast<std::size_t>(i)].index = i;
    early[static_cast<std::size_t>(i)].itemSize = Vector2(400.0f, 40.0f);
  }
  list->SetItems(std::move(early));
  ASSERT_EQ(list->Items().size(), 3u);
  list->AddItem(3, Vector2(400.0f, 60.0f), 1);
  ASSERT_EQ(list->Items().size(), 4u);
  EXPECT_EQ(list->Items()[0].itemSize.y, 40.0f);
  EXPECT_EQ(list->Items()[3].itemSize.y, 60.0f);
  EXPECT_EQ(Shown(), Range(0, 3));
  EXPECT_EQ(list->Pool()->GetActiveCount(), 4);
  // The early records went in without AddItem, but each is filled once, in order, just like the
  // added one.
  EXPECT_EQ(filled, Range(0, 3));
}

// Each set-up (the first AddItem, every ClearItems) takes off only the
// list's own listener before adding it again: the other owners' listeners
// on the view's value-changed event stay.
TEST_F(WarpContentTest, TheSetUpReplacesOnlyItsOwnScrollListenerOnTheView) {
  int other = 0;
  scroll->onValueChanged.AddListener([&](Vector2) { ++other; });
  Fill(std::vector<float>(20, 40.0f));
  EXPECT_EQ(scroll->onValueChanged.ListenerCount(), 2);
  scroll->onValueChanged.AddListener([&](Vector2) { ++other; });
  list->ClearItems();
  EXPECT_EQ(scroll->onValueChanged.ListenerCount(), 3);
  Fill(std::vector<float>(20, 40.0f));
  EXPECT_EQ(scroll->onValueChanged.ListenerCount(), 3);
  content->SetAnchoredPosition(Vector2(0.0f, 200.0f));
  // The event is raised by hand with a zero argument, while the window still moves to record 5
  // (200 / 40): the list goes by the content's position, not by the event's value.
  scroll->onValueChanged.Invoke(Vector2(0.0f));
  EXPECT_EQ(other, 2);
  EXPECT_EQ(list->GetFirstIndex(), 5);
  EXPECT_EQ(Shown().front(), 5) << "the list's own listener moved the window";
}

TEST_F(WarpContentTest, ClearItemsGivesEveryObjectBackAndKeepsWaitingRecords) {
  Fill(std::vector<float>(20, 40.0f));
  list->AddItem(0, Vector2(400.0f, 40.0f), 0);
  list->AddItem(0, Vector2(400.0f, 40.0f), 2);
  content->SetAnchoredPosition(Vector2(0.0f, 100.0f));
  // The first round clears the scrolled list of twenty, the second the three records added after
  // that clear.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    list->ClearItems();
    EXPECT_TRUE(list->Items().empty());
    EXPECT_EQ(list->Pool()->GetActiveCount(), 0);
    EXPECT_EQ(content->sizeDelta().y, 0.0f);
    EXPECT_EQ(content->anchoredPosition().y, 0.0f);
    EXPECT_EQ(list->TopItems().size(), 1u);
    EXPECT_EQ(list->BottomItems().size(), 1u);
    // The list takes new records after a clear.
    filled.clear();
    Fill({40.0f, 40.0f, 40.0f});
    EXPECT_EQ(Shown(), Range(0, 2));
    EXPECT_EQ(filled, Range(0, 2));
  }
  // The first fill made ten objects, and the three records of each later fill reuse them.
  EXPECT_EQ(list->Pool()->GetAllCount(), 10) << "one pool for the list's life";
}

TEST_F(WarpContentTest, NeedMoveTopKeepsTheEndOfTheListInView) {
  list->needMoveTop = true;
  std::vector<float> ends;
  for (int i = 0; i < 10; ++i) {
    list->AddItem(i, Vector2(400.0f, 50.0f), 1);
    // Read straight after AddItem with no frame in between, so the move has to happen within the
    // call itself. The tenth record gives 10 * 50 - 300 = 200.
    ends.push_back(content->anchoredPosition().y);
  }
  // 300 high: from the seventh record on the content is taller than the view.
  EXPECT_EQ(ends, (std::vector<float>{0, 0, 0, 0, 0, 0, 50, 100, 150, 200}));
  EXPECT_EQ(Shown().back(), 9);
}

TEST_F(WarpContentTest, ThePoolIsThePoolModulesWhenTheGameRunsElseTheListsOwn) {
  for (bool game : {true, false}) {
    SCOPED_TRACE(game ? "with the game manager" : "before the framework starts");
    SetUp();
    core::PoolModule* module = nullptr;
    if (game) {
      GameObject::Create("GameManager");
      auto* gm = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
      ASSERT_NE(gm, nullptr);
      module = dynamic_cast<core::PoolModule*>(gm->FindGameModule("PoolModule"));
      ASSERT_NE(module, nullptr);
    }
    Fill({40.0f, 40.0f});
    // The instance id gives each list a pool name of its own, even where templates share a name.
    const std::string name = "Item" + std::to_string(list->GetInstanceID());
    EXPECT_EQ(list->PoolName(), name);
    ASSERT_NE(list->Pool(), nullptr);
    if (module) {
      EXPECT_EQ(module->GetPool(name), list->Pool());
    }
    EXPECT_EQ(list->Pool()->GetActiveCount(), 2);
    EXPECT_EQ(Shown(), Range(0, 1));
  }
}

TEST_F(WarpContentTest, WithoutATemplateOrAScrollViewRecordsAreKeptAndNothingIsShown) {
  list->itemPrefab.set(nullptr);
  Fill({40.0f, 40.0f});
  EXPECT_EQ(list->Items().size(), 2u);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "List: no item template; no item is shown"));

  SetUp();
  // The parent does have a scroll view, but the list looks for one on its own object, so this one
  // finds none.
  engine::GameObject* bare = Rect(root, "Bare", {0, 0}, {1, 1}, {0, 0});
  auto* lonely = bare->AddComponent<UIDiffSizeWarpContent>();
  lonely->itemPrefab.set(item->transform());
  lonely->AddItem(0, Vector2(10.0f, 10.0f));
  EXPECT_EQ(lonely->Items().size(), 1u);
  // Without a scroll view no pool is made, though the record is still kept.
  EXPECT_EQ(lonely->Pool(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Bare: no scroll view with a content on this object"));
}

}  // namespace
