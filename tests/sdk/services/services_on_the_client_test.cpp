// The push and share managers on the booted client (components of
// "GameManager"), driven by the scripts as the game drives them, and the
// native callbacks addressed to them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/facade.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/native_messages.h"
#include "engine/render/texture2d.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/services/sdk_push_service.h"
#include "sdk/services/vask_share_manager.h"
#include "support/booted_client.h"
#include "support/file_size_limit.h"
#include "support/gpu.h"

namespace {

using sdk::NativeSdkStandIn;
using sdk::SDKPushService;
using sdk::VaskShareManager;
using Lines = std::vector<std::string>;

class ServicesOnTheClient : public test_support::BootedClient {
 protected:
  static SDKPushService* Push() { return core::AppFacade::Instance().GetManager<SDKPushService>("PushMgr"); }
  static VaskShareManager* Share() {
    return core::AppFacade::Instance().GetManager<VaskShareManager>("VaskShareManager");
  }
  // The manager with the sharing SDK's component set up, as the template brings it.
  static VaskShareManager* ShareWithTemplate() {
    VaskShareManager* m = Share();
    if (!m) return nullptr;
    engine::GameObject* tpl = engine::GameObject::Create("ShareTemplate");
    tpl->AddComponent<sdk::ShareSdk>();
    m->SetUpShareObject(tpl);
    return m;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ServicesOnTheClient, ThePushManagerRegistersFromItsTableAndLogsOnlyWhatWentOut) {
  ASSERT_NE(Push(), nullptr);
  // Registration follows the data tables, which stand once the scripts start.
  EXPECT_TRUE(Frames([] { return !NativeSdkStandIn::PushCalls().empty(); }, 60));
  EXPECT_FALSE(Push()->pushDisabled());
  // The row of the client's package, in the bridge's argument order.
  ASSERT_FALSE(NativeSdkStandIn::PushCalls().empty());
  EXPECT_EQ(NativeSdkStandIn::PushCalls().front(), "VaskPushSetup 2100000001 AK7Q2M9X4LPD zq-local ck-3f9a71c2");
  EXPECT_FALSE(std::filesystem::exists(SDKPushService::PushLogPath()));
  NativeSdkStandIn::ClearCalls();
  DoString(
      "local p = ClientFramework.LuaHelper.GetPushManager()\n"
      "p:ShowNotifyDelay(3, 3600, 8, 22, 'Stamina', 'Full again')\n"
      "p:ShowNotifyWhenRepeat(7, 'a', 1, 2)\n"
      "p:CancelNotify(3)\n"
      "p:TogglePushSets(2, true)\n"
      "p:ToggleOnBootUpAuto()\n");
  EXPECT_EQ(NativeSdkStandIn::PushCalls(), (Lines{"ShowNotifyDelay 3 3600 8 22 Stamina Full again",
                                                  "ShowNotifyWhenRepeat a 1 2", "CancelNotify 3",
                                                  "TogglePushSets 2 true", "ToggleOnBootUpAuto"}));
  const std::string log = Read(SDKPushService::PushLogPath());
  EXPECT_NE(log.find(" : ,++Add one:uid:3,second:3600,accept_from:8, accept_to22, title:Stamina, content:Full again\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" : ,--Remove one:uid:3\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
  // With the log off nothing is written; the bridge is still called.
  DoString("ClientFramework.LuaHelper.GetPushManager():DisableDebug(true)\nClientFramework.LuaHelper.GetPushManager():CancelNotify(4)");
  EXPECT_EQ(Read(SDKPushService::PushLogPath()), log);
  EXPECT_EQ(NativeSdkStandIn::PushCalls().back(), "CancelNotify 4");
}

// A notification's title and text come from the scripts (a player's name, a
// guild's message). A line break in them wrote a line of the push log that
// read as an entry of its own; the log keeps one line per entry, and the
// notification still goes out as the scripts gave it.
TEST_F(ServicesOnTheClient, ATitleWithALineBreakStaysOnItsEntrysLineOfThePushLog) {
  ASSERT_NE(Push(), nullptr);
  EXPECT_TRUE(Frames([] { return !NativeSdkStandIn::PushCalls().empty(); }, 60));
  NativeSdkStandIn::ClearCalls();
  DoString(
      "local p = ClientFramework.LuaHelper.GetPushManager()\n"
      "p:ShowNotifyDelay(5, 60, 0, 24, 'Raid\\n2027-01-01 00:00:00 : ,--Remove one:uid:9', 'a\\r\\nb\\\\n')\n");
  EXPECT_EQ(NativeSdkStandIn::PushCalls(),
            (Lines{"ShowNotifyDelay 5 60 0 24 Raid\n2027-01-01 00:00:00 : ,--Remove one:uid:9 a\r\nb\\n"}));
  const std::string log = Read(SDKPushService::PushLogPath());
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(log.find('\r'), std::string::npos) << log;
  EXPECT_NE(log.find(" : ,++Add one:uid:5,second:60,accept_from:0, accept_to24, "
                     "title:Raid\\n2027-01-01 00:00:00 : ,--Remove one:uid:9, content:a\\r\\nb\\\\n\n"),
            std::string::npos)
      << log;
}

// The scripts' texts and their count are theirs: a title of megabytes, or a
// notification set again every frame of a long session, wrote megabytes to
// the push log. Its entries keep a short head of each text and the file a
// bound; the notifications still go out whole.
TEST_F(ServicesOnTheClient, ThePushLogStaysSmallWhateverTheScriptsSchedule) {
  ASSERT_NE(Push(), nullptr);
  EXPECT_TRUE(Frames([] { return !NativeSdkStandIn::PushCalls().empty(); }, 60));
  NativeSdkStandIn::ClearCalls();
  engine::LogCapture log;
  DoString(
      "local p = ClientFramework.LuaHelper.GetPushManager()\n"
      "p:ShowNotifyDelay(1, 60, 0, 24, string.rep('\\u{4E16}', 1400000), string.rep('c', 4000000))\n");
  ASSERT_EQ(NativeSdkStandIn::PushCalls().size(), 1u);
  EXPECT_GT(NativeSdkStandIn::PushCalls()[0].size(), 8000000u);  // the notification is whole
  std::string text = Read(SDKPushService::PushLogPath());
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text.size();
  EXPECT_LT(text.size(), 2 * SDKPushService::kPushLogTextMaxBytes + 200);
  // The title is cut where a character starts.
  const std::size_t at = text.find("title:") + 6;
  const std::size_t dots = text.find("...", at);
  ASSERT_NE(dots, std::string::npos);
  EXPECT_EQ((dots - at) % 3, 0u);
  EXPECT_NE(text.find(", content:cccc"), std::string::npos);
  DoString(
      "local p = ClientFramework.LuaHelper.GetPushManager()\n"
      "for i = 1, 20000 do p:ShowNotifyDelay(i, 60, 0, 24, 'Stamina', 'Full again') p:CancelNotify(i) end\n");
  ASSERT_FALSE(NativeSdkStandIn::PushCalls().empty());
  EXPECT_EQ(NativeSdkStandIn::PushCalls().back(), "CancelNotify 20000");  // every call went out
  text = Read(SDKPushService::PushLogPath());
  EXPECT_LE(text.size(), SDKPushService::kPushLogMaxBytes);
  EXPECT_GT(text.size(), SDKPushService::kPushLogMaxBytes / 2);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(log.CountIf([](const engine::LogCapture::Line& l) {
              return l.text.find("the push log has reached") != std::string::npos;
            }),
            1u);
}

// A disk that fills while an entry is written takes part of its line: the
// push log keeps whole lines only (the next entry does not run on from a cut
// one), and the log says once that entries were lost.
TEST_F(ServicesOnTheClient, APushLogEntryTheDiskCannotTakeLeavesNoCutLine) {
  ASSERT_NE(Push(), nullptr);
  EXPECT_TRUE(Frames([] { return !NativeSdkStandIn::PushCalls().empty(); }, 60));
  NativeSdkStandIn::ClearCalls();
  engine::LogCapture log;
  DoString("ClientFramework.LuaHelper.GetPushManager():CancelNotify(1)");
  const std::string first = Read(SDKPushService::PushLogPath());
  ASSERT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
  {
    const test_support::FileSizeLimit disk(first.size() + 12);
    DoString(
        "local p = ClientFramework.LuaHelper.GetPushManager()\n"
        "p:ShowNotifyDelay(2, 60, 0, 24, 'Stamina', 'Full again')\n"
        "p:CancelNotify(3)\n");
  }
  EXPECT_EQ(NativeSdkStandIn::PushCalls().size(), 3u);  // the notifications go out all the same
  EXPECT_EQ(Read(SDKPushService::PushLogPath()), first);
  DoString("ClientFramework.LuaHelper.GetPushManager():CancelNotify(4)");
  const std::string text = Read(SDKPushService::PushLogPath());
  ASSERT_EQ(text.compare(0, first.size(), first), 0) << text;
  const std::string rest = text.substr(first.size());
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << text;
  EXPECT_NE(rest.find(" : ,--Remove one:uid:4\n"), std::string::npos) << text;
  EXPECT_EQ(rest.find("uid:2"), std::string::npos) << text;
  EXPECT_EQ(log.CountIf([](const engine::LogCapture::Line& l) {
              return l.type == engine::LogType::Warning && l.text.find("[Push] cannot write the push log") == 0;
            }),
            1u);
}

TEST_F(ServicesOnTheClient, WithoutABridgeClassNothingGoesOutAndNothingIsLogged) {
  SDKPushService* p = Push();
  ASSERT_NE(p, nullptr);
  SDKPushService::ResetForTests();  // the cached bridge and the class name go
  NativeSdkStandIn::ClearCalls();
  engine::LogCapture log;
  p->ShowNotifyDelay(1, 10, 0, 0, "t", "c");
  p->CancelNotify(1);
  EXPECT_TRUE(NativeSdkStandIn::PushCalls().empty());
  EXPECT_TRUE(log.Contains("push not register,no activity"));
  EXPECT_TRUE(log.Contains("push not register,no ajo"));
  EXPECT_FALSE(std::filesystem::exists(SDKPushService::PushLogPath()));
}

TEST_F(ServicesOnTheClient, TheDeviceTokenReachesTheScriptAndNeverTheLog) {
  DoString(
      "MessagePush = { RequestSubmitTokenAndPhone = function(self, token, n)\n"
      "  Debug.Log('[Push] self ' .. tostring(self == MessagePush) .. ' n ' .. n .. ' len ' .. #token)\n"
      "  pushToken = token end }");
  engine::LogCapture log;
  const std::string token = "tok'\"]]\\\n)--end";
  engine::NativeMessages::Send("GameManager", "CallbackPush_SUC", token);
  engine::NativeMessages::Send("GameManager", "CallbackPush_FAIL", "whatever");
  Frames([] { return false; }, 2);
  EXPECT_TRUE(log.Contains("[Push] self true n 1 len " + std::to_string(token.size())));
  DoString("Debug.Log('[Push] same ' .. tostring(pushToken == " + std::string("'tok\\'\"]]\\\\\\n)--end'") + "))");
  EXPECT_TRUE(log.Contains("[Push] same true"));
  for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("tok'"), std::string::npos) << l.text;
}

TEST_F(ServicesOnTheClient, AShareWritesTheScreenBeforeTheShareIsAskedFor) {
  ZQ_REQUIRE_GPU();
  VaskShareManager* m = ShareWithTemplate();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->shareComponent(), nullptr);
  std::filesystem::remove(VaskShareManager::ScreenShotPath());
  engine::LogCapture log;
  DoString(
      "events = {}\n"
      "ClientFramework.LuaHelper.GetVaskShareManager():OpenSomeChange({5, 9, 5}, 'Come and play',\n"
      "  function() events[#events + 1] = 'before' end,\n"
      "  function() events[#events + 1] = 'after' end)\n"
      "Debug.Log('[Share] at once ' .. table.concat(events, ','))");
  EXPECT_TRUE(log.Contains("[Share] at once before"));
  EXPECT_TRUE(m->shareComponent()->shown.empty());
  Frames([] { return false; }, 1);
  DoString("Debug.Log('[Share] then ' .. table.concat(events, ','))");
  EXPECT_TRUE(log.Contains("[Share] then before,after"));
  ASSERT_EQ(m->shareComponent()->shown.size(), 1u);
  const auto& shown = m->shareComponent()->shown[0];
  EXPECT_TRUE(shown.imageWritten);  // on disk when the menu was asked for
  EXPECT_GT(shown.imageBytes, 0u);
  EXPECT_EQ(shown.content.text, "Come and play");
  EXPECT_EQ(shown.content.imagePath, engine::Application::persistentDataPath() + "/ScreenShot.png");
  EXPECT_EQ(shown.content.hiddenPlatforms, (Lines{"5", "9", "5"}));
  EXPECT_EQ(shown.x, 100.0f);
  std::size_t hidden5 = 0;
  for (const auto& l : log.lines()) hidden5 += l.text == "隐藏的平台id为:5";
  EXPECT_EQ(hidden5, 2u);
  // The file is a PNG of the screen's size (width and height in its header).
  const std::string png = Read(VaskShareManager::ScreenShotPath());
  ASSERT_GT(png.size(), 24u);
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(be32(16), engine::RenderTargets::Screen().width());
  EXPECT_EQ(be32(20), engine::RenderTargets::Screen().height());
  // Results are only logged.
  m->shareComponent()->shareHandler(1, 1, 5);
  m->shareComponent()->shareHandler(1, 3, 5);
  m->shareComponent()->shareHandler(1, 4, 5);
  EXPECT_TRUE(log.Contains("分享成功"));
  EXPECT_TRUE(log.Contains("分享操作被取消"));
}

// A shot the disk cannot take whole shares nothing, says why, and leaves
// the earlier shot as it was, with nothing beside it.
TEST_F(ServicesOnTheClient, AShotThatCannotBeWrittenWholeSharesNothingAndKeepsTheEarlierFile) {
  ZQ_REQUIRE_GPU();
  VaskShareManager* m = ShareWithTemplate();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->shareComponent(), nullptr);
  const std::filesystem::path file = VaskShareManager::ScreenShotPath();
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "the earlier shot";
  engine::LogCapture log;
  {
    const test_support::FileSizeLimit disk(64);
    DoString("ClientFramework.LuaHelper.GetVaskShareManager():OpenSomeChange({5}, 'x', nil, nil)");
    Frames([] { return false; }, 1);
  }
  EXPECT_TRUE(m->shareComponent()->shown.empty()) << "a share was asked for without its picture";
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[Share] cannot write " + file.string()));
  EXPECT_EQ(Read(file.string()), "the earlier shot");
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// The scripts hide what the shot should not show before it and show it
// again after it: a shot the disk cannot take runs the after callback too,
// once, so the screen comes back though nothing is shared.
TEST_F(ServicesOnTheClient, AShotThatCannotBeWrittenStillRunsTheAfterCallback) {
  ZQ_REQUIRE_GPU();
  VaskShareManager* m = ShareWithTemplate();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->shareComponent(), nullptr);
  std::filesystem::create_directories(std::filesystem::path(VaskShareManager::ScreenShotPath()).parent_path());
  engine::LogCapture log;
  {
    const test_support::FileSizeLimit disk(64);
    DoString(
        "events = {}\n"
        "ClientFramework.LuaHelper.GetVaskShareManager():OpenSomeChange({5}, 'x',\n"
        "  function() events[#events + 1] = 'before' end,\n"
        "  function() events[#events + 1] = 'after' end)");
    Frames([] { return false; }, 1);
  }
  Frames([] { return false; }, 2);
  DoString("Debug.Log('[Share] then ' .. table.concat(events, ','))");
  EXPECT_TRUE(log.Contains("[Share] then before,after")) << "the screen the script hid for the shot stays hidden";
  EXPECT_TRUE(m->shareComponent()->shown.empty());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[Share] cannot write "));
}

// A share whose routine is stopped before its shot (a script destroys the
// share manager in the frame it asked, even from its own before callback)
// shares nothing; what the script hid for the shot comes back all the same:
// the after callback runs once.
TEST_F(ServicesOnTheClient, AShareStoppedBeforeItsShotStillRunsTheAfterCallback) {
  ZQ_REQUIRE_GPU();
  struct Case {
    const char* name;
    const char* before;  // the before callback's body
    const char* then;    // what the script does after asking
  };
  const Case cases[] = {
      {"destroyed after the request", "events[#events + 1] = 'before'",
       "GameObject.Destroy(ClientFramework.LuaHelper.GetVaskShareManager())"},
      {"destroyed by its own before callback",
       "events[#events + 1] = 'before'; GameObject.Destroy(ClientFramework.LuaHelper.GetVaskShareManager())", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VaskShareManager* m = ShareWithTemplate();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->shareComponent(), nullptr);
    sdk::ShareSdk* menu = m->shareComponent();
    const engine::Ref<sdk::ShareSdk> menuRef(menu);
    engine::LogCapture log;
    DoString(std::string("events = {}\n"
                         "ClientFramework.LuaHelper.GetVaskShareManager():OpenSomeChange({5}, 'x',\n"
                         "  function() ") +
             c.before +
             " end,\n"
             "  function() events[#events + 1] = 'after' end)\n" +
             c.then);
    Frames([] { return false; }, 3);
    EXPECT_EQ(Share(), nullptr) << "the manager was not destroyed";
    DoString("Debug.Log('[Share] then ' .. table.concat(events, ',') .. ' (' .. #events .. ')')");
    EXPECT_TRUE(log.Contains("[Share] then before,after (2)")) << "the screen the script hid for the shot stays hidden";
    if (sdk::ShareSdk* still = menuRef.get()) {
      EXPECT_TRUE(still->shown.empty());
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
    // The next request has a manager again, as the scripts reach it.
    DoString("ClientFramework.LuaHelper.GetVaskShareManager()");
    ASSERT_NE(Share(), nullptr);
  }
}

TEST_F(ServicesOnTheClient, AShareBeforeTheTemplateCapturesAndIsRefusedCleanly) {
  ZQ_REQUIRE_GPU();
  VaskShareManager* m = Share();
  ASSERT_NE(m, nullptr);
  // The client ships the sharing SDK's template; without its component the
  // manager stands as it does before the template has arrived.
  ASSERT_TRUE(Frames([m] { return m->shareComponent() != nullptr; }, 60));
  engine::Object::DestroyImmediate(m->shareComponent()->gameObject());
  ASSERT_EQ(m->shareComponent(), nullptr);
  std::filesystem::remove(VaskShareManager::ScreenShotPath());
  engine::LogCapture log;
  DoString("ClientFramework.LuaHelper.GetVaskShareManager():OpenSomeChange(nil, 'x', function() Debug.Log('[Share] ran') end, nil)");
  DoString("ClientFramework.LuaHelper.GetVaskShareManager():OpenSomeChange({}, 'x', nil, nil)");
  Frames([] { return false; }, 1);
  EXPECT_FALSE(log.Contains("[Share] ran"));
  EXPECT_TRUE(std::filesystem::exists(VaskShareManager::ScreenShotPath()));
  EXPECT_TRUE(log.Contains("the share is refused"));
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

}  // namespace
