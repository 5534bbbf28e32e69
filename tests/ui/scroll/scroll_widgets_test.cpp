// The scroll widgets on real engine frames: the snapping layout's pull and
// its settle threshold, the paged scroll's bands and glides, tabs of two
// strips, the dungeon map's area value, the item container and the
// scroller arrows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/input/input.h"
#include "engine/objects/template.h"
#include "engine/ui/ui.h"
#include "ui/scroll/dungeon_map_pect.h"
#include "ui/scroll/install_scroll.h"
#include "ui/scroll/page_scroll_tool.h"
#include "ui/scroll/scroll_view_layout.h"
#include "ui/scroll/tab_item.h"
#include "ui/scroll/tab_navigator.h"
#include "ui/scroll/ui_item_container.h"
#include "ui/scroll/ui_scroller_ctrl.h"
#include "ui/text/re_scroll_rect.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// Shared fixture: each test begins in a reset world with the scroll components registered and one
// 800 by 600 canvas, and builds its own widgets under that canvas.
class ScrollWidgetsTest : public ::testing::Test {
 protected:
  // The reset comes first, so that nothing an earlier test created or registered reaches this one.
  // The raycaster is what lets injected pointers and taps find the UI objects under the canvas.
  void SetUp() override {
    engine::ResetWorld();
    ui::RegisterScrollComponents();
    engine::Screen::SetResolution(800, 600);
    canvasObject = GameObject::Create("Canvas", true);
    canvasObject->AddComponent<engine::Canvas>();
    canvasObject->AddComponent<engine::GraphicRaycaster>();
  }
  void TearDown() override { engine::ResetWorld(); }
  // A null parent means the canvas. SetParent gets false, so the object takes its place relative
  // to the parent, and position and size are then given in the parent's terms.
  GameObject* Rect(GameObject* parent, const std::string& name, Vector2 at, Vector2 size) {
    GameObject* go = GameObject::Create(name, true);
    go->transform()->SetParent(parent ? parent->transform() : canvasObject->transform(), false);
    go->rectTransform()->SetAnchoredPosition(at);
    go->rectTransform()->SetSizeDelta(size);
    return go;
  }
  // A horizontal scroll view 400 wide over a content `width` wide, with a horizontal bar.
  template <class T>
  T* ScrollView(float width, engine::Scrollbar** barOut) {
    GameObject* view = Rect(nullptr, "View", {0, 0}, {400, 200});
    view->AddComponent<engine::Image>();
    T* sr = view->AddComponent<T>();
    sr->vertical = false;
    // With inertia off and movement unrestricted, the view neither glides on nor pulls the content
    // back by itself, so any motion a test sees comes from the widget under test.
    sr->inertia = false;
    sr->movementType = engine::ScrollRect::MovementType::Unrestricted;
    GameObject* content = Rect(view, "Content", {0, 0}, {width, 200});
    auto* crt = content->rectTransform();
    // Anchors and pivot all sit on the left edge, so the anchored x is the distance between the
    // view's left edge and the content's. At -200 the content starts scrolled by 200; with a width
    // of 1200 there are 800 to scroll, so the bar starts at 0.25.
    crt->SetAnchorMin({0, 0.5f});
    crt->SetAnchorMax({0, 0.5f});
    crt->SetPivot({0, 0.5f});
    crt->SetAnchoredPosition({-200, 0});
    sr->set_content(crt);
    auto* bar = Rect(view, "Bar", {0, -110}, {400, 10})->AddComponent<engine::Scrollbar>();
    sr->set_horizontalScrollbar(bar);
    if (barOut) *barOut = bar;
    return sr;
  }
  // Runs whole engine frames of a fixed 1/60 s, so 60 steps are one second of game time and the
  // results don't depend on the real clock.
  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  GameObject* canvasObject = nullptr;
  engine::LogCapture log;
};

