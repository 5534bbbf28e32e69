// The pager in the client's own frame (tests/ui/client_frame.h): a
// PageScrollTool of three pages made by a script over the shipped list
// template UI_WarpList (an elastic view with inertia, ten lines of which 490
// units are hidden), as the probes make it, driven by injected touches.
// After every release the view glides to the page of the band it was let
// go in and rests there exactly, and the list under it tells its script
// one rest: a drag into the middle band, a fling past the list's end, a
// short drag from the top that stays in the top page's band, a drag whose
// pager a script hides before the finger lifts and shows again; a fling
// past the first page's end from another page. And a pager
// with page markers from a template, whose script builds the pages anew
// from a marker's callback; and a pager over a view that shows all of its
// content, whose glides end at once.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/ui/ui.h"
#include "ui/client_frame.h"
#include "ui/root/ui_manager.h"
#include "ui/scroll/page_scroll_tool.h"

namespace {

using engine::GameObject;
using engine::Vector2;

class PagerOnClient : public ui_test::ClientFrame {};

TEST_F(PagerOnClient, EachReleaseRestsOnAPageAndTheListTellsOneRest) {
  struct Row {
    const char* what;
    float drag;  // the finger's move up, in the list's units
    int page;    // where it rests: pages 0, 1, 2 at 0, 0.5 and 1 of the bar (1 is the top)
    bool hiddenMidDrag = false;  // hidden before the lift, which reaches nothing, and shown again
  } rows[] = {
      {"a drag into the middle band", 220.0f, 1},
      {"a fling past the list's end", 700.0f, 0},
      {"a short drag from the top", 60.0f, 2},
      {"a drag into the middle band hidden before the lift", 220.0f, 1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(R"(
      require("probe_bindings")
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_WarpList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_Pages"
      stops = 0
      local list = probe:GetComponent("UIWarpContent")
      list.onStopLua = function() stops = stops + 1 end
      list:Init(30)
      pager = probe:AddComponent("PageScrollTool")
      pager:InitPages(3)
    )"));
    Step(2);
    GameObject* go = GameObject::Find("Probe_Pages");
    ASSERT_NE(go, nullptr);
    auto* scroll = go->GetComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->movementType, engine::ScrollRect::MovementType::Elastic) << "the template's own";
    engine::Scrollbar* bar = scroll->verticalScrollbar();
    ASSERT_NE(bar, nullptr);
    engine::RectTransform* content = scroll->content();
    if (r.hiddenMidDrag) {
      const Vector2 at = ScreenOf(go);
      const Vector2 by = ScreenOf(go, {0.0f, r.drag}) - at;
      Hold(at, by, 6);
      ASSERT_TRUE(Run("probe:SetActive(false)"));
      Step();
      engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
      Step(3);
      ASSERT_TRUE(Run("probe:SetActive(true)"));
    } else {
      Drag(go, {0.0f, r.drag});
    }
    int frames = 0;
    for (; frames < 300 && Number("stops") == 0; ++frames) Step();
    EXPECT_EQ(Number("stops"), 1) << "the list tells its rest within five seconds of the release";
    const Vector2 rest = content->anchoredPosition();
    Step(120);
    EXPECT_EQ(content->anchoredPosition(), rest) << "still moving after its rest";
    EXPECT_EQ(Number("stops"), 1);
    EXPECT_EQ(bar->value(), 0.5f * static_cast<float>(r.page)) << "on its page exactly";
    ASSERT_TRUE(Run("page = pager.currentPage"));
    EXPECT_EQ(Number("page"), r.page);
    EXPECT_NEAR(rest.y, 490.0f * (1.0f - 0.5f * static_cast<float>(r.page)), 1e-3f);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, pager = nil, nil"));
    Step();
  }
}

// A release past the end of the first page holds the bar at 0, the first
// page's own place: the view rests on the first page whatever page it came
// from. It glided back to the page it had rested on before the drag.
TEST_F(PagerOnClient, AFlingPastTheFirstPagesEndRestsOnTheFirstPageFromAnyPage) {
  struct Row {
    const char* what;
    float before;  // the drag that rests it on its page first (the finger's move up)
    int from;      // that page
  } rows[] = {
      {"from the top page", 60.0f, 2},
      {"from the middle page", 220.0f, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(R"(
      require("probe_bindings")
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_WarpList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_Pages"
      probe:GetComponent("UIWarpContent"):Init(30)
      pager = probe:AddComponent("PageScrollTool")
      pager:InitPages(3)
    )"));
    Step(2);
    GameObject* go = GameObject::Find("Probe_Pages");
    ASSERT_NE(go, nullptr);
    auto* scroll = go->GetComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    engine::Scrollbar* bar = scroll->verticalScrollbar();
    ASSERT_NE(bar, nullptr);
    Drag(go, {0.0f, r.before});
    Step(300);
    ASSERT_EQ(bar->value(), 0.5f * static_cast<float>(r.from)) << "on the page it came from";
    Drag(go, {0.0f, 700.0f});
    Step(300);
    EXPECT_EQ(bar->value(), 0.0f) << "on the first page exactly";
    ASSERT_TRUE(Run("page = pager.currentPage"));
    EXPECT_EQ(Number("page"), 0);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, pager = nil, nil"));
    Step();
  }
}

// A pager whose page markers a template gives it (a row of dots and the
// dot they are copied from), made under the UI root.
engine::GameObject* PagerWithMarkers() {
  const auto tpl = engine::Template::Parse(R"({"name": "Probe_MarkedPager", "rect": true, "sizeDelta": [400, 200],
    "components": [{"type": "PageScrollTool", "bottomParent": "Dots", "bottomPrefab": "Dot"}],
    "children": [{"name": "Dots", "rect": true, "sizeDelta": [200, 20]},
                 {"name": "Dot", "rect": true, "active": false, "sizeDelta": [10, 10],
                  "components": [{"type": "Image"}]}]})");
  EXPECT_TRUE(tpl.has_value());
  if (!tpl) return nullptr;
  GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
  go->SetName("Probe_MarkedPager");
  go->SetLayer(ui::UIManager::kUILayer);
  return go;
}

// The markers' callbacks may build the pages anew (a script that learns
// of more pages while it makes or paints a marker): the pass that called
// them ends there, and the new pages' markers are the only ones left, each
// told once, the current one lit.
TEST_F(PagerOnClient, AMarkerCallbackThatBuildsThePagesAnewEndsThePassThatCalledIt) {
  // The callback that builds five pages at its first call.
  for (const char* slot : {"OnShowBottomItemLua", "onInitBottomItemLua"}) {
    SCOPED_TRACE(slot);
    ASSERT_NE(PagerWithMarkers(), nullptr);
    ASSERT_TRUE(Run(std::string("SLOT = '") + slot + "'"));
    ASSERT_TRUE(Run(R"(
      pager = GameObject.Find("Probe_MarkedPager"):GetComponent("PageScrollTool")
      told, rebuilt = {}, false
      local function tell(dot, index, lit) told[#told + 1] = index .. (lit and "*" or "") end
      pager.OnShowBottomItemLua = tell
      pager[SLOT] = function(dot, index, lit)
        if SLOT == "OnShowBottomItemLua" then tell(dot, index, lit) end
        if not rebuilt then
          rebuilt = true
          told = {}
          pager:InitPages(5)
        end
      end
      pager:InitPages(3)
      shown = table.concat(told, ",")
    )"));
    EXPECT_EQ(String("shown"), "0*,1,2,3,4") << "each new marker told once, page 0 lit";
    Step(2);
    GameObject* dots = GameObject::Find("Probe_MarkedPager/Dots");
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->transform()->childCount(), 5) << "the markers of the pages built first went";
    ASSERT_TRUE(Run("pager = nil GameObject.Destroy(GameObject.Find('Probe_MarkedPager'))"));
    Step();
  }
}

// The page count comes from the scripts. A pager builds a range and a
// marker for every page at once: one told of more pages than its limit
// builds the limit's, says so in one error line, and still pages; a count
// of 2^31 - 1 took every range and marker the memory held.
TEST_F(PagerOnClient, APageCountPastTheLimitBuildsTheLimitsPagesWithAnError) {
  GameObject* go = PagerWithMarkers();
  ASSERT_NE(go, nullptr);
  auto* pager = go->GetComponent<ui::PageScrollTool>();
  ASSERT_NE(pager, nullptr);
  ASSERT_TRUE(Run(R"(pager = GameObject.Find("Probe_MarkedPager"):GetComponent("PageScrollTool") told = 0
                     pager.onInitBottomItemLua = function() told = told + 1 end)"));
  GameObject* dots = GameObject::Find("Probe_MarkedPager/Dots");
  ASSERT_NE(dots, nullptr);
  constexpr int kLimit = ui::PageScrollTool::kMaxPages;
  for (const char* count : {"1001", "2147483647"}) {
    SCOPED_TRACE(count);
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string("told = 0 pager:InitPages(") + count + ")"));
    // Checked before the next, larger count, which would otherwise fill the memory.
    ASSERT_EQ(pager->pageCount(), kLimit);
    ASSERT_EQ(pager->pageRanges().size(), static_cast<std::size_t>(kLimit));
    EXPECT_EQ(Number("told"), kLimit) << "one marker a page";
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[PageScrollTool] Probe_MarkedPager: ") + count +
                                                         " pages asked, more than the 1000 a pager builds; it builds 1000"));
    Step();
    EXPECT_EQ(dots->transform()->childCount(), kLimit);
    EXPECT_EQ(pager->pageRanges().back().maxValue, 1.0f) << "the last page's band reaches the end";
  }
  // A count within the limit is taken as it is, without a word.
  engine::LogCapture log;
  ASSERT_TRUE(Run("pager:InitPages(1000)"));
  EXPECT_EQ(pager->pageCount(), kLimit);
  ASSERT_TRUE(Run("pager:InitPages(4)"));
  EXPECT_EQ(pager->pageCount(), 4);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  Step();
  EXPECT_EQ(dots->transform()->childCount(), 4);
  ASSERT_TRUE(Run("pager = nil GameObject.Destroy(GameObject.Find('Probe_MarkedPager'))"));
  Step();
}

