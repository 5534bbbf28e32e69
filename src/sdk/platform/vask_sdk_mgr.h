#pragma once
// The bridge to the developer's platform SDK. Outgoing, each operation calls
// one method, by name, on the game's activity object through the native
// bridge; data goes as a record's JSON text. Incoming, the SDK sends its
// callbacks ("NotifyLogin" with a JSON text...) as native messages to the
// receiver object "sdk_receiver", whose SDKEventController hands each to
// OnVaskSDKEvent; that decodes the text and sets the SDK manager's flags,
// login information and one-shot callbacks. Also the vocabulary of the
// records (AttrName, ResultCode, VaskEventType) and the analytics records
// of the scripts. Main thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/objects/message_receiver.h"
#include "engine/objects/component.h"
#include "sdk/platform/native_bridge.h"
#include "sdk/platform/vask_base_data.h"

namespace sdk {

class VaskSDKMgr {
 public:
  using VaskBaseData = sdk::VaskBaseData;

  struct AttrName {
    static constexpr std::string_view APP_NAME = "app_name";
    static constexpr std::string_view APP_KEY = "app_key";
    static constexpr std::string_view APP_ID = "app_id";
    static constexpr std::string_view CHANNEL_ID = "channel_id";
    static constexpr std::string_view USER_NAME = "user_name";
    static constexpr std::string_view USER_ID = "user_id";
    static constexpr std::string_view SESSION_ID = "session_id";
    static constexpr std::string_view ACCOUNT_TYPE = "account_type";
    static constexpr std::string_view ROLE_ID = "role_id";
    static constexpr std::string_view ROLE_NAME = "role_name";
    static constexpr std::string_view ROLE_LEVEL = "role_level";
    static constexpr std::string_view ROLE_CREATE_TIME = "role_create_time";
    static constexpr std::string_view ROLE_LEVELUP_TIME = "role_levelup_time";
    static constexpr std::string_view ROLE_POWER = "role_power";
    static constexpr std::string_view ZONE_ID = "zone_id";
    static constexpr std::string_view ZONE_NAME = "zone_name";
    static constexpr std::string_view SERVER_ID = "server_id";
    static constexpr std::string_view SERVER_NAME = "server_name";
    static constexpr std::string_view SAVED_BALANCE = "saved_balance";
    static constexpr std::string_view VIP_LEVEL = "vip_level";
    static constexpr std::string_view IS_VIP = "isVip";
    static constexpr std::string_view LEVEL = "level";
    static constexpr std::string_view TYPE = "type";
    static constexpr std::string_view PARTY_NAME = "party_name";
    static constexpr std::string_view PAY_TYPE = "pay_type";
    static constexpr std::string_view REAL_PRICE = "real_price";
    static constexpr std::string_view ORGIN_PRICE = "orgin_price";
    static constexpr std::string_view ITEM_COUNT = "item_count";
    static constexpr std::string_view GOODS_NUM = "goods_num";
    static constexpr std::string_view ITEM_ID = "item_id";
    static constexpr std::string_view ITEM_LOCAL_ID = "item_local_id";
    static constexpr std::string_view ITEM_SERVER_ID = "item_server_id";
    static constexpr std::string_view ITEM_NAME = "item_name";
    static constexpr std::string_view ITEM_DESC = "item_desc";
    static constexpr std::string_view BILL_NUMBER = "bill_number";
    static constexpr std::string_view GIFT_ID = "gift_id";
    static constexpr std::string_view RATIO = "ratio";
    static constexpr std::string_view COIN_NUM = "coin_num";
    static constexpr std::string_view CP_CALLBACK_URL = "cp_callback_url";
    static constexpr std::string_view DATA_TYPE = "data_type";
    static constexpr std::string_view EXTRA_PARAMS = "extra_params";
    static constexpr std::string_view LANGUAGE_NAME = "language_name";
    static constexpr std::string_view RESERVED_PARAM_1 = "reserved_param_1";
    static constexpr std::string_view RESERVED_PARAM_2 = "reserved_param_2";
    static constexpr std::string_view RESERVED_PARAM_3 = "reserved_param_3";
    static constexpr std::string_view RESULT_CODE = "result_code";
  };