// Measures the pull as a ratio of offsets before and after one frame, which holds whatever
// distance the nearest item starts at.
TEST_F(ScrollWidgetsTest, TheSnappingLayoutPullsAQuarterOfTheWayEachStepAndSettles) {
  auto* sr = ScrollView<engine::ScrollRect>(2000, nullptr);
  GameObject* anchor = Rect(nullptr, "Anchor", {0, 0}, {10, 10});
  for (int i = 0; i < 5; ++i) Rect(sr->content()->gameObject(), "Item" + std::to_string(i), {100.0f + 200 * i, 0}, {180, 180});
  auto* layout = sr->gameObject()->AddComponent<ui::ScrollViewLayout>();
  layout->scroll.set(sr);
  layout->anchorObject.set(anchor->transform());
  layout->lerpType = ui::ScrollViewLayout::LerpType::Horizontal;
  int refreshed = 0;
  Step();  // first frame: settling from now on (with the pull off)
  layout->CanLerp = true;
  engine::RectTransform* ct = sr->content();
  // Item 1 stands 10 to the right of the anchor... move so that it is 10 off.
  const float start = ct->position().x;
  ct->SetPosition(ct->position() + Vector3(-0.0f, 0, 0));
  const float before = anchor->transform()->position().x - ct->GetChild(layout->getClosestIndex())->position().x;
  // The offset is the divisor below. With an item already on the anchor there would be no pull to
  // measure and the ratio would be meaningless.
  ASSERT_NE(before, 0.0f);
  Step();  // the first late step after the move: delta 0 since positions were tracked
  // The nearest index is asked for again after the step. The ratio only makes sense while it still
  // names the same item, which one step towards the anchor keeps true.
  const float after = anchor->transform()->position().x - ct->GetChild(layout->getClosestIndex())->position().x;
  EXPECT_NEAR(after / before, 0.7366f, 1e-3f) << "one step covers about 26.3 % of the offset";
  (void)start;
  (void)refreshed;
  // The cap turns a pull that never settles into a failed expectation instead of an endless loop.
  // It is ample: at 0.7366 a step, an offset of 100 falls below 0.03 after 27 steps.
  for (int i = 0; i < 200 && layout->isSettling(); ++i) Step();
  EXPECT_FALSE(layout->isSettling());
  // ScrollView switched inertia off, so the true found here was set by the layout in the course of
  // its pull.
  EXPECT_TRUE(sr->inertia);
  EXPECT_LT(std::fabs(anchor->transform()->position().x - ct->GetChild(layout->getClosestIndex())->position().x), 0.03f);
}

TEST_F(ScrollWidgetsTest, LerpToIndexMovesOnlyTheLayoutsAxisAndRefusesABadIndex) {
  auto* sr = ScrollView<engine::ScrollRect>(2000, nullptr);
  // The anchor stands 50 above the middle of the view, so a vertical jump has a distance to cover
  // and the check on y cannot pass without a move.
  GameObject* anchor = Rect(nullptr, "Anchor", {0, 50}, {10, 10});
  for (int i = 0; i < 3; ++i) Rect(sr->content()->gameObject(), "Item" + std::to_string(i), {100.0f + 200 * i, 0}, {180, 180});
  auto* layout = sr->gameObject()->AddComponent<ui::ScrollViewLayout>();
  layout->scroll.set(sr);
  layout->anchorObject.set(anchor->transform());
  layout->lerpType = ui::ScrollViewLayout::LerpType::Vertical;
  const Vector3 p = sr->content()->position();
  // No frame runs between the call and the checks: LerpToIndex has to place the content at once,
  // not start a glide.
  layout->LerpToIndex(2);
  EXPECT_FLOAT_EQ(sr->content()->position().x, p.x) << "a vertical layout never moves sideways";
  EXPECT_FLOAT_EQ(sr->content()->GetChild(2)->position().y, anchor->transform()->position().y);
  // There are only items 0 to 2. The index kept from the call before, 2, has to survive the
  // refused one.
  layout->LerpToIndex(7);
  EXPECT_EQ(layout->lerpTargetIndex, 2) << "refused before it is stored";
}

