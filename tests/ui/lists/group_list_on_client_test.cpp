// The grouped list in the client's own frame (tests/ui/client_frame.h): the
// shipped template UI_GroupList made by a script under the UI canvas, with a
// fill function that opens another group while the list lays its rows out.
// Every object the list shows stays its own: once a group closes, none of
// its items is left standing over the rows below. The same holds for a fill
// function that scrolls the list while it lays its rows out, and one that
// sets a group's open flag then leaves no row in view without its object.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "ui/client_frame.h"

namespace {

using engine::GameObject;

class GroupListOnClient : public ui_test::ClientFrame {
 protected:
  // The active objects under the list's content whose name begins with `prefix`.
  static int Shown(GameObject* probe, const std::string& prefix) {
    engine::Transform* content = probe->transform()->Find("Viewport/Content");
    EXPECT_NE(content, nullptr);
    if (!content) return -1;
    int n = 0;
    for (int i = 0; i < content->childCount(); ++i) {
      GameObject* go = content->GetChild(i)->gameObject();
      if (go->activeSelf() && go->name().rfind(prefix, 0) == 0) ++n;
    }
    return n;
  }
};

TEST_F(GroupListOnClient, AFillThatOpensAGroupLeavesNoItemUntracked) {
  ASSERT_TRUE(Run(R"(
    local rm = ClientFramework.LuaHelper.GetResManager()
    probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_GroupList"), GameObject.Find("UICanvas").transform)
    probe.name = "Probe_Groups"
    list = probe:GetComponent("UIGroupWarpContent")
    opened = false
    list.onInitializeItemLua = function(go, name, index, open)
      -- The second item of the first group opens the second group once.
      if name == "Item" and index == 1 and not opened then
        opened = true
        list:ClickHeader(1)
      end
    end
    list:Init({ 2, 2 })
    list:ClickHeader(0)
  )"));
  Step(2);
  GameObject* probe = GameObject::Find("Probe_Groups");
  ASSERT_NE(probe, nullptr);
  ASSERT_TRUE(Run("assert(opened)"));
  EXPECT_EQ(Shown(probe, "Item"), 4) << "both groups open";
  EXPECT_EQ(Shown(probe, "Header"), 2);
  ASSERT_TRUE(Run("list:ClickHeader(0)"));
  Step(2);
  EXPECT_EQ(Shown(probe, "Item"), 2) << "the first group closed: only the second group's items";
  ASSERT_TRUE(Run("list:ClickHeader(1)"));
  Step(2);
  EXPECT_EQ(Shown(probe, "Item"), 0) << "both groups closed";
  EXPECT_EQ(Shown(probe, "Header"), 2);
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
  Step();
}

// A fill that sets a group's open flag (SetGroupOpen) while the list lays
// its rows out: the layout goes on over the rows as they are now, and every
// row in view has its object, the items of a group opened so included and
// those of a group closed so given back. The layout ended at that fill, and
// the rows after it stood empty until the list was next scrolled.
TEST_F(GroupListOnClient, AFillThatSetsAGroupsOpenFlagLeavesNoRowInViewEmpty) {
  struct Row {
    const char* what;
    const char* open;   // run after Init, before the fill
    const char* fill;   // the fill's test of its row, for the one call it makes
    const char* call;   // the call it makes
    int headers, items;  // shown after it
    bool every = false;  // made from every fill of such a row, not once
  } rows[] = {
      {"the first header sets the last group closed, as it is", "", "name == 'Header' and index == 0",
       "list:SetGroupOpen(2, false)", 3, 0},
      {"the first header opens the last group", "", "name == 'Header' and index == 0", "list:SetGroupOpen(2, true)", 3,
       3},
      {"an item closes its own group", "list:ClickHeader(0)", "name == 'Item' and index == 1",
       "list:SetGroupOpen(0, false)", 3, 0},
      {"every header opens the last group", "", "name == 'Header'", "list:SetGroupOpen(2, true)", 3, 3, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(std::string(R"(
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_GroupList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_Groups"
      list = probe:GetComponent("UIGroupWarpContent")
      called = false
      every = )") + (r.every ? "true" : "false") + R"(
      list.onInitializeItemLua = function(go, name, index, open)
        if (every or not called) and )" +
                    r.fill + R"( then
          called = true
          )" + r.call + R"(
        end
      end
      list:Init({ 4, 2, 3 })
      )" + r.open));
    Step(2);
    GameObject* probe = GameObject::Find("Probe_Groups");
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(Run("assert(called)"));
    EXPECT_EQ(Shown(probe, "Header"), r.headers);
    EXPECT_EQ(Shown(probe, "Item"), r.items);
    // Every group closed and opened again by clicks: what shows is the clicks' alone.
    ASSERT_TRUE(Run("every = false for g = 0, 2 do list:SetGroupOpen(g, false) end list:ClickHeader(1)"));
    Step(2);
    EXPECT_EQ(Shown(probe, "Item"), 2) << "the second group's items alone";
    ASSERT_TRUE(Run("list:ClickHeader(1)"));
    Step(2);
    EXPECT_EQ(Shown(probe, "Item"), 0) << "no item left standing";
    EXPECT_EQ(Shown(probe, "Header"), 3);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
}

// A script's count below 0 (a group it has no entries for, counted as its
// entries less one) holds no items: the fill of each item finds its group
// and its place in it from the item's running number, the items after that
// group included. The lookups walked the count as it was asked, so the
// items after it were given the wrong places, and the last ones none.
TEST_F(GroupListOnClient, AFillFindsEachItemsGroupAndPlaceAfterAGroupCountedBelowZero) {
  struct Row {
    const char* counts;
    const char* open;      // the groups the script opens
    const char* expected;  // "running number:group:place" of every item filled, in running order
  } rows[] = {
      {"{ 2, -1, 3 }", "list:ClickHeader(0) list:ClickHeader(2)", "0:0:0 1:0:1 2:2:0 3:2:1 4:2:2"},
      {"{ -5, 2 }", "list:ClickHeader(1)", "0:1:0 1:1:1"},
      {"{ 1, -2147483648, 1 }", "list:ClickHeader(0) list:ClickHeader(2)", "0:0:0 1:2:0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.counts);
    ASSERT_TRUE(Run(std::string(R"(
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_GroupList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_Groups"
      list = probe:GetComponent("UIGroupWarpContent")
      found = {}
      list.onInitializeItemLua = function(go, name, index, open)
        if name == "Item" then
          found[index] = index .. ":" .. list:GetItemGroupId(index) .. ":" .. list:GetItemIndexInGroup(index)
        end
      end
      list:Init()") + r.counts + ")\n      " + r.open));
    Step(2);
    ASSERT_TRUE(Run(R"(
      local keys = {}
      for k in pairs(found) do keys[#keys + 1] = k end
      table.sort(keys)
      local out = {}
      for _, k in ipairs(keys) do out[#out + 1] = found[k] end
      seen = table.concat(out, " ")
    )"));
    EXPECT_EQ(String("seen"), r.expected);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
}

// A fill that scrolls its own list lays the rows out again from inside the
// layout that made the fill. The objects of both layouts stay tracked: with
// the groups closed again, no item stands in the list. The outer layout
// ended by keeping only what it had placed after the inner one, so the
// items that the inner one placed were never given back.
TEST_F(GroupListOnClient, AFillThatScrollsTheListLeavesNoItemUntracked) {
  struct Row {
    const char* what;
    const char* jump;  // run once from a fill
  } rows[] = {
      {"a fill scrolls to the bottom", "scroll.verticalNormalizedPosition = 0"},
      {"a fill scrolls back to the top", "scroll.verticalNormalizedPosition = 1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(std::string(R"(
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_GroupList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_Groups"
      list = probe:GetComponent("UIGroupWarpContent")
      scroll = probe:GetComponent("ReScrollRect")
      jump = false
      list.onInitializeItemLua = function(go, name, index, open)
        if jump and name == "Item" then
          jump = false
          )") + r.jump + R"(
        end
      end
      list:Init({ 30, 30 })
      list:ClickHeader(0)
      list:ClickHeader(1)
    )"));
    Step(2);
    GameObject* probe = GameObject::Find("Probe_Groups");
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(Run("jump = true scroll.verticalNormalizedPosition = 0.5"));
    ASSERT_TRUE(Run("assert(not jump, 'the fill ran')"));
    Step(30);
    ASSERT_TRUE(Run("list:ClickHeader(0) list:ClickHeader(1)"));
    Step(120);  // back onto its bound: the closed list fits its view
    EXPECT_EQ(Shown(probe, "Item"), 0) << "both groups closed";
    EXPECT_EQ(Shown(probe, "Header"), 2);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list, scroll = nil, nil, nil"));
    Step();
  }
}

// The item counts come from the scripts. The list makes objects only for
// its window but keeps a record of every item of every group: counts whose
// sum passes its limit are cut from the last groups on, with one error line
// naming the sum asked, and the list still lays its rows out. Counts of
// 2^31 - 1 asked for hundreds of gigabytes of records at once, and a count
// added to a group past the int range wrapped round.
TEST_F(GroupListOnClient, ItemCountsPastTheListsLimitKeepTheLimitsRecordsWithAnError) {
  struct Row {
    const char* make;
    const char* asked;  // the sum the error line names
    const char* counts;  // the groups' counts kept
  } rows[] = {
      {"list:Init({ 600000, 600000 })", "1200000", "600000,400000"},
      {"list:Init({ 2147483647, 2147483647 })", "4294967294", "1000000,0"},
      {"list:Init({ 3 }) list:AddHeader(2147483647)", "2147483650", "3,999997"},
      {"list:Init({ 5 }) list:AddItem(0, 2147483647)", "2147483647", "1000000"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.make);
    ASSERT_TRUE(Run(R"(
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_GroupList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_Groups"
      list = probe:GetComponent("UIGroupWarpContent")
    )"));
    Step();
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string(r.make) + R"(
      local counts = {}
      for g = 0, 9 do
        local n = list:GetGroupCount(g)
        if n < 0 then break end
        counts[#counts + 1] = n
      end
      kept = table.concat(counts, ",")
      list:ClickHeader(0)
    )"));
    // Checked before the next, larger counts, which would otherwise fill the memory.
    ASSERT_EQ(String("kept"), r.counts);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[UIGroupWarpContent] Probe_Groups: ") + r.asked +
                                                         " items asked, more than the 1000000 a list keeps; it keeps 1000000"));
    Step(2);
    GameObject* probe = GameObject::Find("Probe_Groups");
    ASSERT_NE(probe, nullptr);
    EXPECT_GT(Shown(probe, "Item"), 0) << "the open group's window shown";
    EXPECT_LT(Shown(probe, "Item"), 100);
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
  // Counts within the limit are taken as they are, without a word.
  ASSERT_TRUE(Run(R"(
    local rm = ClientFramework.LuaHelper.GetResManager()
    probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_GroupList"), GameObject.Find("UICanvas").transform)
    list = probe:GetComponent("UIGroupWarpContent")
  )"));
  Step();
  engine::LogCapture log;
  ASSERT_TRUE(Run("list:Init({ 400000, 600000 }) kept = list:GetGroupCount(0) .. ',' .. list:GetGroupCount(1)"));
  EXPECT_EQ(String("kept"), "400000,600000");
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list = nil, nil"));
  Step();
}

// The row heights come from the scripts too: with no pitch (the template's
// spacing of 6 taken back by a height of -6) or a pitch that runs upwards,
// every row stands in the window and each shown row holds an object. Past
// the most the list shows at once it shows that many, with one error line
// that the following layouts do not repeat; at the limit it shows them all
// without a word. Twenty thousand such rows held twenty thousand objects,
// two minutes in one call; rows running upwards left the binary searches
// of the window unsorted, and the open group showed no row at all, not
// even its header. (The rows are counted before a frame draws them: so
// many graphics on one spot make slow frames.)
TEST_F(GroupListOnClient, AWindowPastTheListsLimitShowsTheLimitsObjectsWithAnError) {
  constexpr int kLimit = 5000;  // the window's limit
  struct Row {
    const char* make;  // run on `list`, the shipped template's list
    const char* said;  // the error line, or nullptr for none
    const char* then;  // another layout
    const char* saidThen;  // the error line after it, or nullptr for none
  } rows[] = {
      {"list.cellHeight = -6 list:Init({ 5001 }) list:ClickHeader(0)", "5002 rows in view", "list:AddItem(0, 1)",
       nullptr},
      {"list.cellHeight = -100 list:Init({ 6000 }) list:ClickHeader(0)", "6001 rows in view", "list:AddItem(0, 1)",
       nullptr},
      {"list.cellHeight = -6 list:Init({ 4999 }) list:ClickHeader(0)", nullptr, "list:AddItem(0, 1)",
       "5001 rows in view"},
      {"list.headerHeight = -6 local c = {} for g = 1, 5001 do c[g] = 0 end list:Init(c)", "5001 rows in view",
       "list:AddHeader(0)", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.make);
    ASSERT_TRUE(Run(R"(
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_GroupList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_Groups"
      list = probe:GetComponent("UIGroupWarpContent")
      list.onInitializeItemLua = function(go, name, index, open) end
    )"));
    Step();
    GameObject* probe = GameObject::Find("Probe_Groups");
    ASSERT_NE(probe, nullptr);
    engine::LogCapture log;
    auto expectLine = [&](const char* said) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[UIGroupWarpContent] Probe_Groups: ") + said +
                                                           ", more than the 5000 objects a list shows at once; "
                                                           "it shows 5000"));
    };
    ASSERT_TRUE(Run(r.make));
    EXPECT_EQ(Shown(probe, "Item") + Shown(probe, "Header"), kLimit);
    EXPECT_EQ(log.Count(engine::LogType::Error), r.said ? 1u : 0u);
    if (r.said) expectLine(r.said);
    ASSERT_TRUE(Run(r.then));
    EXPECT_EQ(Shown(probe, "Item") + Shown(probe, "Header"), kLimit);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << "one line while the window stays cut";
    if (r.saidThen) expectLine(r.saidThen);
    ASSERT_TRUE(Run("probe:SetActive(false) GameObject.Destroy(probe) probe, list = nil, nil"));
    Step();
  }
}

}  // namespace

// The row heights a script gives the list after it is built hold for the
// rows made from then on, and the rows made before keep theirs: the content
// is as tall as the rows it lays out, whatever heights they were made with.
// Scrolled to its end, the list shows its last item with that item's row
// ending at the bottom of the view. The content was measured as if every
// row had the newest heights: with the new rows smaller the list took its
// rows to fit its view and never scrolled to its last item, with them
// taller it scrolled past its rows into an empty view.
TEST_F(GroupListOnClient, ScrolledToItsEndTheListShowsItsLastItemAfterItsRowHeightsChange) {
  struct Row {
    const char* what;
    const char* change;  // run on the built list of one open group of ten items
    int last;            // the last item's running number
    float lastHeight;    // its row's height
  } rows[] = {
      {"smaller items added", "list.cellHeight = 30 list:AddItem(0, 1)", 10, 30.0f},
      {"taller items added", "list.cellHeight = 200 list:AddItem(0, 1)", 10, 200.0f},
      {"a group with a taller header added", "list.headerHeight = 300 list:AddHeader(2)", 11, 60.0f},
      {"a group with a smaller header added", "list.headerHeight = 10 list:AddHeader(2)", 11, 60.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run("LAST = " + std::to_string(r.last) + R"(
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_GroupList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_Groups"
      list = probe:GetComponent("UIGroupWarpContent")
      scroll = probe:GetComponent("ReScrollRect")
      list.onInitializeItemLua = function(go, name, index, open)
        if name == "Item" then go.name = index == LAST and "Item_Last" or "Item" end
      end
      list:Init({ 10 })
      list:ClickHeader(0)
    )"));
    Step(2);
    GameObject* probe = GameObject::Find("Probe_Groups");
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(Run(r.change));
    Step(2);
    ASSERT_TRUE(Run("scroll.verticalNormalizedPosition = 0"));
    Step(60);
    engine::Transform* view = probe->transform()->Find("Viewport");
    ASSERT_NE(view, nullptr);
    engine::Transform* last = probe->transform()->Find("Viewport/Content/Item_Last");
    ASSERT_NE(last, nullptr) << "the last item has an object";
    EXPECT_TRUE(last->gameObject()->activeSelf());
    // Its row's top and bottom in the view's own units.
    const float top = view->InverseTransformPoint(last->TransformPoint(engine::Vector3(0.0f))).y;
    const float bottom = top - r.lastHeight;
    EXPECT_NEAR(bottom, view->gameObject()->rectTransform()->rect().y, 0.5f) << "its row ends at the bottom of the view";
    ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, list, scroll = nil, nil, nil"));
    Step();
  }
}
