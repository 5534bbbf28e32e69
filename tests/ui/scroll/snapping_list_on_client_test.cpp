// The snapping list in the client's own frame (tests/ui/client_frame.h): a
// ring of five items under the real UI root, built and stepped by a script
// through the binding, with an item the script destroys (GameObject.Destroy)
// or a ring rebuilt on too few items while a step runs. The list goes on
// with the items it still has and never reaches for one that is gone. And a
// ring a script hides while it steps, or while a finger swipes it, shown
// again, and one it builds again on all its items while it moves. A ring
// stepped while a script holds the game at a time scale of 0, or slows it,
// stands each item at the size of the slot it steps onto.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/ui/ui.h"
#include "ui/client_frame.h"
#include "ui/scroll/ring_scroll_view_2d.h"
#include "ui/text/re_scroll_rect.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using ui::RingScrollView2D;

class SnappingListOnClient : public ui_test::ClientFrame {
 protected:
  // A list of `n` items I0.. at slots 100 apart, filled by a script that counts its fills.
  RingScrollView2D* Make(int n) {
    GameObject* root = UiObject("Probe_Ring", {0.0f, 0.0f}, {400.0f, 600.0f});
    for (int i = 0; i < n; ++i) {
      GameObject* c = UiObject("I" + std::to_string(i), {0.0f, 100.0f * static_cast<float>(i)}, {100.0f, 50.0f}, root);
      items.push_back(c);
    }
    root->AddComponent<RingScrollView2D>();
    EXPECT_TRUE(Run(R"(
      fills = 0
      ring = GameObject.Find("Probe_Ring"):GetComponent("RingScrollView2D")
      ring.onInitializeItemLua = function(go, i) fills = fills + 1 end
    )"));
    return root->GetComponent<RingScrollView2D>();
  }
  // The ring in a panel, swiped through a scroll view on its own object.
  RingScrollView2D* MakeSwiped(int n) {
    GameObject* panel = UiObject("Probe_Panel", {0.0f, 0.0f}, {800.0f, 800.0f});
    GameObject* root = UiObject("Probe_Ring", {0.0f, 0.0f}, {400.0f, 600.0f}, panel);
    for (int i = 0; i < n; ++i)
      items.push_back(
          UiObject("I" + std::to_string(i), {0.0f, 100.0f * static_cast<float>(i)}, {100.0f, 50.0f}, root));
    root->SetActive(false);
    root->AddComponent<engine::Image>();
    auto* ring = root->AddComponent<RingScrollView2D>();
    auto* swipe = root->AddComponent<ui::ReScrollRect>();
    swipe->horizontal = false;
    swipe->set_content(UiObject("Probe_SwipeContent", {0.0f, 0.0f}, {400.0f, 600.0f}, panel)->rectTransform());
    ring->scrollRect.set(swipe);
    root->SetActive(true);
    EXPECT_TRUE(Run(R"(
      fills = 0
      ring = GameObject.Find("Probe_Ring"):GetComponent("RingScrollView2D")
      ring.onInitializeItemLua = function(go, i) fills = fills + 1 end
    )"));
    return ring;
  }
  // Three items shown on the three slots, the spares hidden, no step running.
  void ExpectWhole(const RingScrollView2D* list) {
    EXPECT_FALSE(list->GetMoveFlag());
    int shown = 0;
    for (GameObject* go : items) shown += go->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 3) << "three items shown, the two spares hidden";
    for (GameObject* go : list->viewObjects()) {
      ASSERT_NE(go, nullptr);
      EXPECT_TRUE(go->activeSelf()) << go->name();
      const float y = go->rectTransform()->anchoredPosition().y;
      EXPECT_TRUE(y == 100.0f || y == 200.0f || y == 300.0f) << go->name() << " at " << y;
    }
  }
  // The ring stepped on, back and back again, whole after each step, then
  // taken away.
  void StepOnWholeThenRemove(const RingScrollView2D* list) {
    for (const char* step : {"ring:OnButtonClicked(1)", "ring:OnButtonClicked(2)", "ring:OnButtonClicked(2)"}) {
      SCOPED_TRACE(step);
      ASSERT_TRUE(Run(step));
      Step(30);
      ExpectWhole(list);
    }
    GameObject::Destroy(GameObject::Find("Probe_Ring"));
    Step();
  }
  std::vector<GameObject*> items;
};

TEST_F(SnappingListOnClient, StepsGoOnOverItemsTheScriptDestroyed) {
  struct Row {
    const char* what;
    const char* before;  // run after InitItems, a frame before the step
    const char* during;  // run the frame the step begins
  } rows[] = {
      {"a shown item destroyed before a step", "GameObject.Destroy(GameObject.Find('I2'))", ""},
      {"the spare at the head destroyed before a step", "GameObject.Destroy(GameObject.Find('I0'))", ""},
      {"a shown item destroyed during a step", "", "GameObject.Destroy(GameObject.Find('I3'))"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    items.clear();
    RingScrollView2D* list = Make(5);
    ASSERT_TRUE(Run("ring:InitItems(8)"));
    ASSERT_TRUE(Run(r.before));
    Step();
    ASSERT_TRUE(Run("ring:OnButtonClicked(1)"));
    ASSERT_TRUE(Run(r.during));
    Step(30);
    ASSERT_TRUE(Run("moving = ring:GetMoveFlag()"));
    EXPECT_FALSE(Global("moving").AsBool()) << "the step ended";
    // A second step each way over the ring with its hole.
    ASSERT_TRUE(Run("ring:OnButtonClicked(2)"));
    Step(30);
    ASSERT_TRUE(Run("ring:OnButtonClicked(1)"));
    Step(30);
    EXPECT_FALSE(list->GetMoveFlag());
    EXPECT_GE(Number("fills"), 3);
    EXPECT_EQ(list->viewObjects().size(), 3u) << "three view slots, a hole among them or not";
    // The items that are left stand on slots the scene authored.
    for (GameObject* go : list->viewObjects()) {
      if (!go) continue;
      const float y = go->rectTransform()->anchoredPosition().y;
      EXPECT_TRUE(y == 100.0f || y == 200.0f || y == 300.0f) << go->name() << " at " << y;
    }
    GameObject::Destroy(GameObject::Find("Probe_Ring"));
    Step();
  }
}

TEST_F(SnappingListOnClient, ARingRebuiltOnTooFewItemsDuringAStepStops) {
  RingScrollView2D* list = Make(5);
  ASSERT_TRUE(Run("ring:InitItems(8)"));
  Step();
  ASSERT_TRUE(Run("ring:OnButtonClicked(1)"));
  Step();
  // While the step runs the script takes three items away and builds the
  // ring again on the two that are left, once they are gone.
  ASSERT_TRUE(Run("for i = 0, 2 do GameObject.Destroy(GameObject.Find('I' .. i)) end"));
  Step();
  ASSERT_TRUE(Run("ring:InitItems(8) moving = ring:GetMoveFlag()"));
  Step(30);
  EXPECT_TRUE(list->viewObjects().empty());
  EXPECT_FALSE(list->GetMoveFlag()) << "no ring to step";
  ASSERT_TRUE(Run("ring:OnButtonClicked(2)"));
  Step(30);
  EXPECT_FALSE(list->GetMoveFlag());
}

// A ring that a script builds again on all its items while a step runs (the
// screen's data came anew under a swipe), or in the pause between two steps
// of a click's move: the new ring stands whole, its first entry at the
// selected position, and steps on. The end of the old step moved the new
// ring by one slot that no tween had moved: the item at the selected
// position was hidden as a spare, and the ring showed two items from then on.
TEST_F(SnappingListOnClient, ARingRebuiltDuringAMoveStandsWholeAndStepsOn) {
  struct Row {
    const char* what;
    const char* start;  // the move the script starts
    int frames;         // frames of the move before the rebuild
  } rows[] = {
      {"a step forward", "ring:OnButtonClicked(1)", 2},
      {"a step back", "ring:OnButtonClicked(2)", 2},
      {"a step that has nearly run", "ring:OnButtonClicked(1)", 17},
      {"a click's move of two steps", "ring:OnItemClicked('I1')", 10},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    items.clear();
    RingScrollView2D* list = Make(5);
    ASSERT_TRUE(Run(R"(
      ring:InitItems(8)
      selected = {}
      ring.onItemSelectedLua = function(go, i, on) if on then selected[#selected + 1] = i end end
    )"));
    Step();
    ASSERT_TRUE(Run(r.start));
    Step(r.frames);
    ASSERT_TRUE(Run("ring:InitItems(6) told = #selected"));
    Step(30);
    ExpectWhole(list);
    ASSERT_EQ(list->viewObjects().size(), 3u);
    EXPECT_EQ(list->viewObjects().front(), list->transform()->GetChild(3)->gameObject())
        << "the new ring stands as it was built on the children in their order";
    ASSERT_TRUE(Run("last = selected[told] count = #selected"));
    EXPECT_EQ(Number("last"), 0) << "the new ring's first entry is selected";
    EXPECT_EQ(Number("count"), Number("told")) << "and no step of the old move tells another";
    StepOnWholeThenRemove(list);
  }
}

// A ring that a script hides while a step runs (its panel closed under a
// tap) and shows again: the step is over with the hide, so the ring shown
// again has three items shown on its three slots and its spares hidden, and
// the next steps move it on. The step was left half done: the entering item
// shown beside the three, and every later step one item out of its slot.
TEST_F(SnappingListOnClient, ARingHiddenDuringAStepEndsTheStepAndStepsOnWhenShown) {
  RingScrollView2D* list = Make(5);
  ASSERT_TRUE(Run("ring:InitItems(8)"));
  Step();
  ASSERT_TRUE(Run("ring:OnButtonClicked(1)"));
  Step(2);
  ASSERT_TRUE(list->GetMoveFlag()) << "the step runs";
  ASSERT_TRUE(Run("GameObject.Find('Probe_Ring'):SetActive(false)"));
  Step(30);
  items.front()->transform()->parent()->gameObject()->SetActive(true);
  Step(2);
  ExpectWhole(list);
  StepOnWholeThenRemove(list);
}

// A ring whose panel a script hides while a finger swipes it: the swipe is
// cut off with the hide and steps nothing, and the ring shown again is whole
// and steps on. The swipe's end, told while the ring was hidden, began a
// step that its enable then dropped half done.
TEST_F(SnappingListOnClient, ARingHiddenMidSwipeTakesNoStepFromTheCutSwipe) {
  RingScrollView2D* list = MakeSwiped(5);
  ASSERT_TRUE(Run("ring:InitItems(8)"));
  Step();
  GameObject* ring = GameObject::Find("Probe_Ring");
  ASSERT_NE(ring, nullptr);
  Hold(ScreenOf(ring), ScreenOf(ring, {0.0f, 120.0f}) - ScreenOf(ring), 6);
  ASSERT_FALSE(list->GetMoveFlag());
  ASSERT_TRUE(Run("GameObject.Find('Probe_Panel'):SetActive(false)"));
  Step();
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, ScreenOf(ring, {0.0f, 120.0f}));
  Step(30);
  ring->transform()->parent()->gameObject()->SetActive(true);
  Step(2);
  ExpectWhole(list);
  ASSERT_TRUE(Run("ring:OnButtonClicked(1)"));
  Step(30);
  ExpectWhole(list);
  GameObject::Destroy(GameObject::Find("Probe_Panel"));
  Step();
}

// A ring that its own selection callback builds again (the screen takes the
// selected entry's data anew and refills the ring) or steps on (the script
// passes over an entry it will not stop at), also when told of the ring's
// first selection as it is built: the ring stands whole, and takes no step
// that nobody asked for. Built again from the end of a step, the ring took
// a step of its own on its new items; stepped on from its first selection,
// it reached for an item before its ring.
TEST_F(SnappingListOnClient, ASelectionCallbackThatRebuildsOrStepsTheRingLeavesItWhole) {
  struct Row {
    const char* what;
    int at;                  // the entry whose selection the callback answers, once
    const char* onSelected;  // what it does then
    bool click;              // a step forward asked once the ring is built
    int selections;          // selections told until the ring stands
    double last;             // the entry told last
  } rows[] = {
      {"the ring built again at the end of a step", 1, "ring:InitItems(8)", true, 3, 0},
      {"one step on at the end of a step", 1, "ring:OnButtonClicked(1)", true, 3, 2},
      {"one step on from the first selection", 0, "ring:OnButtonClicked(1)", false, 2, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    items.clear();
    RingScrollView2D* list = Make(5);
    ASSERT_TRUE(Run("AT = " + std::to_string(r.at) + std::string(R"(
      selected = {}
      done = false
      ring.onItemSelectedLua = function(go, i, on)
        if not on then return end
        selected[#selected + 1] = i
        if i == AT and not done then
          done = true
          )") + r.onSelected + R"(
        end
      end
      ring:InitItems(8)
    )"));
    Step();
    if (r.click) {
      ASSERT_TRUE(Run("ring:OnButtonClicked(1)"));
    }
    Step(60);
    ExpectWhole(list);
    ASSERT_TRUE(Run("count = #selected last = selected[#selected]"));
    EXPECT_EQ(Number("count"), r.selections);
    EXPECT_EQ(Number("last"), r.last);
    StepOnWholeThenRemove(list);
  }
}

// A script that steps the ring on from the callbacks of a step's start (the
// entering item's fill, the deselection of the entry it leaves) asks while
// that step is under way: its step is refused, and the ring takes the one
// step that was asked, each callback told once; one that builds the ring
// anew there ends that step before it moves. The step was not yet marked
// under way there: the callback's step began inside the first, filling and
// deselecting again, one that stepped from every deselection or fill went
// on inside each until the scripts nested too deep, and a ring built anew
// took the step over its new items.
TEST_F(SnappingListOnClient, AStepAskedFromTheCallbacksOfAStepsStartIsRefused) {
  struct Row {
    const char* what;
    const char* callbacks;  // set once the ring is built
    int fills, deselected, selected;  // told from the step asked on
  } rows[] = {
      {"a step on once from the deselection", R"(
        ring.onItemSelectedLua = function(go, i, on)
          if on then selected = selected + 1 return end
          deselected = deselected + 1
          if not done then done = true ring:OnButtonClicked(1) end
        end)", 1, 1, 1},
      {"a step on from every deselection", R"(
        ring.onItemSelectedLua = function(go, i, on)
          if on then selected = selected + 1 return end
          deselected = deselected + 1
          ring:OnButtonClicked(1)
        end)", 1, 1, 1},
      {"a step back from every fill", R"(
        ring.onItemSelectedLua = function(go, i, on)
          if on then selected = selected + 1 else deselected = deselected + 1 end
        end
        ring.onInitializeItemLua = function(go, i) fills = fills + 1 ring:OnButtonClicked(2) end)", 1, 1, 1},
      {"the ring built anew from the deselection", R"(
        ring.onItemSelectedLua = function(go, i, on)
          if on then selected = selected + 1 return end
          deselected = deselected + 1
          if not done then done = true ring:InitItems(8) end
        end)", 4, 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    items.clear();
    RingScrollView2D* list = Make(5);
    ASSERT_TRUE(Run("ring:InitItems(8)"));
    Step();
    ASSERT_TRUE(Run(std::string("fills = 0 selected = 0 deselected = 0 done = false ") + r.callbacks));
    engine::LogCapture log;
    ASSERT_TRUE(Run("ring:OnButtonClicked(1)"));
    Step(60);
    ExpectWhole(list);
    EXPECT_EQ(Number("fills"), r.fills);
    EXPECT_EQ(Number("deselected"), r.deselected);
    EXPECT_EQ(Number("selected"), r.selected);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
    GameObject::Destroy(GameObject::Find("Probe_Ring"));
    Step();
  }
}

// A script whose fill callback steps the ring, brings an item to the
// selected position or builds the ring anew while InitItems fills it (the
// screen refills on the first entry it is given): the ring is not whole
// yet, so a step asked is refused, and a build asked is the ring from then
// on. A step asked there reached for the spare at index -1 before the ring
// had its spares; a build asked there had the first build go on appending
// the rest of its children to the new ring, which then held them twice.
TEST_F(SnappingListOnClient, AFillThatStepsOrRebuildsTheRingAsItIsBuiltLeavesItWhole) {
  struct Row {
    const char* what;
    const char* onFill;  // what the fill of entry 1 does, once
    int fills;           // fills told until the ring stands
  } rows[] = {
      {"one step on", "ring:OnButtonClicked(1)", 3},
      {"one step back", "ring:OnButtonClicked(2)", 3},
      {"an item clicked", "ring:OnItemClicked('I2')", 3},
      {"the ring built again", "ring:InitItems(8)", 5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    items.clear();
    RingScrollView2D* list = Make(5);
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string(R"(
      selected = {}
      done = false
      ring.onItemSelectedLua = function(go, i, on) if on then selected[#selected + 1] = i end end
      ring.onInitializeItemLua = function(go, i)
        fills = fills + 1
        if i == 1 and not done then
          done = true
          )") + r.onFill + R"(
        end
      end
      ring:InitItems(8)
    )"));
    Step(60);
    ExpectWhole(list);
    EXPECT_EQ(list->allItems().size(), 5u) << "each child once";
    EXPECT_EQ(list->viewObjects().size(), 3u);
    EXPECT_EQ(Number("fills"), r.fills);
    ASSERT_TRUE(Run("count = #selected last = selected[#selected]"));
    EXPECT_EQ(Number("count"), 1) << "the first selection alone";
    EXPECT_EQ(Number("last"), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
    StepOnWholeThenRemove(list);
  }
}

// A ring swiped by a second finger while a first one rests on the panel
// beside it (a thumb left on the screen): the swipe is read from the finger
// that swipes, and steps the ring its way, once. It was read from the first
// finger, which had not moved: the swipe stepped nothing.
TEST_F(SnappingListOnClient, ASwipeIsReadFromTheFingerThatSwipes) {
  struct Row {
    const char* what;
    float by;       // the swiping finger's move up, in the ring's units
    int entering;   // the entry that the step brings in
    bool thumb;     // a first finger rests on the panel meanwhile
  } rows[] = {
      {"an upward swipe steps forward", 120.0f, 3, true},
      {"a downward swipe steps back", -120.0f, 7, true},
      {"an upward swipe, no finger resting", 120.0f, 3, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    items.clear();
    RingScrollView2D* list = MakeSwiped(5);
    ASSERT_TRUE(Run("entered = {} ring.onInitializeItemLua = function(go, i) entered[#entered + 1] = i end "
                    "ring:InitItems(8) entered = {}"));
    Step();
    GameObject* ring = GameObject::Find("Probe_Ring");
    GameObject* panel = GameObject::Find("Probe_Panel");
    ASSERT_NE(ring, nullptr);
    const Vector2 thumb = ScreenOf(panel, {-350.0f, -350.0f});
    if (r.thumb) engine::Input::InjectTouch(0, engine::TouchPhase::Began, thumb);
    Step();
    const Vector2 at = ScreenOf(ring);
    const Vector2 by = ScreenOf(ring, {0.0f, r.by}) - at;
    engine::Input::InjectTouch(1, engine::TouchPhase::Began, at);
    Step();
    for (int i = 1; i <= 6; ++i) {
      engine::Input::InjectTouch(1, engine::TouchPhase::Moved, at + by * (static_cast<float>(i) / 6.0f));
      Step();
    }
    engine::Input::InjectTouch(1, engine::TouchPhase::Ended, at + by);
    Step();
    ASSERT_TRUE(Run("count = #entered first = entered[1] or -1"));
    EXPECT_EQ(Number("count"), 1) << "one step";
    EXPECT_EQ(Number("first"), r.entering);
    if (r.thumb) engine::Input::InjectTouch(0, engine::TouchPhase::Ended, thumb);
    Step(30);
    ASSERT_TRUE(Run("count = #entered"));
    EXPECT_EQ(Number("count"), 1) << "the resting finger's lift steps nothing";
    ExpectWhole(list);
    GameObject::Destroy(panel);
    Step();
  }
}

// A step asked with a direction the list does not know (a carousel's turn
// direction passed to it, a sum gone wrong): refused with an error line,
// whether or not steps back are filtered, and the list stands as it was and
// steps on. It was taken for a step back that no filter held and that
// brought in entry 0 whatever stood beside the shown entries.
TEST_F(SnappingListOnClient, AStepInADirectionTheListDoesNotKnowIsRefused) {
  struct Row {
    const char* direction;
    bool filtered;  // steps back refused
  } rows[] = {{"0", false}, {"3", false}, {"-1", false}, {"0", true}, {"2147483647", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.direction) + (r.filtered ? ", steps back filtered" : ""));
    items.clear();
    RingScrollView2D* list = Make(5);
    ASSERT_TRUE(Run(std::string("ring.shouldFilter = ") + (r.filtered ? "true" : "false") +
                    " ring:InitItems(8) fills = 0"));
    Step();
    const std::vector<GameObject*> before = list->viewObjects();
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string("ring:OnButtonClicked(") + r.direction + ")"));
    EXPECT_FALSE(list->GetMoveFlag()) << "no step";
    EXPECT_EQ(Number("fills"), 0) << "no entry brought in";
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[RingScrollView2D] Probe_Ring: no step direction ") +
                                                         r.direction + " (1 forward, 2 back)"));
    Step(30);
    EXPECT_EQ(list->viewObjects(), before) << "the list stands as it was";
    ExpectWhole(list);
    ASSERT_TRUE(Run("ring.shouldFilter = false"));
    StepOnWholeThenRemove(list);
  }
}

// A click on an item while the selected position a script set lies past
// the shown items (a data index taken for a position): no item can be
// brought there, so the click is refused with an error line and the list
// stands. It was brought by as many steps as the position lay away, up to
// 2^31 - 1 steps that turned the list on and on and never told a selection,
// and a position at the int's low end overflowed the count of steps.
TEST_F(SnappingListOnClient, AClickWithTheSelectedPositionPastTheShownItemsIsRefused) {
  struct Row {
    const char* select;
    const char* item;  // I3, I2, I1 stand at view positions 0, 1, 2
  } rows[] = {{"3", "I3"}, {"-1", "I1"}, {"2147483647", "I3"}, {"-2147483648", "I1"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("selected position ") + r.select + ", a click on " + r.item);
    items.clear();
    RingScrollView2D* list = Make(5);
    ASSERT_TRUE(Run("ring:InitItems(8) fills = 0"));
    Step();
    const std::vector<GameObject*> before = list->viewObjects();
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string("ring.selectIndex = ") + r.select + " ring:OnItemClicked('" + r.item + "')"));
    EXPECT_FALSE(list->GetMoveFlag()) << "no step";
    Step(60);
    EXPECT_FALSE(list->GetMoveFlag());
    EXPECT_EQ(Number("fills"), 0) << "no entry brought in";
    EXPECT_EQ(list->viewObjects(), before) << "the list stands as it was";
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[RingScrollView2D] Probe_Ring: no selected position ") +
                                                         r.select + " among the 3 shown items"));
    ExpectWhole(list);
    // From a selected position among them the clicks go on.
    ASSERT_TRUE(Run("ring.selectIndex = 0 ring:OnItemClicked('I2')"));
    Step(30);
    EXPECT_EQ(list->viewObjects().front(), before[1]) << "the clicked item at the selected position";
    ExpectWhole(list);
    StepOnWholeThenRemove(list);
  }
}

// The slots' scales as the scene authors them (the spares at the ends, the
// selected slot the largest): a step moves each item onto its neighbour's
// slot at that slot's scale, whatever the game's time scale, as the step
// itself keeps the unscaled clock.
TEST_F(SnappingListOnClient, AStepUnderAnyTimeScaleLeavesEachItemAtItsSlotsScale) {
  struct Row {
    const char* what;
    const char* scale;  // the game's time scale while the ring steps
  } rows[] = {
      {"the game running", "1"},
      {"the game held by its time scale", "0"},
      {"the game slowed", "0.25"},
  };
  const float authored[] = {0.5f, 0.7f, 1.2f, 0.9f, 0.5f};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    items.clear();
    RingScrollView2D* list = Make(5);
    for (int i = 0; i < 5; ++i) items[static_cast<std::size_t>(i)]->transform()->SetLocalScale(engine::Vector3(authored[i]));
    ASSERT_TRUE(Run("ring:InitItems(8)"));
    Step();
    // The scale of each view slot, by where the slot stands.
    auto slotScale = [&authored](float y) { return authored[static_cast<int>(y / 100.0f + 0.5f)]; };
    ASSERT_TRUE(Run(std::string("Time.timeScale = ") + r.scale));
    for (const char* step : {"ring:OnButtonClicked(1)", "ring:OnButtonClicked(1)", "ring:OnButtonClicked(2)"}) {
      SCOPED_TRACE(step);
      ASSERT_TRUE(Run(step));
      Step(30);
      ExpectWhole(list);
      for (GameObject* go : list->viewObjects()) {
        ASSERT_NE(go, nullptr);
        const float y = go->rectTransform()->anchoredPosition().y;
        const engine::Vector3 at = go->transform()->localScale();
        EXPECT_NEAR(at.x, slotScale(y), 1e-4f) << go->name() << " at " << y;
        EXPECT_NEAR(at.y, slotScale(y), 1e-4f) << go->name() << " at " << y;
      }
    }
    ASSERT_TRUE(Run("Time.timeScale = 1"));
    GameObject::Destroy(GameObject::Find("Probe_Ring"));
    Step();
  }
}

}  // namespace
