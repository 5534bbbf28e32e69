// The developer SDK's bridge on the stand-in native side: the callbacks that
// reach "sdk_receiver" through the engine's message queue and what they leave
// in the SDK manager, the records on the wire (members and their order), the
// script payments and their results, the analytics records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/client_config.h"
#include "config/debug_config.h"
#include "core/lua_bindings.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/native_messages.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "lua/state.h"
#include "sdk/lua_bindings.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/platform/vask_sdk_mgr.h"
#include "sdk/sdk_manager.h"
#include "state/player.h"
#include "sync.pb.h"

namespace {

using sdk::NativeSdkStandIn;
using sdk::SDKManager;
using sdk::VaskSDKMgr;
using Lines = std::vector<std::string>;

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    SDKManager::Instance();
    NativeSdkStandIn::AutoAnswer = false;
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Frame() { engine::Engine::Get().Step(1.0f / 60); }
  static void Send(const char* method, const std::string& json) { NativeSdkStandIn::Send(method, json); }
  static SDKManager& M() { return SDKManager::Instance(); }
  // The record sent last with the method, without its "data_ins_key".
  static std::string Wire(const char* method) {
    std::string text = NativeSdkStandIn::LastSent(method);
    const auto comma = text.find(',');
    return comma == std::string::npos ? text : "{" + text.substr(comma + 1);
  }
};

TEST_F(Bridge, TwoReadsOfTheInstanceMakeOneReceiverNamedSdkReceiver) {
  SDKManager& a = SDKManager::Instance();
  SDKManager& b = SDKManager::Instance();
  EXPECT_EQ(&a, &b);
  std::vector<engine::GameObject*> receivers;
  for (auto* c : engine::GameObject::FindObjectsOfType<sdk::SDKEventController>()) receivers.push_back(c->gameObject());
  ASSERT_EQ(receivers.size(), 1u);
  EXPECT_EQ(receivers[0]->name(), "sdk_receiver");
}

TEST_F(Bridge, ALoginCallbackStoresTheInfoInItsOrderAndRunsTheCompletionOnce) {
  int done = 0, failed = 0;
  M().SetLoginFailedListener([&] { ++failed; });
  M().Login([&] { ++done; });
  EXPECT_TRUE(SDKManager::isInitRetry);
  EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), Lines{"InitSDK"});
  Send("NotifyInitFinish", R"({"result_code":100,"app_id":"a1","channel_id":"c9"})");
  Frame();
  EXPECT_FALSE(SDKManager::isInitRetry);
  EXPECT_TRUE(SDKManager::isInitSucc);
  EXPECT_EQ(SDKManager::platformConfig.GetData("app_id"), "a1");
  EXPECT_EQ(SDKManager::platformConfig.GetData("extra_params"), "");
  EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), (Lines{"InitSDK", "Login"}));
  engine::LogCapture log;
  Send("NotifyLogin", R"({"result_code":100,"user_id":"u-17","session_id":"sess-SECRET"})");
  Send("NotifyLogin", R"({"result_code":100,"user_id":"u-18","session_id":"sess-SECRET"})");
  Frame();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, R"({"id":"u-18","token":"sess-SECRET","data":"","version":""})");
  EXPECT_TRUE(log.Contains("OnVaskSDKEvent--->eventType:LogineventStr:"));
  for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("sess-SECRET"), std::string::npos) << l.text;
  // A failed sign-in keeps the info and runs the listener once.
  Send("NotifyLogin", R"({"result_code":202})");
  Send("NotifyLogin", R"({"result_code":202})");
  Frame();
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, R"({"id":"u-18","token":"sess-SECRET","data":"","version":""})");
}

TEST_F(Bridge, AFailedInitialisationWhileALoginWaitsFailsTheLogin) {
  int failed = 0;
  M().SetLoginFailedListener([&] { ++failed; });
  M().Login(nullptr);
  Send("NotifyInitFinish", R"({"result_code":101})");
  Frame();
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(SDKManager::isInitRetry);
  EXPECT_FALSE(SDKManager::isInitSucc);
  // Without a waiting login only the flag and the configuration change.
  Send("NotifyInitFinish", R"({"result_code":100,"extra_params":"https://x/"})");
  Frame();
  EXPECT_TRUE(SDKManager::isInitSucc);
  EXPECT_EQ(SDKManager::platformConfig.GetData("extra_params"), "https://x/");
  EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), Lines{"InitSDK"});
}

