// The analytics event manager: the typed reports of the custom events, the
// numbers that cannot be read, the account and its level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "sdk/services/analytics_mgr.h"

namespace {

using sdk::AnalyticsMgr;
using Lines = std::vector<std::string>;

// Each test starts and ends with a reset world. The mission test depends on starting with no
// account and no recorded calls, because it does not reset the manager itself.
class Analytics : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
};

// Event ids match as exact text: " 10001" and "010001" fall through to the generic Event report,
// which repeats id and data unchanged. A number may be a JSON number or a quoted one, so "2" and 2
// both read as 2.
TEST_F(Analytics, CustomEventsBecomeTheirReportsAndUnreadableNumbersAreSkipped) {
  struct Row {
    const char* id;
    const char* data;
    const char* report;  // "" for none
    const char* logged;  // "" for nothing
  } rows[] = {
      {"10001", R"({"item_name":"Potion","item_number":3})", "Use Potion 3", ""},
      {"10001", R"({"item_name":"Potion"})", "", "获取物品使用数量失败,Exception:"},
      {"10002", R"({"item_name":"Sword","item_number":"2","price":"1.5"})", "Purchase Sword 2 1.5", ""},
      {"10002", R"({"item_name":"Sword","item_number":2,"price":"cheap"})", "", "获取购买物品价格失败,Exception:"},
      {"10003", R"({"source":"quest"})", "", "获取奖励数量失败,Exception:"},
      {"10003", R"({"source":"quest","diamond_number":50})", "Reward 50 quest", ""},
      {"10004", R"({"game_order_id":"o-9"})", "ChargeSuccess o-9", ""},
      {"10005", R"({"a":1})", R"(Event 10005 {"a":1})", ""},
      {" 10001", R"({"item_number":3})", R"(Event  10001 {"item_number":3})", ""},
      {"010001", R"({"x":"y"})", R"(Event 010001 {"x":"y"})", ""},
      {"10001", "null", "", "自定义打点事件10001数据源异常"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.id) + " " + r.data);
    // Recorded calls accumulate, and each row compares the whole list, so a report left by the
    // previous row would fail the next one.
    AnalyticsMgr::ResetForTests();
    engine::LogCapture log;
    AnalyticsMgr::SetEvent(r.id, r.data);
    // An empty report must become an empty list; Lines{""} would instead expect one blank call.
    EXPECT_EQ(AnalyticsMgr::SdkCalls(), *r.report ? Lines{r.report} : Lines{});
    if (*r.logged) {
      EXPECT_TRUE(log.Contains(r.logged));
    }
  }
  // Unlike an unreadable number, which is logged and skipped, these two errors reach the caller.
  EXPECT_ANY_THROW(AnalyticsMgr::SetEvent("10004", "{}"));  // no order id: nothing reported
  EXPECT_ANY_THROW(AnalyticsMgr::SetEvent("10001", "not json"));
}

TEST_F(Analytics, MissionsAccountsAndALevelThatWaitsForItsAccount) {
  // The waiting 4 goes out once, after a1's name and server. Switching to a2 does not repeat it,
  // and the later 9 is reported at once for a2.
  AnalyticsMgr::SetLevel(4);  // no account yet: it waits
  EXPECT_TRUE(AnalyticsMgr::SdkCalls().empty());
  AnalyticsMgr::SetAccount("a1", "Ann", "S1");
  AnalyticsMgr::SetAccount("a2", "Bob", "S2");
  AnalyticsMgr::SetLevel(9);
  // States 0, 1 and 2 report begin, completed and failed; 3 and -1 report nothing. The reason
  // "boss" appears only in the failure.
  for (int state : {0, 1, 2, 3, -1}) AnalyticsMgr::SetMission("m" + std::to_string(state), state, "boss");
  EXPECT_EQ(AnalyticsMgr::SdkCalls(),
            (Lines{"Account a1", "SetAccountName Ann", "SetGameServer S1", "SetLevel a1 4", "Account a2",
                   "SetAccountName Bob", "SetGameServer S2", "SetLevel a2 9", "MissionBegin m0", "MissionCompleted m1",
                   "MissionFailed m2 boss"}));
}

}  // namespace
