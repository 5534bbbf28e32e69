#pragma once
// The game's front of the game-analytics SDK: start, the player's account
// and level, missions, item purchases and uses, charges, rewards and custom
// events (an id and a JSON text; four ids become the typed item and
// currency reports, any other the SDK's generic event). The SDK itself is
// a platform package; here its stand-in keeps the calls that reached it as
// lines ("Purchase Sword 2 1.5"). A number in an event that cannot be read
// is logged and its report skipped; a level set before any account waits
// for the account. Main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

class AnalyticsMgr {
 public:
  enum class MissionState : std::int32_t { Begin = 0, Complete = 1, Failed = 2 };

  static void Init();
  static void SetAccount(const std::string& accountId, const std::string& accountName, const std::string& gameServer);
  static void SetLevel(std::int32_t level);
  static void SetMission(const std::string& missionId, std::int32_t state, const std::string& cause);
  static void Purchase(const std::string& item, std::int32_t count, double price);
  static void UseItem(const std::string& item, std::int32_t count);
  static void RequestCharge(const std::string& orderId, const std::string& productId, double currencyAmount,
                            const std::string& currencyType, double virtualAmount, const std::string& paymentType);
  static void ChargeSuccess(const std::string& orderId);
  static void OnGetReward(double amount, const std::string& reason);
  static void SetEvent(const std::string& eventId, const std::string& data);

  // The calls that reached the analytics SDK, oldest first.
  static const std::vector<std::string>& SdkCalls();
  static const std::optional<std::string>& analyticsAccount();
  static void ResetForTests();
};

}  // namespace sdk