// The answer to the initialisation a sign-in waits on does not read: that
// sign-in has failed (its listener hears it once), and the next one asks the
// initialisation again and goes through.
TEST_F(Bridge, AnInitialisationAnswerThatDoesNotReadWhileALoginWaitsFailsTheLogin) {
  const std::string rows[] = {
      R"({"result_code":100,"app_id":"a1")",
      R"({"result_code":"done"})",
      "null",
      "{\"result_code\":100,\"app_id\":\"\xc3\"}",
  };
  for (const std::string& text : rows) {
    SCOPED_TRACE(text);
    engine::ResetWorld();
    SDKManager::Instance();
    NativeSdkStandIn::AutoAnswer = false;
    int failed = 0, done = 0;
    M().SetLoginFailedListener([&] { ++failed; });
    M().Login([&] { ++done; });
    ASSERT_TRUE(SDKManager::isInitRetry);
    engine::LogCapture log;
    Send("NotifyInitFinish", text);
    Frame();
    EXPECT_TRUE(log.Contains("NotifyInitFinish was not applied"));
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(SDKManager::isInitRetry);
    EXPECT_FALSE(SDKManager::isInitSucc);
    Send("NotifyInitFinish", R"({"result_code":100})");
    Frame();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), Lines{"InitSDK"});
    M().Login(nullptr);
    Send("NotifyLogin", R"({"result_code":100,"user_id":"u-1","session_id":"s-1"})");
    Frame();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), (Lines{"InitSDK", "Login", "GetChannel", "GetVersion"}));
  }
}

TEST_F(Bridge, SignOutsRelogins) {
  struct Row {
    const char* method;
    const char* json;
    bool rep;  // logoutDoNotNeedRep before
    bool logoutSucc, switchAcc, relogin, initialized;
  } rows[] = {
      {"NotifyLogout", R"({"result_code":100})", false, true, false, false, false},
      {"NotifyLogout", R"({"result_code":-100})", false, false, false, false, false},
      {"NotifyLogout", R"({"result_code":100})", true, false, false, false, true},
      {"NotifyRelogin", R"({"result_code":100})", false, false, true, true, false},
      {"NotifyRelogin", R"({"result_code":301})", false, false, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.method) + " " + r.json);
    engine::ResetWorld();
    SDKManager::Instance();
    SDKManager::loginSDKCBInfo = "info";
    SDKManager::logoutDoNotNeedRep = r.rep;
    Send(r.method, r.json);
    Frame();
    EXPECT_EQ(SDKManager::isLogoutSucc, r.logoutSucc);
    EXPECT_EQ(SDKManager::isSwitchAcc, r.switchAcc);
    EXPECT_EQ(SDKManager::hasReceiveRelogin, r.relogin);
    EXPECT_EQ(SDKManager::hasCallInitialize, r.initialized);
    EXPECT_EQ(SDKManager::loginSDKCBInfo.has_value(), std::string(r.method) == "NotifyRelogin");
  }
}

TEST_F(Bridge, CallbacksThatDoNotDecodeChangeNothingAndUnknownOnesAreLogged) {
  engine::LogCapture log;
  Send("NotifyLogin", R"({"result_code":100,"session_id":"tok-xyz")");  // broken
  Send("NotifyLogout", R"({"no_code":1})");
  Send("NotifyNothing", "{}");
  Frame();
  EXPECT_FALSE(SDKManager::loginSDKCBInfo.has_value());
  EXPECT_FALSE(SDKManager::isLogoutSucc);
  EXPECT_TRUE(log.Contains("NotifyLogin was not applied"));
  EXPECT_TRUE(log.Contains("NotifyLogout was not applied"));
  EXPECT_TRUE(log.Contains("has no method NotifyNothing"));
  for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("tok-xyz"), std::string::npos) << l.text;
  // An event type outside the enumeration: the line, the parse, nothing else.
  log.Clear();
  VaskSDKMgr::Inst().OnVaskSDKEvent(static_cast<VaskSDKMgr::VaskEventType>(7), R"({"result_code":100})");
  EXPECT_TRUE(log.Contains("OnVaskSDKEvent--->eventType:7eventStr:{\"result_code\":100}"));
}

// A sign-in's text is never logged, but an account switch or a sign-out may
// carry the session as well: no callback writes its token to the log, in
// its line or in its error, and the callback is applied as before.
TEST_F(Bridge, NoCallbackWritesASessionTokenToTheLog) {
  struct Row {
    const char* method;
    const char* json;
    const char* logged;  // what its line still shows
    bool switched;
  } rows[] = {
      {"NotifyRelogin", R"({"result_code":100,"user_id":"u-2","session_id":"sess-SECRET"})",
       R"(eventType:RelogineventStr:{"result_code":100,"user_id":"u-2","session_id":"***"})", true},
      {"NotifyLogout", R"({"result_code":-100,"data":{"session_id":"sess-SECRET","n":1}})",
       R"("data":{"session_id":"***","n":1})", false},
      {"NotifyVipInfo", R"({"result_code":100,"session_id":["sess-SECRET"]})", R"("session_id":"***")", false},
      // A text that does not read is left out of its line when it names a session.
      {"NotifyRelogin", R"({"result_code":100,"session_id":"sess-SECRET")", "NotifyRelogin was not applied", false},
      {"NotifyExitGame", R"({"result_code":100,"note":"no session here"})",
       R"(eventStr:{"result_code":100,"note":"no session here"})", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.method) + " " + r.json);
    engine::ResetWorld();
    SDKManager::Instance();
    engine::LogCapture log;
    Send(r.method, r.json);
    Frame();
    EXPECT_EQ(SDKManager::isSwitchAcc, r.switched);
    EXPECT_TRUE(log.Contains(r.logged));
    for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("sess-SECRET"), std::string::npos) << l.text;
  }
}