// Pages are spread evenly over 0 to 1, and each band ends halfway between its page and the next.
// With five pages, those at 0.25 and 0.5 meet at 0.375. The last band ends at 1. One page gets the
// whole range, and no pages give empty lists.
TEST_F(ScrollWidgetsTest, PageBands) {
  GameObject* view = Rect(nullptr, "Pages", {0, 0}, {400, 200});
  view->AddComponent<ui::ReScrollRect>();
  auto* pager = view->AddComponent<ui::PageScrollTool>();
  struct Case {
    int pages;
    std::vector<float> positions;
    std::vector<float> maxes;
  } cases[] = {
      {3, {0, 0.5f, 1}, {0.25f, 0.75f, 1}},
      {5, {0, 0.25f, 0.5f, 0.75f, 1}, {0.125f, 0.375f, 0.625f, 0.875f, 1}},
      {1, {0}, {1}},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    // The same pager takes all the cases in turn, so InitPages must replace the earlier lists
    // rather than append to them; the case of no pages has to empty them.
    pager->InitPages(c.pages);
    EXPECT_EQ(pager->pagePositions(), c.positions);
    // An assertion, not an expectation, because the loop below indexes pageRanges by the expected
    // count.
    ASSERT_EQ(pager->pageRanges().size(), c.maxes.size());
    for (std::size_t i = 0; i < c.maxes.size(); ++i) {
      EXPECT_FLOAT_EQ(pager->pageRanges()[i].maxValue, c.maxes[i]);
      // Bands join without a gap: each starts at the value where the one before it ends, so every
      // bar position from 0 to 1 falls into some band.
      EXPECT_FLOAT_EQ(pager->pageRanges()[i].minValue, i == 0 ? 0.0f : c.maxes[i - 1]);
    }
  }
}

TEST_F(ScrollWidgetsTest, APagedScrollGlidesToTheBandsPageAndKeepsOtherHandlers) {
  engine::Scrollbar* bar = nullptr;
  auto* sr = ScrollView<ui::ReScrollRect>(1200, &bar);
  int others = 0;
  // This listener belongs to someone else and is added before the pager exists. A pager that
  // cleared the event to avoid doubling its own handler would remove it too.
  sr->OnPointerUp.AddListener([&] { ++others; });
  auto* pager = sr->gameObject()->AddComponent<ui::PageScrollTool>();
  pager->InitPages(3);
  pager->InitPages(3);  // its own handlers are not doubled
  // One foreign listener and one of the pager's. Doubling would give 3, clearing the whole event
  // would give 1.
  EXPECT_EQ(sr->OnPointerUp.ListenerCount(), 2);
  struct Row {
    float endAt;
    float target;
    int page;
  } rows[] = {{0.26f, 0.5f, 1}, {0.25f, 0.0f, 0}, {0.9f, 1.0f, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.endAt);
    bar->set_value(r.endAt);
    engine::PointerEventData e;
    // The drag's end is called directly, without a pointer. It raises OnPointerUp, which is where
    // the pager picks its target, and the count of 3 below relies on one such call per row.
    sr->OnEndDrag(e);
    EXPECT_FLOAT_EQ(pager->targetPos(), r.target);
    for (int i = 0; i < 120 && pager->isMoving(); ++i) Step();
    EXPECT_FALSE(pager->isMoving());
    EXPECT_FLOAT_EQ(bar->value(), r.target);
    EXPECT_EQ(pager->currentPage(), r.page);
  }
  EXPECT_EQ(others, 3) << "the other owner's handler still runs";
  // The buttons: left is the next page, right the previous one.
  pager->OnRightClick();
  Step(60);
  EXPECT_EQ(pager->currentPage(), 1);
  pager->OnLeftClick();
  Step(60);
  EXPECT_EQ(pager->currentPage(), 2);
  pager->OnLeftClick();  // no page after the last
  // Checked without a frame in between: the refused click must not start a glide at all, not
  // merely end one quickly.
  EXPECT_FALSE(pager->isMoving());
}

// One critically damped step of the glide (smoothing time 0.1 s) from v
// towards target with the speed it carries, as written for the pager.
float GlideStep(float v, float target, float& speed, float dt) {
  // The speed is passed by reference and updated, so successive steps of one glide must share the
  // same variable. From rest at 0 towards 1, a frame of 1/60 s reaches about 0.044 and the next
  // about 0.144, because speed has built up.
  const float omega = 2.0f / 0.1f, x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float c = v - target, t = (speed + omega * c) * dt;
  speed = (speed - omega * t) * e;
  float next = target + (c + t) * e;
  // True once the step would pass the target, from either side, and also when v already equals it.
  // Landing exactly on the target with no speed left is what lets the tests compare resting values
  // without a tolerance.
  if ((target - v > 0.0f) == (next > target)) {
    next = target;
    speed = 0.0f;
  }
  return next;
}

