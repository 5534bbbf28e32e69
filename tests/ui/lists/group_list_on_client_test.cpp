// The grouped list in the client's own frame (tests/ui/client_frame.h): the
// shipped template UI_GroupList made by a script under the UI canvas, with a
// fill function that opens another group while the list lays its rows out.
// Every object the list shows stays its own: once a group closes, none of
// its items is left standing over the rows below. The same holds for a fill
// function that scrolls the list while it lays its rows out.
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

}  // namespace