// The native SDK's texts are its own beyond the keys the game reads: an
// account switch may carry the new account's token, a payment its order's
// signature, an initialisation the application's secret, any of them an
// account's password. Their values never reach the log, in a callback's line
// or its error; what the game reads still shows, and the callback is applied.
TEST_F(Bridge, NoCallbackWritesATokenPasswordSignatureOrSecretToTheLog) {
  struct Row {
    const char* method;
    const char* json;
    const char* logged;  // what the log still shows
  } rows[] = {
      {"NotifyRelogin", R"({"result_code":100,"user_id":"u-2","token":"tok-SECRET"})",
       R"(eventType:RelogineventStr:{"result_code":100,"user_id":"u-2","token":"***"})"},
      {"NotifyRelogin", R"({"result_code":100,"access_token":"tok-SECRET","refreshToken":"ref-SECRET"})",
       R"(eventStr:{"result_code":100,"access_token":"***","refreshToken":"***"})"},
      {"NotifyPayResult", R"({"result_code":100,"bill_number":"b-1","sign":"sig-SECRET"})",
       R"(eventType:PayeventStr:{"result_code":100,"bill_number":"b-1","sign":"***"})"},
      {"NotifyPayResult", R"({"result_code":100,"order":{"Signature":"sig-SECRET","id":7}})",
       R"("order":{"Signature":"***","id":7})"},
      {"NotifyInitFinish", R"({"result_code":100,"app_id":"a1","app_secret":"key-SECRET"})",
       R"(eventType:IniteventStr:{"result_code":100,"app_id":"a1","app_secret":"***"})"},
      {"NotifyLogout", R"({"result_code":-100,"account":{"name":"n","password":"pw-SECRET"}})",
       R"("account":{"name":"n","password":"***"})"},
      {"NotifyVipInfo", R"({"result_code":100,"passwd":["pw-SECRET"]})", R"("passwd":"***")"},
      // A text that does not read is left out of its line when it may carry one.
      {"NotifyPayResult", R"({"result_code":100,"sign":"sig-SECRET")", "NotifyPayResult was not applied"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.method) + " " + r.json);
    engine::ResetWorld();
    SDKManager::Instance();
    engine::LogCapture log;
    Send(r.method, r.json);
    Frame();
    EXPECT_TRUE(log.Contains(r.logged));
    for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("-SECRET"), std::string::npos) << l.text;
  }
  // Applied as before: the switch, the app id.
  engine::ResetWorld();
  SDKManager::Instance();
  Send("NotifyRelogin", R"({"result_code":100,"token":"tok-SECRET"})");
  Send("NotifyInitFinish", R"({"result_code":100,"app_id":"a1","app_secret":"key-SECRET"})");
  Frame();
  EXPECT_TRUE(SDKManager::isSwitchAcc);
  EXPECT_EQ(SDKManager::platformConfig.GetData(VaskSDKMgr::AttrName::APP_ID), "a1");
}

// A value nested a hundred thousand levels deep ran the stack out when it
// was turned back into text (the initialisation keeps the app id as text).
TEST_F(Bridge, ACallbackNestedTooDeepIsNotAppliedAndAFlatOneStillIs) {
  engine::LogCapture log;
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  Send("NotifyInitFinish", R"({"result_code":0,"app_id":)" + deep + "}");
  Frame();
  EXPECT_TRUE(log.Contains("NotifyInitFinish was not applied: the text nests deeper than 64 levels"));
  EXPECT_EQ(SDKManager::platformConfig.GetData(VaskSDKMgr::AttrName::APP_ID), "");
  Send("NotifyInitFinish", R"({"result_code":0,"app_id":[[1,2],{"k":[3]}]})");
  Frame();
  EXPECT_EQ(SDKManager::platformConfig.GetData(VaskSDKMgr::AttrName::APP_ID), R"([[1,2],{"k":[3]}])");
}

