/*
 * Records analytics reports as text lines in one in-memory list, each a leading word followed by
 * space-separated values. The direct methods build a line and hand it to Sdk; SetEvent takes a
 * JSON text instead, picks a method by the event id and checks the numbers before calling it. The
 * list, the account and a level waiting for an account share one State object. A level may come
 * before its account: it is held until SetAccount runs.
 */
#include "sdk/services/analytics_mgr.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "config/client_config.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "sdk/platform/vask_base_data.h"
#include "sdk/sdk_manager.h"
#include "util/strings.h"

namespace sdk {
namespace {

struct State {
  std::vector<std::string> calls;
  std::optional<std::string> account;
  // Filled only while there is no account; a later level replaces the one waiting.
  std::optional<std::int32_t> pendingLevel;
};
State& S() {
  static State s;
  return s;
}

std::string Num(double v) {
  char buf[32];
  // %g keeps six significant digits and drops trailing zeros: 6.0 gives "6", 1234567 gives
  // "1.23457e+06".
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

void Sdk(std::string line) { S().calls.push_back(std::move(line)); }

using Json = nlohmann::ordered_json;

// The member's text; std::out_of_range when it is missing or null.
std::string Text(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) throw std::out_of_range(std::string("the event has no \"") + key + "\"");
  return VaskBaseData::TextOf(*it);
}

std::optional<std::int32_t> ReadCount(const Json& map, const char* what) {
  try {
    const std::string t(util::Trim(Text(map, "item_number")));
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    // The whole text must be used up, so "12abc" and "3.5" are refused. A text too long for 64
    // bits makes strtoll return its own limit, which the 32-bit range check refuses as well. Zero
    // and negative counts pass.
    if (t.empty() || end != t.c_str() + t.size() || v < INT32_MIN || v > INT32_MAX)
      throw std::invalid_argument("'" + t + "' is not a count");
    return static_cast<std::int32_t>(v);
  } catch (const std::exception& e) {
    engine::Debug::Log(std::string(what) + e.what());
    return std::nullopt;
  }
}

std::optional<double> ReadNumber(const Json& map, const char* key, const char* what) {
  try {
    const std::string t(util::Trim(Text(map, key)));
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // An overflow such as "1e999" comes back from strtod as infinity, so the finite check refuses
    // it along with "nan".
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v))
      throw std::invalid_argument("'" + t + "' is not a number");
    return v;
  } catch (const std::exception& e) {
    engine::Debug::Log(std::string(what) + e.what());
    return std::nullopt;
  }
}

}  // namespace

void AnalyticsMgr::Init() { Sdk("Init " + config::Client::AnalyticsAppID() + " " + SDKManager::ChannelName()); }

void AnalyticsMgr::SetAccount(const std::string& accountId, const std::string& accountName,
                              const std::string& gameServer) {
  S().account = accountId;
  Sdk("Account " + accountId);
  Sdk("SetAccountName " + accountName);
  Sdk("SetGameServer " + gameServer);
  // Runs after the account is stored, or SetLevel would only put the level back to wait.
  // SetLevel(5) followed by account "a" ends with the line "SetLevel a 5".
  if (S().pendingLevel) {
    const std::int32_t level = *S().pendingLevel;
    S().pendingLevel.reset();
    SetLevel(level);
  }
}

void AnalyticsMgr::SetLevel(std::int32_t level) {
  // Tests whether an account was set, not its text: an empty account id counts as one.
  if (!S().account) {
    S().pendingLevel = level;  // applied to the account once there is one
    return;
  }
  Sdk("SetLevel " + *S().account + " " + std::to_string(level));
}

void AnalyticsMgr::SetMission(const std::string& missionId, std::int32_t state, const std::string& cause) {
  switch (state) {
    case static_cast<std::int32_t>(MissionState::Begin): Sdk("MissionBegin " + missionId); break;
    case static_cast<std::int32_t>(MissionState::Complete): Sdk("MissionCompleted " + missionId); break;
    case static_cast<std::int32_t>(MissionState::Failed): Sdk("MissionFailed " + missionId + " " + cause); break;
    // The state arrives as a plain integer; a value outside the three records nothing.
    default: break;
  }
}

void AnalyticsMgr::Purchase(const std::string& item, std::int32_t count, double price) {
  Sdk("Purchase " + item + " " + std::to_string(count) + " " + Num(price));
}
void AnalyticsMgr::UseItem(const std::string& item, std::int32_t count) {
  Sdk("Use " + item + " " + std::to_string(count));
}
void AnalyticsMgr::RequestCharge(const std::string& orderId, const std::string& productId, double currencyAmount,
                                 const std::string& currencyType, double virtualAmount,
                                 const std::string& paymentType) {
  Sdk("ChargeRequest " + orderId + " " + productId + " " + Num(currencyAmount) + " " + currencyType + " " +
      Num(virtualAmount) + " " + paymentType);
}
void AnalyticsMgr::ChargeSuccess(const std::string& orderId) { Sdk("ChargeSuccess " + orderId); }
void AnalyticsMgr::OnGetReward(double amount, const std::string& reason) {
  Sdk("Reward " + Num(amount) + " " + reason);
}

void AnalyticsMgr::SetEvent(const std::string& eventId, const std::string& data) {
  // Malformed text throws from parse to the caller, while the literal "null" parses and is logged
  // and dropped below.
  const Json map = Json::parse(data);
  if (map.is_null()) {
    engine::Debug::LogError("Json.Deserialize出错，得到null，请检查配置格式！！");
    engine::Debug::LogError("自定义打点事件" + eventId + "数据源异常");
    return;
  }
  if (!map.is_object()) throw std::invalid_argument("the event's data is not a JSON object");
  if (eventId == "10001") {
    const std::optional<std::int32_t> count = ReadCount(map, "获取物品使用数量失败,Exception:");
    if (!count) return;
    // A missing item_name throws to the caller before anything is recorded, unlike a bad count,
    // which is logged and ends the event quietly.
    UseItem(Text(map, "item_name"), *count);
  } else if (eventId == "10002") {
    const std::optional<std::int32_t> count = ReadCount(map, "获取购买物品数量失败,Exception:");
    const std::optional<double> price = ReadNumber(map, "price", "获取购买物品价格失败,Exception:");
    // Tested only after both reads, so an event with a bad count and a bad price logs both.
    if (!count || !price) return;
    Purchase(Text(map, "item_name"), *count, *price);
  } else if (eventId == "10003") {
    const std::optional<double> amount = ReadNumber(map, "diamond_number", "获取奖励数量失败,Exception:");
    if (!amount) return;
    OnGetReward(*amount, Text(map, "source"));
  } else if (eventId == "10004") {
    ChargeSuccess(Text(map, "game_order_id"));
  } else {
    // Any other id is recorded whole, its members in the order they were written, since the JSON
    // type is the ordered one.
    Sdk("Event " + eventId + " " + map.dump());
  }
}

const std::vector<std::string>& AnalyticsMgr::SdkCalls() { return S().calls; }
const std::optional<std::string>& AnalyticsMgr::analyticsAccount() { return S().account; }
// Assigns in place, so references handed out by SdkCalls and analyticsAccount stay valid and show
// the emptied state.
void AnalyticsMgr::ResetForTests() { S() = State{}; }

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"sdk::AnalyticsMgr", engine::reset_rank::kWorld,
                                                        [] { AnalyticsMgr::ResetForTests(); }};
}  // namespace

}  // namespace sdk