  struct ResultCode {
    static constexpr std::int32_t FAILURE = -100;
    static constexpr std::int32_t SUCCESS = 100;
    static constexpr std::int32_t INIT_FAILURE = 101;
    static constexpr std::int32_t LOGIN_CANCEL = 201;
    static constexpr std::int32_t LOGIN_FAILURE = 202;
    static constexpr std::int32_t LOGIN_OTHER = 203;
    static constexpr std::int32_t SWITCH_FAILURE = 301;
    static constexpr std::int32_t EXIT_COMFIRM = 401;
    static constexpr std::int32_t EXIT_CANCEL = 402;
    static constexpr std::int32_t PAY_FAILURE = 501;
    static constexpr std::int32_t PAY_CANCEL = 502;
    static constexpr std::int32_t PAY_PAYING = 503;
    static constexpr std::int32_t PAY_NOCALLBACK = 504;
    static constexpr std::int32_t PAY_OTHER = 505;
    static constexpr std::int32_t VIP_FAILURE = 601;
  };

  enum class VaskEventType : std::int32_t { Init = 0, Login = 1, Logout = 2, Relogin = 3, VipInfo = 4, ExitGame = 5, Pay = 6 };

  // Analytics event codes (sent as texts under "data_type").
  static constexpr std::string_view ENTER_GAME = "1";
  static constexpr std::string_view CREATE_ROLE = "2";
  static constexpr std::string_view ROLE_LEVEL_UP = "3";
  static constexpr std::string_view EXIT_GAME = "4";
  static constexpr std::string_view GAME_PURCHASE = "5";
  static constexpr std::string_view COMPLETE_TUTORIAL = "6";
  static constexpr std::string_view PAY_SUCCESS = "7";
  static constexpr std::string_view CHANGE_LANGUAGE = "201";
  static constexpr std::string_view UNZIP_RES_COMPLETE = "301";
  static constexpr std::string_view UPDATE_RES_COMPLETE = "302";
  static constexpr std::string_view LOADING_COMPLETE = "303";

  static constexpr std::string_view SDK_RECEIVER = "sdk_receiver";
  // Pay types.
  static constexpr std::string_view IAP = "1";
  static constexpr std::string_view THIRDPAY = "2";
  static constexpr std::string_view EXTRA = "3";
  static constexpr std::string_view EXTRA2 = "4";
  // The engine's player class, whose static "currentActivity" is the game's activity.
  static constexpr std::string_view kPlayerClass = "com.zq.engine.player.GamePlayerActivity";
  // The most bytes of a callback's text its "OnVaskSDKEvent--->" log line
  // quotes (the callback itself reads the whole text).
  static constexpr std::size_t kLoggedEventTextMaxBytes = 4096;

  static VaskSDKMgr& Inst();

  // ---- calls to the native SDK ----
  void Init();
  void Login();
  void Logout();
  void SwitchAccount();
  void ExitGame();
  void PayItem(const VaskBaseData& data);
  void UploadGameInfo(const VaskBaseData& data);
  std::string GetChannel();
  std::string GetSdkVersion();
  void GetVipInfo(const std::string& text);
  void OnExitGame();
  void ShowToolBar(bool show);
  void SetListener() {}
  std::int32_t channelId() const { return 0; }

  // ---- analytics records ----
  // "10004" with a purchase's JSON (price, item_name, game_order_id and an
  // optional pay_type) sends a purchase record; any other id sends nothing.
  void LogEvents(const std::string& eventId, const std::string& data);
  void LogEventsByDataType(const std::string& code);

  // ---- callbacks ----
  // One native callback: logs it (a sign-in's text, which carries the
  // session token, is left out), decodes it and applies it to the SDK
  // manager. A text that does not decode is not applied (the error reaches
  // the caller), but it ends a sign-in that waited on it as failed; so does
  // a successful sign-in that names no account.
  void OnVaskSDKEvent(VaskEventType type, const std::string& text);
  // The event type of a receiver method name ("NotifyLogin"); none for another.
  static std::optional<VaskEventType> EventOfMethod(std::string_view method);
  static const char* EventName(VaskEventType type);

  // Forgets the cached activity (tests).
  static void ResetForTests();

 private:
  std::optional<std::string> Call(std::string_view method, const NativeArgs& args = {});
  std::string BuildLoginInfo(const VaskBaseData& data);
  static constexpr std::int32_t PURCHASE_EVENT_ID = 10004;
};

// The receiver component on "sdk_receiver": one method per callback name,
// each handing its text unchanged to OnVaskSDKEvent.
class SDKEventController : public engine::Behaviour, public engine::MessageReceiver {
 public:
  void NotifyInitFinish(const std::string& text);
  void NotifyLogin(const std::string& text);
  void NotifyLogout(const std::string& text);
  void NotifyRelogin(const std::string& text);
  void NotifyVipInfo(const std::string& text);
  void NotifyExitGame(const std::string& text);
  void NotifyPayResult(const std::string& text);
  // A callback by its method name, with its text.
  bool ReceiveMessage(std::string_view method, const engine::MessageArgument& argument) override;
};

}  // namespace sdk