TEST_F(Bridge, AFailedActivityReadIsRetriedOnTheNextCall) {
  NativeSdkStandIn::ActivityReady = false;
  EXPECT_THROW(VaskSDKMgr::Inst().Login(), std::runtime_error);
  NativeSdkStandIn::ActivityReady = true;
  EXPECT_NO_THROW(VaskSDKMgr::Inst().Login());
  EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), Lines{"Login"});
}

// ---- reports ----

void SetValues(std::initializer_list<std::pair<std::uint32_t, std::int64_t>> values) {
  Packet::PlayerValuesSync sync;
  sync.set_source(-1);
  for (auto [k, v] : values) {
    auto* e = sync.add_values();
    e->set_key(k);
    e->set_value(v);
  }
  state::Player::Self().GetValues().OnValuesSync(sync);
}

TEST_F(Bridge, ReportsCarryTheirMembersInOrderWithOneCodePerType) {
  config::Client::SetZone(12);
  config::Client::SetZoneName(std::string("东区"));
  state::Player::Self().Id = 77;
  state::Player::Self().NickName = "hero";
  SetValues({{1, 300}, {5, 9}, {6, 4500}, {17, 3}});
  M().OnSDKLoginGame("u1", "name", "tok");
  M().OnRoleCreate(77, "hero", 42);
  EXPECT_EQ(Wire("SubmitGameData"),
            R"({"data_type":"2","user_id":"u1","user_name":"name","session_id":"tok","server_id":"12",)"
            R"("server_name":"东区","role_id":"77","role_name":"hero","role_level":"1","role_levelup_time":"",)"
            R"("role_create_time":"42","role_power":"4500","vip_level":"3","party_name":"","saved_balance":"300"})");
  M().OnPaySuccess("bill-9");
  EXPECT_EQ(Wire("SubmitGameData").rfind(R"({"bill_number":"bill-9","data_type":"7",)", 0), 0u);
  struct Row {
    SDKManager::UploadType type;
    const char* code;
  } rows[] = {{SDKManager::UploadType::CreateRole, "2"},       {SDKManager::UploadType::EnterGame, "1"},
              {SDKManager::UploadType::RoleLevelUp, "3"},      {SDKManager::UploadType::ExitGame, "4"},
              {SDKManager::UploadType::CompleteTutorial, "6"}, {SDKManager::UploadType::PaySuccess, "7"},
              {SDKManager::UploadType::ChangeLanguage, "201"}};
  for (const Row& r : rows) {
    M().Upload(r.type, {}, "b");
    sdk::VaskBaseData sent;
    sent.StringToData(NativeSdkStandIn::LastSent("SubmitGameData"));
    EXPECT_EQ(sent.GetData("data_type"), r.code);
  }
}

TEST_F(Bridge, ARoleEntryWithoutARoleRecordIsALoggedRefusal) {
  engine::LogCapture log;
  M().OnRoleLogin();
  EXPECT_FALSE(M().roleAttribute());
  EXPECT_TRUE(NativeSdkStandIn::LastSent("SubmitGameData").empty());
  EXPECT_TRUE(log.Contains("OnRoleLogin--> refused"));
  M().OnTutorialComplete();  // no role: dropped
  EXPECT_TRUE(NativeSdkStandIn::LastSent("SubmitGameData").empty());
}

// ---- script payments ----

class ScriptPay : public Bridge {
 protected:
  void SetUp() override {
    Fresh();
    core::RegisterCoreBindings(lua.L());
    sdk::BindSdk(lua);
    ASSERT_TRUE(lua.DoString("got = {}\n"
                             "function pay(json, tag) SDKManager.Instance:PayItem(json, function(code)\n"
                             "  got[#got + 1] = tag .. '=' .. code end) end"));
  }
  // The world reset, with the tests' pay callback address: an item goes out
  // only with one, and a test process may have no shipped configuration.
  void Fresh() {
    Bridge::SetUp();
    config::Client::Config().PayCallbackUrl = "https://pay.example.com/notify";
  }
  std::string Got() {
    lua.DoString("gotText = table.concat(got, ',')");
    return lua.GetGlobal("gotText").AsString();
  }
  lua::State lua;
};

const char* kItem =
    R"({"pay_type":"1","id":"i7","item_local_id":"L7","amount":"12.3456789","desc":"gems","ratio":"10",)"
    R"("type":"1","count":"60","name":"Pack","cp_order":"order-1"})";