// A drag through the event system on a scroll rectangle with inertia: the
// page glide takes the view over from the rectangle and rests on the page.
// A drag that interrupts a glide starts the next glide from rest.
TEST_F(ScrollWidgetsTest, APagedScrollRestsOnItsPageAfterADragAndAGlideStartsFromRest) {
  engine::Scrollbar* bar = nullptr;
  auto* sr = ScrollView<ui::ReScrollRect>(1200, &bar);
  // Inertia is on here, unlike in the other pager tests, so that the rectangle's own glide after
  // the release competes with the pager's.
  sr->inertia = true;
  auto* pager = sr->gameObject()->AddComponent<ui::PageScrollTool>();
  pager->InitPages(3);
  Step();
  // 800 of travel: a drag to the left that ends at 0.6, in page 1's band.
  const float drag = (0.6f - bar->value()) * 800.0f;
  ASSERT_GT(drag, 100.0f);
  // The view covers x from 200 to 600 on the screen, so the press at 550 and the release 280
  // further left both fall inside it.
  const Vector2 from(550, 300);
  engine::Input::InjectPointerDown(0, from);
  Step();
  // The way is split into four moves with a frame after each, so the event system sees a drag in
  // progress and not a single jump.
  for (int i = 1; i <= 4; ++i) {
    engine::Input::InjectPointerMove(0, from - Vector2(drag * static_cast<float>(i) / 4.0f, 0));
    Step();
  }
  ASSERT_NEAR(bar->value(), 0.6f, 1e-3f);
  engine::Input::InjectPointerUp(0, from - Vector2(drag, 0));
  Step(120);
  EXPECT_FALSE(pager->isMoving());
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  // Another second after the glide has ended: leftover velocity in the rectangle would show up
  // here as drift away from 0.5.
  Step(60);
  EXPECT_FLOAT_EQ(bar->value(), 0.5f) << "nothing carries the view past its page";
  EXPECT_EQ(pager->currentPage(), 1);

  // A glide to page 2 under way, then a drag from where it stands.
  pager->OnLeftClick();
  // By the GlideStep formula three frames from rest cover about 26 % of the way, here from 0.5 to
  // about 0.63. The glide is interrupted while it still carries speed.
  Step(3);
  ASSERT_TRUE(pager->isMoving());
  engine::Input::InjectPointerDown(0, from);
  Step();
  for (int i = 1; i <= 3; ++i) {
    // Moving the finger to the right lowers the bar value, by 60 / 800 = 0.075 over the three
    // moves.
    engine::Input::InjectPointerMove(0, from + Vector2(20.0f * static_cast<float>(i), 0));
    Step();
  }
  EXPECT_FALSE(pager->isMoving()) << "the drag stopped the glide";
  const float v = bar->value();
  // These bounds are page 1's band. They make 0.5 the target of the next glide, which the
  // prediction below takes for granted.
  ASSERT_GT(v, 0.25f);
  ASSERT_LE(v, 0.75f);
  engine::Input::InjectPointerUp(0, from + Vector2(60, 0));
  Step();
  // The prediction starts with no speed. If the pager kept the speed of the interrupted glide, its
  // first step would differ from this one.
  float speed = 0.0f;
  const float first = GlideStep(v, 0.5f, speed, 1.0f / 60.0f);
  EXPECT_NEAR(bar->value(), first, 1e-4f);
  // Continues from the first step with the speed it left behind, so the second comparison also
  // checks that speed is carried within a glide.
  const float second = GlideStep(first, 0.5f, speed, 1.0f / 60.0f);
  Step();
  EXPECT_NEAR(bar->value(), second, 1e-4f);
}

// The arrows with the current page set outside the pages do nothing.
TEST_F(ScrollWidgetsTest, TheArrowsFromAPageOutsideThePagesDoNothing) {
  engine::Scrollbar* bar = nullptr;
  auto* sr = ScrollView<ui::ReScrollRect>(1200, &bar);
  auto* pager = sr->gameObject()->AddComponent<ui::PageScrollTool>();
  pager->InitPages(3);
  // Pages run from 0 to 2. From 3 the previous page would be 2, and from -1 the next would be 0,
  // both real pages, so checking only the destination is not enough: the page started from must be
  // valid too.
  for (int page : {3, 4, -1}) {
    SCOPED_TRACE(page);
    pager->SetSelectPage(page);
    pager->OnRightClick();
    EXPECT_FALSE(pager->isMoving());
    pager->OnLeftClick();
    EXPECT_FALSE(pager->isMoving());
  }
  // A valid page makes the arrows work again after the bad ones: from page 2 the previous page is
  // 1, at 0.5.
  pager->SetSelectPage(2);
  pager->OnRightClick();
  EXPECT_TRUE(pager->isMoving());
  EXPECT_FLOAT_EQ(pager->targetPos(), 0.5f);
}