// The current page a script sets may be any int. An arrow from a page at
// either end of the int range has no page beside it and does nothing; the
// next page after 2^31 - 1 overflowed the int and was read from far before
// the pages, and the client went down.
TEST_F(PagerOnClient, AnArrowFromACurrentPageAtTheIntsEndDoesNothing) {
  GameObject* go = PagerWithMarkers();
  ASSERT_NE(go, nullptr);
  auto* pager = go->GetComponent<ui::PageScrollTool>();
  ASSERT_NE(pager, nullptr);
  ASSERT_TRUE(Run(R"(pager = GameObject.Find("Probe_MarkedPager"):GetComponent("PageScrollTool")
                     pager:InitPages(3))"));
  Step();
  const float aimed = pager->targetPos();
  for (const char* code : {"pager:SetSelectPage(2147483647) pager:OnLeftClick()",
                           "pager:SetSelectPage(-2147483648) pager:OnRightClick()"}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(Run(code));
    EXPECT_FALSE(pager->isMoving()) << "no glide";
    EXPECT_EQ(pager->targetPos(), aimed);
  }
  // From a page of the pager the arrows go on as ever.
  ASSERT_TRUE(Run("pager:SetSelectPage(1) pager:OnLeftClick()"));
  EXPECT_TRUE(pager->isMoving());
  EXPECT_EQ(pager->targetPos(), 1.0f);
  ASSERT_TRUE(Run("pager = nil GameObject.Destroy(GameObject.Find('Probe_MarkedPager'))"));
  Step();
}

}  // namespace