TEST_F(ScriptPay, AnItemRequestGoesOutWithEveryDigitOfItsPrice) {
  SetValues({{1, 5}, {17, 2}});
  config::Client::Config().PayCallbackUrl = "https://pay.example.com/notify";
  ASSERT_TRUE(lua.DoString(std::string("pay([[") + kItem + "]], 'a')"));
  EXPECT_EQ(Wire("PayItem"),
            R"({"pay_type":"1","server_id":"0","server_name":"","user_id":"","role_id":"0","role_name":"",)"
            R"("role_level":"0","saved_balance":"5","item_id":"i7","item_local_id":"L7","real_price":"12.3456789",)"
            R"("item_desc":"gems","ratio":"10","item_count":"60","coin_num":"60","item_name":"60Pack","vip_level":"2",)"
            R"("bill_number":"order-1","cp_callback_url":"https://pay.example.com/notify","gift_id":""})");
}

// The server's debug file sets the price and the callback address in a
// development build only; a shipped build takes the request's price and the
// shipped configuration's address, and this build is one of the two.
TEST_F(ScriptPay, TheDebugFileSetsPriceAndCallbackOnlyInADevelopmentBuild) {
  config::Client::Config().PayCallbackUrl = "https://pay.example.com/notify";
  ASSERT_TRUE(config::DebugConfig::Instance().LoadBytes(
      R"({"pay_debug_flag":1,"pay_debug_flag_value":"0.01",)"
      R"("channels":[{"sdk_id":0,"channel_id":50000,"pay_callback_url":"https://debug.test/cb"}]})",
      "debug.json"));
  struct Row {
    SDKManager::Build build;
    const char* price;
    const char* url;
  } rows[] = {
      {SDKManager::Build::Shipped, "12.3456789", "https://pay.example.com/notify"},
      {SDKManager::Build::Development, "0.01", "https://debug.test/cb"},
  };
  for (const Row& r : rows) {
    M().PayItemAs(r.build, kItem, lua::LuaFunction());
    sdk::VaskBaseData sent;
    sent.StringToData(NativeSdkStandIn::LastSent("PayItem"));
    EXPECT_EQ(sent.GetData("real_price"), r.price);
    EXPECT_EQ(sent.GetData("cp_callback_url"), r.url);
  }
  // The script's payment is this build's.
  ASSERT_TRUE(lua.DoString(std::string("pay([[") + kItem + "]], 'a')"));
  sdk::VaskBaseData sent;
  sent.StringToData(NativeSdkStandIn::LastSent("PayItem"));
  const Row& mine = rows[SDKManager::kBuild == SDKManager::Build::Development ? 1 : 0];
  EXPECT_EQ(sent.GetData("real_price"), mine.price);
  EXPECT_EQ(sent.GetData("cp_callback_url"), mine.url);
#ifdef ZQ_DEVELOPMENT_BUILD
  EXPECT_EQ(SDKManager::kBuild, SDKManager::Build::Development);
#else
  EXPECT_EQ(SDKManager::kBuild, SDKManager::Build::Shipped);
#endif
}

TEST_F(ScriptPay, ItemTypesAndReducedPayTypes) {
  struct Row {
    const char* json;
    const char* count;
    const char* coins;
    const char* name;
  } rows[] = {
      {R"({"pay_type":"1","id":"i","item_local_id":"l","amount":6,"desc":"d","ratio":"1","type":"1","count":"60","name":"Pack","cp_order":"o"})",
       "60", "60", "60Pack"},
      {R"({"pay_type":"1","id":"i","item_local_id":"l","amount":6,"desc":"d","ratio":"1","type":"0","count":"60","name":"Pack","cp_order":"o"})",
       "1", "60", "Pack"},
      // A type past 32 bits is no type (2^32 + 1 is not 1), as text or as a number.
      {R"({"pay_type":"1","id":"i","item_local_id":"l","amount":6,"desc":"d","ratio":"1","type":"4294967297","count":"60","name":"Pack","cp_order":"o"})",
       "1", "60", "Pack"},
      {R"({"pay_type":"1","id":"i","item_local_id":"l","amount":6,"desc":"d","ratio":"1","type":4294967297,"count":"60","name":"Pack","cp_order":"o"})",
       "1", "60", "Pack"},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(lua.DoString(std::string("pay([[") + r.json + "]], 'x')"));
    sdk::VaskBaseData sent;
    sent.StringToData(NativeSdkStandIn::LastSent("PayItem"));
    EXPECT_EQ(sent.GetData("item_count"), r.count);
    EXPECT_EQ(sent.GetData("coin_num"), r.coins);
    EXPECT_EQ(sent.GetData("item_name"), r.name);
    EXPECT_EQ(sent.GetData("real_price"), "6");
  }
  for (const char* type : {"3", "4"}) {
    ASSERT_TRUE(lua.DoString(std::string("pay([[{\"pay_type\":\"") + type + "\",\"id\":\"i\",\"amount\":6}]], 'x')"));
    EXPECT_EQ(Wire("PayItem"), std::string(R"({"pay_type":")") + type +
                                   R"(","server_id":"0","server_name":"","user_id":"","role_id":"0","role_name":"",)"
                                   R"("role_level":"0","saved_balance":"0"})");
  }
}