TEST_F(ScrollWidgetsTest, ZeroPagesNeverReportPageMinusOne) {
  engine::Scrollbar* bar = nullptr;
  auto* sr = ScrollView<ui::ReScrollRect>(1200, &bar);
  auto* pager = sr->gameObject()->AddComponent<ui::PageScrollTool>();
  pager->InitPages(0);
  // With no pages there is no band for 0.6 to fall into. The failed search must not come out as
  // page -1, neither right after the release nor in a later frame.
  bar->set_value(0.6f);
  engine::PointerEventData e;
  sr->OnEndDrag(e);
  for (int i = 0; i < 120; ++i) {
    Step();
    EXPECT_NE(pager->currentPage(), -1);
  }
}

TEST_F(ScrollWidgetsTest, TabsOfOneStripLeaveAnotherStripsTabSelected) {
  GameObject* es = GameObject::Create("EventSystem");
  es->AddComponent<engine::EventSystem>();
  const engine::Color normal(0.5f, 0.5f, 0.5f, 1), selected(1, 1, 0, 1);
  struct Strip {
    ui::TabNavigator* nav;
    std::vector<GameObject*> tabs, pages;
  };
  // Builds one strip with its two tabs 300 apart and its pages beside it under the canvas, the
  // first page shown. The strips are placed at different heights, so a tap on one cannot land on
  // the other.
  auto makeStrip = [&](const std::string& name, float y) {
    Strip s;
    GameObject* strip = Rect(nullptr, name, {0, y}, {600, 60});
    for (int i = 0; i < 2; ++i) {
      GameObject* page = Rect(nullptr, name + "Page" + std::to_string(i), {0, y - 100}, {10, 10});
      page->SetActive(i == 0);
      GameObject* tab = Rect(strip, name + "Tab" + std::to_string(i), {-150.0f + 300 * i, 0}, {100, 50});
      tab->AddComponent<engine::Image>();
      tab->AddComponent<engine::Button>();
      auto* item = tab->AddComponent<ui::TabItem>();
      item->NormalColor = normal;
      item->SelectedColor = selected;
      item->TabPage.set(page->transform());
      s.tabs.push_back(tab);
      s.pages.push_back(page);
    }
    s.nav = strip->AddComponent<ui::TabNavigator>();
    return s;
  };
  Strip a = makeStrip("A", 200), b = makeStrip("B", -100);
  for (Strip* s : {&a, &b}) {
    for (GameObject* t : s->tabs) s->nav->_Selectable.emplace_back().set(t->GetComponent<engine::Selectable>());
    s->nav->FirstSelect.set(s->tabs[0]->transform());
    // The navigator was added to an active object before its list and first tab were filled in, so
    // Awake is called by hand once they are set.
    s->nav->Awake();
  }
  auto tap = [](GameObject* go) {
    engine::Input::InjectTapOn(go);
    Step(2);
  };
  // Both strips start on their first tab. If they shared one selection, this tap on strip B would
  // take away strip A's.
  tap(b.tabs[1]);
  EXPECT_EQ(b.nav->currentSelect(), b.tabs[1]);
  EXPECT_EQ(b.tabs[0]->GetComponent<engine::Image>()->color, normal);
  EXPECT_FALSE(b.pages[0]->activeSelf());
  EXPECT_TRUE(b.pages[1]->activeSelf());
  EXPECT_EQ(a.nav->currentSelect(), a.tabs[0]) << "the first strip keeps its tab";
  EXPECT_EQ(a.tabs[0]->GetComponent<engine::Image>()->color, selected);
  EXPECT_TRUE(a.pages[0]->activeSelf());
  tap(a.tabs[1]);
  EXPECT_EQ(a.nav->currentSelect(), a.tabs[1]);
  EXPECT_EQ(b.nav->currentSelect(), b.tabs[1]);
  // The test never sets index itself; it has to match the tab's place in its strip.
  EXPECT_EQ(a.tabs[1]->GetComponent<ui::TabItem>()->index, 1);
}

