/*
 * Checks how DebugConfig reads its switches, what it falls back to, and what a load sets in motion
 * elsewhere. Most tests write JSON to a temporary file and pass it to Load; the reading table and
 * a few others hand a parsed value straight to ApplyConfig. A load can also call the layers
 * registered in GetUpperLayers, for which the tests put in recording fakes. Those layers, the
 * client settings and the iOS mode do not belong to one DebugConfig, so the fixture resets the
 * world around each test.
 */
#include "config/debug_config.h"

#include <gtest/gtest.h>

#include "config/client_config.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "test_support.h"
#include "util/debug_log.h"

namespace config {
namespace {

using engine::LogCapture;
using engine::LogType;

// cfg_ is new for each test, but LoadText reuses one file name, so a second load within a test
// overwrites the file and applies to the same instance. Several tests rely on this to see what
// survives from one load to the next.
class DebugConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  bool LoadText(const std::string& json) { return cfg_.Load(dir_.Write("debug.json", json).string()); }
  testing::TempFolder dir_;
  DebugConfig cfg_;
};

void ExpectDefaults(DebugConfig& c) {
  EXPECT_EQ(c.LoginSceneType(), 1);
  EXPECT_TRUE(c.HasLanguageType());
  EXPECT_EQ(c.GetQNPayOpenLevel(), 2147483647);
  EXPECT_EQ(c.GetPayDebugValue(), "1");
  EXPECT_EQ(c.GetResLoadingShowNextImgTime(), 4);
  // type starts at 9 and the addresses start without a value, so the checks show that the call
  // writes 0 and empty texts even when it returns false.
  std::int32_t type = 9;
  std::optional<std::string> u1, u2;
  EXPECT_FALSE(c.GetResLoadingShowBtnState(type, u1, u2));
  EXPECT_EQ(type, 0);
  EXPECT_EQ(u1, "");
  EXPECT_EQ(u2, "");
  EXPECT_FALSE(c.ShowLoginScene2DBG());
  EXPECT_FALSE(c.IsOpenInternalPay());
  EXPECT_FALSE(c.IsThirdPayOpen());
  EXPECT_FALSE(c.IsWebActivityOpen());
  EXPECT_FALSE(c.IsGiftCenterActivityOpen());
  EXPECT_FALSE(c.PayDebugFlag());
  EXPECT_FALSE(c.IsResLoadingShow());
  EXPECT_EQ(c.GMViewFlag(), 0);
  EXPECT_EQ(c.LogViewFlag(), 0);
  EXPECT_EQ(c.GetConfigType(), "");
  EXPECT_EQ(c.GetDefaultUIConfigType(), "");
  EXPECT_EQ(c.GetCWRequestUrl(), "");
  EXPECT_EQ(c.GetPayCallbackUrl(), "");
  // Compared with the current built-in settings, not with literals, since those settings can be
  // changed at run time.
  EXPECT_EQ(c.BattleReplayIP(), DebugConfig::DefaultBattleReplayIP());
  EXPECT_EQ(c.BattleErrorUploadIP(), DebugConfig::DefaultBattleErrorUploadIP());
}

// A group without switches runs with every default: no file is no failure.
TEST_F(DebugConfigTest, MissingFileLoadsTheDefaults) {
  // Moves two switches away from their defaults first; otherwise the check after the second load
  // could not show that the old data was dropped.
  ASSERT_TRUE(LoadText(R"({"gm_view_flag":1,"internalpay":1})"));
  EXPECT_EQ(cfg_.GMViewFlag(), 1);
  LogCapture log;
  // An absent file logs the same line as an unreadable one, but here Load returns true.
  EXPECT_TRUE(cfg_.Load((dir_.path() / "absent.json").string()));
  EXPECT_TRUE(log.Contains(LogType::Error, "Debug Parse Error:base node is not dictionary"));
  ExpectDefaults(cfg_);  // what an earlier load attached is gone too
}

TEST_F(DebugConfigTest, UnreadableFileReportsFalseAndDefaults) {
  // An empty file, a null, a cut-off object and roots of another kind all end the same way: the
  // same error text, false, and the defaults in place.
  for (const char* content : std::initializer_list<const char*>{"", "null", "{\"a\":", "[1,2]", "\"text\"", "12"}) {
    LogCapture log;
    const bool ok = LoadText(content);
    EXPECT_FALSE(ok) << content;
    EXPECT_TRUE(log.Contains(LogType::Error, "Debug Parse Error:base node is not dictionary"));
    ExpectDefaults(cfg_);
  }
  // A later failed load also empties what an earlier one attached.
  ASSERT_TRUE(LoadText(R"({"gm_view_flag":1})"));
  EXPECT_EQ(cfg_.GMViewFlag(), 1);
  {
    LogCapture log;
    EXPECT_FALSE(LoadText("{"));
    EXPECT_EQ(cfg_.GMViewFlag(), 0);
  }
  // The line goes through the logging library: switched off, it is not written.
  util::DebugLog::SetEnableState(false, false);
  LogCapture log;
  // Load still returns false with logging off, so the result does not hang on the message. Logging
  // is turned on again before the last check, so that it does not stay off for later code.
  EXPECT_FALSE(LoadText("12"));
  util::DebugLog::SetEnableState(true, false);
  EXPECT_FALSE(log.Contains("Debug Parse Error"));
}

struct ReadingCase {
  const char* json;
  std::function<void(DebugConfig&)> check;
};

TEST_F(DebugConfigTest, ReadingRules) {
  // The getters differ in strictness. "abc" gives 0 for qn_pay_open_level but throws for
  // gm_view_flag. internalpay is on for 1, "1" and 1.0, off for true and 2, and throws on null.
  // has_language_type is on even for -3, and off for 0 and null. gm_view_flag rounds halves to the
  // even number, so 1.5 and 2.5 both give 2.
  const ReadingCase cases[] = {
      {R"({"qn_pay_open_level":"abc"})", [](DebugConfig& c) { EXPECT_EQ(c.GetQNPayOpenLevel(), 0); }},
      {R"({"qn_pay_open_level":"12"})", [](DebugConfig& c) { EXPECT_EQ(c.GetQNPayOpenLevel(), 12); }},
      {R"({"qn_pay_open_level":12})", [](DebugConfig& c) { EXPECT_EQ(c.GetQNPayOpenLevel(), 12); }},
      {R"({"internalpay":1})", [](DebugConfig& c) { EXPECT_TRUE(c.IsOpenInternalPay()); }},
      {R"({"internalpay":"1"})", [](DebugConfig& c) { EXPECT_TRUE(c.IsOpenInternalPay()); }},
      {R"({"internalpay":1.0})", [](DebugConfig& c) { EXPECT_TRUE(c.IsOpenInternalPay()); }},
      {R"({"internalpay":true})", [](DebugConfig& c) { EXPECT_FALSE(c.IsOpenInternalPay()); }},
      {R"({"internalpay":2})", [](DebugConfig& c) { EXPECT_FALSE(c.IsOpenInternalPay()); }},
      {R"({"internalpay":null})", [](DebugConfig& c) { EXPECT_THROW(c.IsOpenInternalPay(), ConfigError); }},
      {R"({"gm_view_flag":"1"})", [](DebugConfig& c) { EXPECT_EQ(c.GMViewFlag(), 1); }},
      {R"({"gm_view_flag":true})", [](DebugConfig& c) { EXPECT_EQ(c.GMViewFlag(), 1); }},
      {R"({"gm_view_flag":1.5})", [](DebugConfig& c) { EXPECT_EQ(c.GMViewFlag(), 2); }},
      {R"({"gm_view_flag":2.5})", [](DebugConfig& c) { EXPECT_EQ(c.GMViewFlag(), 2); }},
      {R"({"gm_view_flag":null})", [](DebugConfig& c) { EXPECT_EQ(c.GMViewFlag(), 0); }},
      {R"({"gm_view_flag":"abc"})", [](DebugConfig& c) { EXPECT_THROW(c.GMViewFlag(), ConfigError); }},
      {R"({"gm_view_flag":[1]})", [](DebugConfig& c) { EXPECT_THROW(c.GMViewFlag(), ConfigError); }},
      {R"({"has_language_type":0})", [](DebugConfig& c) { EXPECT_FALSE(c.HasLanguageType()); }},
      {R"({"has_language_type":null})", [](DebugConfig& c) { EXPECT_FALSE(c.HasLanguageType()); }},
      {R"({"has_language_type":-3})", [](DebugConfig& c) { EXPECT_TRUE(c.HasLanguageType()); }},
      {R"({"pay_debug_flag_value":2.50})", [](DebugConfig& c) { EXPECT_EQ(c.GetPayDebugValue(), "2.5"); }},
      {R"({"pay_debug_flag_value":true})", [](DebugConfig& c) { EXPECT_EQ(c.GetPayDebugValue(), "True"); }},
      {R"({"battle_replay_ip":"http://h/"})", [](DebugConfig& c) { EXPECT_EQ(c.BattleReplayIP(), "http://h/"); }},
      {R"({"default_ui_config_type":null})", [](DebugConfig& c) { EXPECT_FALSE(c.GetDefaultUIConfigType()); }},
      {R"({"default_ui_config_type":3})", [](DebugConfig& c) { EXPECT_THROW(c.GetDefaultUIConfigType(), ConfigError); }},
      {R"({"Res_loading_show_button_type":2})",
       [](DebugConfig& c) {
         std::int32_t t = 0;
         std::optional<std::string> a, b;
         EXPECT_TRUE(c.GetResLoadingShowBtnState(t, a, b));
         EXPECT_EQ(t, 2);
         EXPECT_EQ(a, "");
         EXPECT_EQ(b, "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // A new instance for each row keeps cached or left-over values of one case out of the next.
    DebugConfig cfg;
    ASSERT_TRUE(cfg.ApplyConfig(Value::parse(c.json)));
    c.check(cfg);
  }
}

TEST_F(DebugConfigTest, ApplyingSetsTheIosModeAndTheLoginScene) {
  // A login scene of the test's own; no launcher, so the review mode is the
  // debug configuration's own flag.
  struct LoginScene final : ILoginLayer {
    std::vector<std::pair<int, bool>> calls;
    void SetLoginSceneObjectShowState(std::int32_t g, bool s) override { calls.emplace_back(g, s); }
  } scene;
  // A raw pointer to a local of this test: only loads made inside this body may call it.
  GetUpperLayers().login = &scene;
  auto& calls = scene.calls;
  ASSERT_TRUE(LoadText(R"({"login_scene_type":3})"));
  ASSERT_TRUE(LoadText(R"({"config_type":"abc_ios_sp_x","login_scene_type":1})"));
  EXPECT_TRUE(DebugConfig::IsIOSSPMode());
  ASSERT_TRUE(LoadText(R"({"config_type":"plain","login_scene_type":1})"));
  EXPECT_TRUE(DebugConfig::IsIOSSPMode());  // never set back
  // Each load makes one call. The first passes its 3 through; the next two ask for 1 but show 2
  // while the mode is on, and the third does so although its config_type is plain.
  EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{3, true}, {2, true}, {2, true}}));

  LogCapture log;
  EXPECT_FALSE(LoadText(R"({"config_type":5})"));
  EXPECT_FALSE(LoadText(R"({"config_type":null})"));
  EXPECT_EQ(log.Count(LogType::Error), 2u);
}

TEST_F(DebugConfigTest, LoadingPictureSlideshowStartsOnlyWithTheUpdateScreen) {
  // No update screen is registered yet, so the null address does no harm and the load succeeds.
  ASSERT_TRUE(LoadText(R"({"Res_loading_show_img_type":1,"Res_loading_show_button_url_1":null})"));
  struct Call {
    int type;
    std::string u1, u2;
    int secs;
  };
  // An update screen of the test's own.
  struct Screen final : IUpdateScreenLayer {
    std::vector<Call> calls;
    int started = 0;
    bool module = true, screen = true;
    bool ModuleExists() override { return module; }
    bool ScreenExists() override { return screen; }
    void SetLoadingImageState(std::int32_t t, const std::string& a, const std::string& b, std::int32_t s) override {
      calls.push_back({t, a, b, s});
    }
    void StartPlayLoadingImage(bool keep) override {
      EXPECT_FALSE(keep);
      ++started;
    }
  } screen;
  GetUpperLayers().updateScreen = &screen;
  auto& calls = screen.calls;
  const int& started = screen.started;
  ASSERT_TRUE(LoadText(R"({"Res_loading_show_img_type":1,"Res_loading_show_button_type":1,)"
                       R"("Res_loading_show_button_url_2":"http://b","Res_loading_show_next_img_time":6})"));
  // The address left out arrives as an empty text, the other as written, and the picture time as 6
  // instead of the default 4.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].type, 1);
  EXPECT_EQ(calls[0].u1, "");
  EXPECT_EQ(calls[0].u2, "http://b");
  EXPECT_EQ(calls[0].secs, 6);
  EXPECT_EQ(started, 1);
  {
    // A null button address is an error while the update screen stands.
    LogCapture log;
    EXPECT_FALSE(LoadText(R"({"Res_loading_show_img_type":1,"Res_loading_show_button_type":1,)"
                          R"("Res_loading_show_button_url_1":null})"));
    // started stays at 1: the load fails on the null address without starting the slideshow again.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(log.Count(LogType::Error), 1u);
  }
  {
    // The module without its screen: nothing to show, so nothing is wrong.
    screen.screen = false;
    LogCapture log;
    EXPECT_TRUE(LoadText(R"({"Res_loading_show_img_type":1,"Res_loading_show_button_type":1,)"
                         R"("Res_loading_show_button_url_1":null,"Res_loading_show_next_img_time":4})"));
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    // The module is still called and the slideshow started, hence the second record and the count
    // of 2, but the null address now arrives as an empty text.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].u1, "");
    EXPECT_EQ(started, 2);
  }
  {
    // No resource-update module: the slideshow is not asked for at all.
    screen.module = false;
    LogCapture log;
    EXPECT_TRUE(LoadText(R"({"Res_loading_show_img_type":1,"Res_loading_show_button_type":1,)"
                         R"("Res_loading_show_button_url_1":null})"));
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(started, 2);
  }
}

TEST_F(DebugConfigTest, PayCallbackUrl) {
  Client::SetSdkChannelSource([] { return 7; });
  Client::SetClientVersionAndFileServerUrl("1", "", "", 3, "", 1, 0);
  const char* two = R"({"channels":[{"sdk_id":3,"channel_id":50007,"pay_callback_url":"A"},)"
                    R"({"sdk_id":null,"channel_id":50007,"pay_callback_url":"X"},)"
                    R"({"sdk_id":4,"channel_id":50007,"pay_callback_url":"Y"},)"
                    R"({"sdk_id":"3","channel_id":50007.0,"pay_callback_url":"B"}]})";
  // The channels are matched against sdk id 3, set above, and channel 50007. The entries with
  // sdk_id null and 4 drop out; the last one matches although its id is text and its channel is
  // written 50007.0. Of the two matches left, A and B, the later one wins.
  ASSERT_TRUE(LoadText(two));
  EXPECT_EQ(cfg_.GetPayCallbackUrl(), "B");
  // Cached for the life of the instance, across loads.
  ASSERT_TRUE(LoadText(R"({"channels":[{"sdk_id":3,"channel_id":50007,"pay_callback_url":"C"}]})"));
  EXPECT_EQ(cfg_.GetPayCallbackUrl(), "B");

  DebugConfig empty;
  ASSERT_TRUE(empty.ApplyConfig(Value::parse(R"({"channels":[{"sdk_id":3,"channel_id":50007}]})")));
  EXPECT_EQ(empty.GetPayCallbackUrl(), "");
  ASSERT_TRUE(empty.ApplyConfig(Value::parse(R"({"channels":[{"sdk_id":3,"channel_id":50007,"pay_callback_url":"D"}]})")));
  EXPECT_EQ(empty.GetPayCallbackUrl(), "");  // the empty match is cached too

  DebugConfig bad;
  ASSERT_TRUE(bad.ApplyConfig(Value::parse(R"({"channels":{"a":1}})")));
  // A failed lookup is not cached: the same instance throws again for the next bad list. It has to
  // be a new instance, because cfg_ and empty already hold a cached answer.
  EXPECT_THROW(bad.GetPayCallbackUrl(), ConfigError);
  ASSERT_TRUE(bad.ApplyConfig(Value::parse(R"({"channels":[1]})")));
  EXPECT_THROW(bad.GetPayCallbackUrl(), ConfigError);
}

TEST_F(DebugConfigTest, ClearGivesDefaultsAndBuiltInAddressesAreSettings) {
  DebugConfig fresh;
  fresh.Clear();
  ExpectDefaults(fresh);
  ASSERT_TRUE(LoadText(R"({"log_view_flag":1})"));
  cfg_.Clear();
  ExpectDefaults(cfg_);
  DebugConfig::SetDefaultBattleErrorUploadIP("10.0.0.9");
  // The new built-in address shows up without another load or Clear, so it is read when asked for
  // and not copied into the instance beforehand.
  EXPECT_EQ(cfg_.BattleErrorUploadIP(), "10.0.0.9");
  EXPECT_EQ(&DebugConfig::Instance(), &DebugConfig::Instance());
}

}  // namespace
}  // namespace config