// The request of bill `bill` with the script tag `tag`.
std::string PayOf(const std::string& bill, const std::string& tag) {
  std::string json = kItem;
  json.replace(json.find("order-1"), 7, bill);
  return "pay([[" + json + "]], '" + tag + "')";
}

TEST_F(ScriptPay, EachResultGoesToTheCallbackOfItsOwnRequestOnly) {
  struct Row {
    const char* what;
    std::vector<std::pair<int, const char*>> results;  // result code, bill number ("" for none)
    const char* heard;
    std::size_t open;  // requests still waiting afterwards
    bool dropped;      // a result was logged and dropped
  } rows[] = {
      {"each its own", {{100, "order-1"}, {502, "order-2"}}, "A=0,B=2", 0, false},
      {"in the other order", {{501, "order-2"}, {100, "order-1"}}, "B=1,A=0", 0, false},
      // "Paying" keeps A open: its success still reaches A, and B hears nothing.
      {"paying, then paid", {{503, "order-1"}, {100, "order-1"}}, "A=1,A=0", 1, false},
      // A bill answered already, or never asked for, is nobody's.
      {"answered twice", {{100, "order-1"}, {100, "order-1"}, {502, "order-1"}}, "A=0", 1, true},
      {"unknown bill", {{100, "order-9"}}, "", 2, true},
      // Both requests have bills: a result without one is nobody's.
      {"no bill number", {{501, ""}, {100, ""}}, "", 2, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fresh();
    ASSERT_TRUE(lua.DoString("got = {}"));
    ASSERT_TRUE(lua.DoString(PayOf("order-1", "A")));
    ASSERT_TRUE(lua.DoString(PayOf("order-2", "B")));
    engine::LogCapture log;
    for (const auto& [code, bill] : r.results) NativeSdkStandIn::SendPayResult(code, bill);
    Frame();
    EXPECT_EQ(Got(), r.heard);
    EXPECT_EQ(M().OpenPayRequests(), r.open);
    EXPECT_EQ(log.Contains("that no open request holds"), r.dropped);
  }
}

TEST_F(ScriptPay, AReducedPayTypeHearsTheResultsWithoutABillNumber) {
  ASSERT_TRUE(lua.DoString(PayOf("order-1", "A")));
  ASSERT_TRUE(lua.DoString("pay([[{\"pay_type\":\"3\"}]], 'R')"));
  NativeSdkStandIn::SendPayResult(100);
  NativeSdkStandIn::SendPayResult(100, "order-1");
  Frame();
  EXPECT_EQ(Got(), "R=0,A=0");
  EXPECT_EQ(M().OpenPayRequests(), 0u);
}

// An item payment names the game's order it pays for: one whose "cp_order"
// is empty or white space alone could never be credited to its order, and
// would take the place of an open reduced request (which has no bill
// number) and be handed that request's result. It is refused with a line
// that says why, nothing reaches the SDK and the open request keeps its
// callback.
TEST_F(ScriptPay, AnItemThatNamesNoOrderIsRefusedAndTheOpenRequestKeepsItsResult) {
  ASSERT_TRUE(lua.DoString("pay([[{\"pay_type\":\"4\"}]], 'R')"));
  NativeSdkStandIn::ClearCalls();
  for (const char* order : {"", "  ", "\\t"}) {
    SCOPED_TRACE(std::string("cp_order '") + order + "'");
    std::string item = kItem;
    item.replace(item.find("order-1"), 7, order);
    engine::LogCapture log;
    ASSERT_TRUE(lua.DoString("pay([[" + item + "]], 'E')"));
    EXPECT_TRUE(log.Contains("[SDK] the pay request of item i7 is refused: it names no order (\"cp_order\" is empty)"));
    EXPECT_TRUE(NativeSdkStandIn::ActivityCalls().empty());
  }
  EXPECT_EQ(M().OpenPayRequests(), 1u);
  NativeSdkStandIn::SendPayResult(100);
  Frame();
  EXPECT_EQ(Got(), "R=0");
  EXPECT_EQ(M().OpenPayRequests(), 0u);
}

TEST_F(ScriptPay, ARequestThatNeverHearsBackIsForgotten) {
  engine::ManualClock clock(100);
  engine::ScopedClock use(clock);
  ASSERT_TRUE(lua.DoString(PayOf("order-1", "old")));
  clock.Advance(SDKManager::kPayRequestLifetimeSeconds - 1);
  ASSERT_TRUE(lua.DoString(PayOf("order-2", "young")));
  EXPECT_EQ(M().OpenPayRequests(), 2u);
  clock.Advance(2);
  engine::LogCapture log;
  NativeSdkStandIn::SendPayResult(100, "order-1");
  NativeSdkStandIn::SendPayResult(100, "order-2");
  Frame();
  EXPECT_EQ(Got(), "young=0");
  EXPECT_TRUE(log.Contains("the pay request of bill order-1 had no result in time"));
  // However many go unanswered, only the latest few are kept.
  for (std::size_t i = 0; i < SDKManager::kMaxOpenPayRequests + 3; ++i)
    ASSERT_TRUE(lua.DoString(PayOf("bill-" + std::to_string(i), "n" + std::to_string(i))));
  EXPECT_EQ(M().OpenPayRequests(), SDKManager::kMaxOpenPayRequests);
  NativeSdkStandIn::SendPayResult(100, "bill-0");
  NativeSdkStandIn::SendPayResult(100, "bill-" + std::to_string(SDKManager::kMaxOpenPayRequests + 2));
  Frame();
  EXPECT_EQ(Got(), "young=0,n" + std::to_string(SDKManager::kMaxOpenPayRequests + 2) + "=0");
}

// Thousands of payments through the script's pay call leave the native
// side's record of calls as small as a few: it keeps the latest lines, the
// last payment among them, and every method's count.
TEST_F(ScriptPay, ManyPaymentsKeepTheNativeRecordOfCallsSmall) {
  constexpr int kPayments = 3000;
  const std::size_t before = NativeSdkStandIn::CallCount("PayItem");
  std::size_t largest = 0;
  for (int i = 1; i <= kPayments; ++i) {
    ASSERT_TRUE(lua.DoString(PayOf("bill-" + std::to_string(i), "p")));
    NativeSdkStandIn::SendPayResult(100, "bill-" + std::to_string(i));
    Frame();
    std::size_t bytes = 0;
    for (const std::string& line : NativeSdkStandIn::ActivityCalls()) bytes += line.size();
    largest = std::max(largest, bytes);
  }
  EXPECT_LE(NativeSdkStandIn::ActivityCalls().size(), NativeSdkStandIn::kKeptCalls);
  // A payment's line is some 450 bytes: the record never held more than the kept lines.
  EXPECT_LE(largest, NativeSdkStandIn::kKeptCalls * 1024);
  EXPECT_EQ(NativeSdkStandIn::CallCount("PayItem"), before + kPayments);
  sdk::VaskBaseData sent;
  sent.StringToData(NativeSdkStandIn::LastSent("PayItem"));
  EXPECT_EQ(sent.GetData("bill_number"), "bill-" + std::to_string(kPayments));
  EXPECT_EQ(M().OpenPayRequests(), 0u);
}

TEST_F(ScriptPay, RefusedRequestsSendNothingAndKeepTheEarlierCallback) {
  ASSERT_TRUE(lua.DoString(std::string("pay([[") + kItem + "]], 'kept')"));
  NativeSdkStandIn::ClearCalls();
  engine::LogCapture log;
  // A price that is no number, or one below zero, which would have the
  // SDK charge the player a negative amount.
  struct Row {
    const char* price;
    const char* shown;
  } rows[] = {{"twelve", "'twelve'"}, {"-12.3456789", "'-12.3456789'"}, {"-0", "'-0'"}, {" -6 ", "'-6'"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.price);
    std::string badPrice = kItem;
    badPrice.replace(badPrice.find("12.3456789"), 10, r.price);
    ASSERT_TRUE(lua.DoString("pay([[" + badPrice + "]], 'badprice')"));
    EXPECT_TRUE(log.Contains(std::string("商品价格获取失败，无法支付：") + r.shown));
  }
  EXPECT_FALSE(lua.DoString("pay([[{not json]], 'broken')"));
  EXPECT_FALSE(lua.DoString("pay([[{\"id\":\"i\"}]], 'notype')"));
  ASSERT_TRUE(lua.DoString("pay('null', 'null')"));
  EXPECT_TRUE(NativeSdkStandIn::ActivityCalls().empty());
  NativeSdkStandIn::SendPayResult(100, "order-1");
  Frame();
  EXPECT_EQ(Got(), "kept=0");
}

// An item goes out only with an https pay callback address: without one,
// or with another scheme, the request is refused with a line that says why
// (naming the scheme alone: the address may carry the channel's secrets),
// nothing reaches the SDK and the earlier request keeps its callback. A
// reduced pay type carries no address and goes out as before.
TEST_F(ScriptPay, AnItemWithoutAnHttpsPayCallbackAddressIsRefusedWithItsReason) {
  config::Client::Config().PayCallbackUrl = "https://pay.example.com/notify";
  ASSERT_TRUE(lua.DoString(PayOf("order-1", "kept")));
  struct Row {
    const char* url;
    const char* why;
  } rows[] = {
      {"", "no pay callback address is set (\"PayCallbackUrl\" of ClientConfig.json)"},
      {"http://pay.example.com/notify?key=s3cret", "the pay callback address is not https (its scheme is http)"},
      {"ftp://user:pw@pay.example.com/n", "the pay callback address is not https (its scheme is ftp)"},
      {"pay.example.com/notify", "the pay callback address is no address"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.url);
    config::Client::Config().PayCallbackUrl = r.url;
    const std::size_t sent = NativeSdkStandIn::CallCount("PayItem");
    engine::LogCapture log;
    ASSERT_TRUE(lua.DoString(PayOf("order-2", "refused")));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[SDK] the pay request of bill order-2 is refused: ") + r.why));
    for (const auto& l : log.lines()) {
      EXPECT_EQ(l.text.find("s3cret"), std::string::npos) << l.text;
      EXPECT_EQ(l.text.find("pw@"), std::string::npos) << l.text;
    }
    EXPECT_EQ(NativeSdkStandIn::CallCount("PayItem"), sent);
    EXPECT_EQ(M().OpenPayRequests(), 1u);
  }
  ASSERT_TRUE(lua.DoString("pay([[{\"pay_type\":\"3\"}]], 'reduced')"));
  EXPECT_EQ(M().OpenPayRequests(), 2u);
  NativeSdkStandIn::SendPayResult(100, "order-1");
  NativeSdkStandIn::SendPayResult(100, "order-2");
  NativeSdkStandIn::SendPayResult(502);
  Frame();
  EXPECT_EQ(Got(), "kept=0,reduced=2");
}

// A script's pay request or purchase event whose member nests a hundred
// thousand arrays is refused as a callback so deep is: the member's text
// was written one call deeper per level and the client died. Nothing goes
// out, the earlier request keeps its callback, and a flat request after it
// goes out as before.
TEST_F(ScriptPay, ARequestOrEventNestedTooDeepIsAnErrorAndSendsNothing) {
  ASSERT_TRUE(lua.DoString(std::string("pay([[") + kItem + "]], 'kept')"));
  NativeSdkStandIn::ClearCalls();
  lua.SetGlobal("deep", std::string(100000, '[') + std::string(100000, ']'));
  const char* calls[] = {
      "pay('{\"pay_type\":\"1\",\"id\":' .. deep .. '}', 'deep')",
      "VaskSDKMgr.Inst:LogEvents('10004', '{\"price\":' .. deep .. '}')",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    ASSERT_TRUE(lua.DoString(std::string("OK, ERR = pcall(function() ") + call + " end)"));
    EXPECT_FALSE(lua.GetGlobal("OK").AsBool());
    EXPECT_NE(lua.GetGlobal("ERR").AsString().find("nests deeper than 64 levels"), std::string::npos)
        << lua.GetGlobal("ERR").AsString();
  }
  EXPECT_TRUE(NativeSdkStandIn::ActivityCalls().empty());
  EXPECT_EQ(M().OpenPayRequests(), 1u);
  ASSERT_TRUE(lua.DoString(PayOf("order-2", "flat")));
  NativeSdkStandIn::SendPayResult(100, "order-1");
  NativeSdkStandIn::SendPayResult(100, "order-2");
  Frame();
  EXPECT_EQ(Got(), "kept=0,flat=0");
}

// ---- analytics records ----

TEST_F(Bridge, APurchaseEventIsSentAsAPurchaseRecord) {
  struct Row {
    const char* id;
    const char* data;
    const char* wire;  // "" for nothing sent
  } rows[] = {
      {"10004", R"({"price":6,"item_name":"Gem","game_order_id":"o-1"})",
       R"({"data_type":"5","real_price":"6","item_name":"Gem","bill_number":"o-1"})"},
      {"10004", R"({"price":"0.99","item_name":"Gem","game_order_id":"o-1","pay_type":"2"})",
       R"({"data_type":"5","real_price":"0.99","item_name":"Gem","bill_number":"o-1","pay_type":"2"})"},
      {"10004", "{}", ""},
      {" 10004", R"({"price":6,"item_name":"Gem","game_order_id":"o-1"})", ""},
      {"10003", "not even json", ""},
      {"", "{}", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.id) + " " + r.data);
    NativeSdkStandIn::ClearCalls();
    VaskSDKMgr::Inst().LogEvents(r.id, r.data);
    EXPECT_EQ(Wire("SubmitGameData"), r.wire);
  }
  VaskSDKMgr::Inst().LogEventsByDataType("303");
  sdk::VaskBaseData sent;
  sent.StringToData(NativeSdkStandIn::LastSent("SubmitGameData"));
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent.GetData("data_type"), "303");
}

}  // namespace