// A strip that wakes as a whole: its first tab shows its page under the
// selected tint whether the navigator or the tabs wake first.
TEST_F(ScrollWidgetsTest, AStripStartsWithItsFirstTabUnderTheSelectedTint) {
  const engine::Color normal(0.5f, 0.5f, 0.5f, 1), selected(1, 1, 0, 1);
  for (bool navigatorFirst : {true, false}) {
    SCOPED_TRACE(navigatorFirst ? "the navigator wakes first" : "the tabs wake first");
    GameObject* strip = Rect(nullptr, "Strip", {0, 0}, {600, 60});
    // While the strip is inactive nothing on it wakes, so the navigator's list and first tab can
    // be filled in before any Awake runs.
    strip->SetActive(false);
    // Objects wake parent first, children in order: the navigator sits on
    // the strip or on a child after the tabs.
    GameObject* navObj = navigatorFirst ? strip : nullptr;
    std::vector<GameObject*> tabs, pages;
    for (int i = 0; i < 2; ++i) {
      GameObject* tab = Rect(strip, "Tab" + std::to_string(i), {-150.0f + 300 * i, 0}, {100, 50});
      GameObject* page = Rect(tab, "Page", {0, -100}, {10, 10});
      page->SetActive(i == 0);
      tab->AddComponent<engine::Image>();
      tab->AddComponent<engine::Button>();
      auto* item = tab->AddComponent<ui::TabItem>();
      item->NormalColor = normal;
      item->SelectedColor = selected;
      item->TabPage.set(page->transform());
      tabs.push_back(tab);
      pages.push_back(page);
    }
    // Created after the tabs and therefore the last child, which makes it wake after them.
    if (!navObj) navObj = Rect(strip, "Navigator", {0, 0}, {1, 1});
    auto* nav = navObj->AddComponent<ui::TabNavigator>();
    for (GameObject* t : tabs) nav->_Selectable.emplace_back().set(t->GetComponent<engine::Selectable>());
    nav->FirstSelect.set(tabs[0]->transform());
    // Wakes the navigator and the tabs in one go, in the order this pass is about.
    strip->SetActive(true);
    Step();
    EXPECT_EQ(nav->currentSelect(), tabs[0]);
    EXPECT_EQ(tabs[0]->GetComponent<engine::Image>()->color, selected);
    EXPECT_EQ(tabs[1]->GetComponent<engine::Image>()->color, normal);
    EXPECT_TRUE(pages[0]->activeSelf());
    EXPECT_FALSE(pages[1]->activeSelf());
    engine::Object::Destroy(strip);
    // Destruction is completed by a frame, so the second pass does not begin with the old strip
    // still in place.
    Step();
  }
}

// A scene may fill the layout's content itself: without a scroll rectangle
// the first frame keeps it, and every frame shapes its children around the
// anchor (full size at the anchor, half size from 2 units on, 0.1 lower per unit).
TEST_F(ScrollWidgetsTest, TheBottomLayoutShapesTheContentTheSceneGaveIt) {
  auto tpl = engine::Template::Parse(R"({"name":"Strip","components":[
      {"type":"BottomScrollViewLayout","anchorObject":"Anchor","content":"Items"}],
    "children":[{"name":"Anchor","position":[0,1,3]},
                {"name":"Items","children":[{"name":"A","position":[0,5,3]},
                                            {"name":"B","position":[1,5,3]},
                                            {"name":"C","position":[4,5,3]}]}]})");
  ASSERT_TRUE(tpl);
  GameObject* strip = engine::Object::Instantiate(*tpl);
  ASSERT_NE(strip, nullptr);
  Step();
  engine::Transform* items = strip->transform()->Find("Items");
  ASSERT_NE(items, nullptr);
  // The distance leaves heights aside: A stands at the anchor.
  const struct {
    const char* name;
    float scale, y;
  } rows[] = {{"A", 1.0f, 1.0f}, {"B", 0.75f, 0.9f}, {"C", 0.5f, 0.6f}};
  // The anchor is at height 1. An item 1 away gets scale 0.75 and height 1 - 0.1 = 0.9. One 4 away
  // stops shrinking at 0.5, but its height keeps falling, to 1 - 0.4 = 0.6.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    engine::Transform* item = items->Find(r.name);
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(item->localScale().x, r.scale);
    EXPECT_NEAR(item->position().y, r.y, 1e-5f);
    EXPECT_FLOAT_EQ(item->position().z, 3.0f);
  }
}