// A pager whose script builds its pages anew while the view glides after a
// release (the page count came in meanwhile). The glide ends on a page of
// the new pages: the one whose band holds where the view stands, the same
// rule as a release's; and the markers and the arrows go from that page.
// The glide went on towards the old page's place, which no page of the new
// count has, and the view came to rest between two pages while the pager
// counted it on page 0.
TEST_F(PagerOnClient, PagesBuiltAnewDuringAGlideEndItOnAPageOfTheNewPages) {
  struct Row {
    const char* what;
    float drag;    // the finger's move up, in the list's units (the bar's 1 is the top)
    int before;    // pages when the finger lifts
    int after;     // pages built during the glide
    float rest;    // the bar's value it rests at
    int page;      // the page counted current
  } rows[] = {
      {"five pages built as three, lifted in the fourth page's band", 150.0f, 5, 3, 0.5f, 1},
      {"five pages built as two, lifted in the fourth page's band", 150.0f, 5, 2, 1.0f, 1},
      {"five pages built as three, lifted in the middle page's band", 230.0f, 5, 3, 0.5f, 1},
      {"three pages built as five, lifted in the middle page's band", 220.0f, 3, 5, 0.5f, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(R"(
      require("probe_bindings")
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_WarpList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_Pages"
      probe:GetComponent("UIWarpContent"):Init(30)
      pager = probe:AddComponent("PageScrollTool")
      pager:InitPages()" + std::to_string(r.before) + ")"));
    Step(2);
    GameObject* go = GameObject::Find("Probe_Pages");
    ASSERT_NE(go, nullptr);
    auto* pager = go->GetComponent<ui::PageScrollTool>();
    ASSERT_NE(pager, nullptr);
    engine::Scrollbar* bar = go->GetComponent<engine::ScrollRect>()->verticalScrollbar();
    ASSERT_NE(bar, nullptr);
    Drag(go, {0.0f, r.drag});
    Step();
    ASSERT_TRUE(pager->isMoving()) << "the release began a glide";
    ASSERT_TRUE(Run("pager:InitPages(" + std::to_string(r.after) + ")"));
    for (int frames = 0; frames < 300 && pager->isMoving(); ++frames) Step();
    EXPECT_FALSE(pager->isMoving()) << "the glide ends";
    EXPECT_EQ(bar->value(), r.rest) << "on a page of the new pages exactly";
    EXPECT_EQ(pager->currentPage(), r.page);
    // The arrows step from there.
    ASSERT_TRUE(Run("pager:OnRightClick()"));
    for (int frames = 0; frames < 300 && pager->isMoving(); ++frames) Step();
    EXPECT_EQ(pager->currentPage(), r.page - 1) << "the previous page of the new pages";
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, pager = nil, nil"));
    Step();
  }
}

// A pager over a list that shows all of its content (too few items to
// scroll, or none yet): the bar cannot leave its end, so a glide asked by
// an arrow or a marker can never reach its page. The glide ends at once
// with the page it aimed at current, and the pager rests: it went on for
// ever, writing the bar (which the view set back every frame) and telling
// the markers anew in every frame.
TEST_F(PagerOnClient, AGlideOverAViewThatShowsAllItsContentEndsAtOnce) {
  struct Row {
    const char* what;
    int items;          // the list's items, three a line: all in view
    const char* click;  // what the script asks
    int page;           // the page made current
  } rows[] = {
      {"the next-page arrow over two lines", 6, "pager:OnLeftClick()", 1},
      {"a marker's click over two lines", 6, "pager:OnBottomClick(2)", 2},
      {"the next-page arrow over no items", 0, "pager:OnLeftClick()", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(R"(
      require("probe_bindings")
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_WarpList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_Pages"
      probe:GetComponent("UIWarpContent"):Init()" + std::to_string(r.items) + R"()
      pager = probe:AddComponent("PageScrollTool")
      pager:InitPages(3)
    )"));
    // The view settles on its content first.
    Step(60);
    GameObject* go = GameObject::Find("Probe_Pages");
    ASSERT_NE(go, nullptr);
    auto* pager = go->GetComponent<ui::PageScrollTool>();
    ASSERT_NE(pager, nullptr);
    auto* scroll = go->GetComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    engine::Scrollbar* bar = scroll->verticalScrollbar();
    ASSERT_NE(bar, nullptr);
    const float at = bar->value();
    const Vector2 content = scroll->content()->anchoredPosition();
    ASSERT_TRUE(Run(r.click));
    Step(30);
    EXPECT_FALSE(pager->isMoving()) << "the glide has ended";
    EXPECT_EQ(pager->currentPage(), r.page);
    int writes = 0;
    const engine::ListenerId id = bar->onValueChanged.AddListener([&writes](float) { ++writes; });
    Step(60);
    bar->onValueChanged.RemoveListener(id);
    EXPECT_EQ(writes, 0) << "the bar is left alone once the pager rests";
    EXPECT_EQ(bar->value(), at);
    EXPECT_EQ(scroll->content()->anchoredPosition(), content) << "the view does not move";
    EXPECT_EQ(pager->currentPage(), r.page);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, pager = nil, nil"));
    Step();
  }
}