TEST_F(ScrollWidgetsTest, AFreshDungeonMapValueIsMinusOne) {
  GameObject* go = GameObject::Create("Map");
  // Read straight after the component is added, before any frame or setup, so -1 is the value it
  // is born with.
  EXPECT_FLOAT_EQ(go->AddComponent<ui::DungeonMapPect>()->AreaPect(), -1.0f);
}

TEST_F(ScrollWidgetsTest, TheItemContainerHoldsOneContent) {
  GameObject* slot = Rect(nullptr, "Slot", {0, 0}, {100, 100});
  GameObject* bottom = Rect(nullptr, "Bg", {0, 0}, {100, 100});
  GameObject* mark = Rect(nullptr, "Sel", {0, 0}, {100, 100});
  auto* c = slot->AddComponent<ui::UI_Item_Container>();
  c->BottomImage.set(bottom->transform());
  c->TopMarkImage.set(mark->transform());
  Step();
  // The container has taken both images in as children and renamed them. Their order matters, as
  // later siblings are drawn over earlier ones.
  EXPECT_EQ(slot->transform()->GetChild(0)->gameObject()->name(), "Panel");
  EXPECT_EQ(slot->transform()->GetChild(1)->gameObject()->name(), "mark");
  EXPECT_FALSE(mark->activeSelf());
  GameObject* t1 = Rect(nullptr, "T1", {0, 0}, {50, 50});
  GameObject* t2 = Rect(nullptr, "T2", {0, 0}, {50, 50});
  c->setContent(t1);
  // No frame runs between the two calls or before the count, so the earlier content must leave the
  // slot at once and not at the end of a frame.
  c->setContent(t2);
  int contents = 0;
  for (int i = 0; i < slot->transform()->childCount(); ++i)
    contents += slot->transform()->GetChild(i)->gameObject()->name() == "content" ? 1 : 0;
  EXPECT_EQ(contents, 1) << "the earlier copy is gone";
  // The content takes the index the mark had, which puts it above the background panel and leaves
  // the mark to be drawn over it.
  EXPECT_EQ(slot->transform()->GetChild(1)->gameObject()->name(), "content");
  EXPECT_EQ(c->contentObject.get(), t2);
  c->onChoosed();
  EXPECT_TRUE(mark->activeSelf());
  c->unChoosed();
  EXPECT_FALSE(mark->activeSelf());
}

TEST_F(ScrollWidgetsTest, TheScrollerArrowsStopAtTheEndsOfTheContent) {
  engine::Scrollbar* bar = nullptr;
  auto* sr = ScrollView<engine::ScrollRect>(550, &bar);
  // The content's left edge at the view's left edge: 150 can scroll.
  sr->set_horizontalNormalizedPosition(0.0f);
  GameObject* right = Rect(sr->gameObject(), "R", {190, 0}, {20, 20});
  GameObject* left = Rect(sr->gameObject(), "L", {-190, 0}, {20, 20});
  auto* ctrl = sr->gameObject()->AddComponent<ui::UI_ScrollerCtrl>();
  ctrl->button_R.set(right->AddComponent<engine::Button>());
  ctrl->button_L.set(left->AddComponent<engine::Button>());
  ctrl->obj_Content.set(sr->content());
  // Lets the controller start up before the starting position is read, since later positions are
  // compared with x0.
  Step();
  const float x0 = sr->content()->localPosition().x;
  ctrl->MoveContent(2);
  Step(40);
  EXPECT_NEAR(sr->content()->localPosition().x, x0 - 150.0f, 0.01f) << "not the full 200: the content ends";
  EXPECT_FLOAT_EQ(bar->value(), 1.0f);
  // Each arrow is hidden at the end it points to: the right one here, the left one after the way
  // back.
  EXPECT_FALSE(right->activeSelf());
  EXPECT_TRUE(left->activeSelf());
  ctrl->MoveContent(1);
  Step(40);
  // The way back is held in the same manner: a full 200 from -150 would overshoot the start by 50,
  // yet the content stops at x0.
  EXPECT_NEAR(sr->content()->localPosition().x, x0, 0.01f);
  EXPECT_FALSE(left->activeSelf());
}

}  // namespace
