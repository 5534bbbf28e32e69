// The launch configuration sequence against the real file server: waiting
// for a network, fetching the five launch files with retry boxes, locating
// the group and loading the group's files.
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "config/debug_config.h"
#include "launch/crash_reporter.h"
#include "launch/install_launcher.h"
#include "launch_fixture.h"
#include "support/message_box.h"
#include "script/lua_helper.h"

namespace launch_test {
namespace {

namespace fs = std::filesystem;
using launch::LaunchManager;

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

using ConnectSequence = LaunchTest;

TEST_F(ConnectSequence, LoadsEveryFileOfTheLocatedGroup) {
  LaunchFiles f;
  f.debug = R"({"config_type":"normal","gm_view_flag":1})";
  Serve(f);
  ASSERT_TRUE(Connect());
  LaunchManager& lm = LaunchManager::Instance();
  ASSERT_TRUE(lm.currentGroup());
  EXPECT_EQ(lm.currentGroup()->group.value_or(""), "g1");
  EXPECT_EQ(lm.dataPath(), DataPath());
  // Each file fetched once and stored at its relative path under the data folder.
  for (const char* p : {"package.json", "group.json", "g1/server_list.json", "g1/notice.json", "g1/debug.json"}) {
    EXPECT_EQ(server.RequestCount(p), 1u) << p;
    EXPECT_EQ(ReadAll(DataPath() + p), tmp.Read(std::string("server/") + p)) << p;
  }
  EXPECT_EQ(launch::ServerListConfig::Instance().GetServerMaxVersoin().value_or(""), "2.0.0");
  EXPECT_EQ(config::DebugConfig::Instance().GMViewFlag(), 1);
  EXPECT_EQ(lm.DebugFilePath(), DataPath() + "g1/debug.json");
  EXPECT_EQ(config::Client::ChannelToLocateGroup(), 50000);
  EXPECT_TRUE(log.Contains("FindGroup:Url[" + server.BaseUrl() + "],Version[1.5.0],Channel[50000]"));
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_FALSE(ru->IsLoadingImagePaused());

  // The scripts read the debug file through the helper once the launcher is installed.
  launch::InstallLauncher();
  EXPECT_EQ(script::LuaHelper::GetServerDebugFileContent(), f.debug);
}

TEST_F(ConnectSequence, ScriptsGetAnEmptyDebugFileBeforeAGroupIsLocated) {
  launch::InstallLauncher();
  EXPECT_EQ(script::LuaHelper::GetServerDebugFileContent(), "");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "启动文件未加载，当前可能是测试环境。"));
}

TEST_F(ConnectSequence, FileServerTextGivesTheMirrorsInOrder) {
  struct Case {
    std::string text;
    std::vector<std::string> mirrors;
  } cases[] = {
      {"http://a/", {"http://a/"}},
      {"http://a/;http://b/", {"http://a/", "http://b/"}},
      {"http://a/;http://b/;", {"http://a/", "http://b/", ""}},
  };
  for (const Case& c : cases) {
    SetClient(c.text, "1.5.0");
    engine::RoutineHandle h = host->StartRoutine(LaunchManager::Instance().Connect());
    const auto& d = LaunchManager::Instance().downloader();
    ASSERT_TRUE(d);
    EXPECT_EQ(std::vector<std::string>(d->urlQueue().begin(), d->urlQueue().end()), c.mirrors) << c.text;
    host->StopRoutine(h);
  }
}

TEST_F(ConnectSequence, ADeadMirrorIsPassedForTheNextOne) {
  Serve(LaunchFiles{});
  SetClient("http://127.0.0.1:1/;" + server.BaseUrl(), "1.5.0");
  ASSERT_TRUE(Connect());
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "[HttpDownloader]http://127.0.0.1:1/package.json?v="));
}

TEST_F(ConnectSequence, ThePackageIdJoinsTheChannelUnderWhichTheGroupIsFound) {
  // The crash reporter is told the channel the group is found under.
  struct Case {
    const char* name;
    std::string packages;
    int sdkChannel, suffix;
    int channel;
    const char* crashChannel;
  } cases[] = {
      // The identifier with the version code wins over the bare one, wherever it stands.
      {"versioned entry later", R"([{"id":1,"packages":["com.zq.test"]},{"id":3,"packages":["com.zq.test@7"]}])", 0, 0,
       50003, "chan-50003"},
      {"versioned entry first", R"([{"id":3,"packages":["com.zq.test@7"]},{"id":1,"packages":["com.zq.test"]}])", 0, 0,
       50003, "chan-50003"},
      {"other version code", R"([{"id":3,"packages":["com.zq.test@8"]},{"id":1,"packages":["com.zq.test"]}])", 0, 0,
       50001, "chan-50001"},
      {"not listed", R"([{"id":5,"packages":["com.other"]}])", 0, 0, 50000, "chan-50000"},
      {"channel and suffix", R"([{"id":3,"packages":["com.zq.test"]}])", 7, 2, 50210, "chan-50210"},
  };
  for (const Case& c : cases) {
    LaunchManager::ResetForTests();
    config::Client::SetSdkChannelSource([ch = c.sdkChannel] { return ch; });
    config::Client::groupSuffix = c.suffix;
    LaunchFiles f;
    f.package = c.packages;
    f.group = R"([{"id":1,"name":"n","version":"9.9","group":"g1","channels":[{"id":)" + std::to_string(c.channel) +
              R"(,"urls":[]}]}])";
    Serve(f);
    EXPECT_TRUE(Connect()) << c.name;
    EXPECT_EQ(config::Client::ChannelToLocateGroup(), c.channel) << c.name;
    EXPECT_EQ(launch::CrashReporter::Instance().Channel(), c.crashChannel) << c.name;
  }
}

// The package id is the file server's: one that takes the channel past a
// channel number's range wrapped it, so that the group of some other channel
// (here the one the wrapped number names) was located for this client.
TEST_F(ConnectSequence, APackageIdThatTakesTheChannelPastItsRangeEndsTheSequence) {
  struct Case {
    std::int64_t packageId;
    int sdkChannel;
    bool located;
  } cases[] = {
      {2147433647, 0, true},    // 50000 + id is the largest channel number
      {2147433648, 0, false},   // one more
      {2147483647, 0, false},   // the largest id
      {INT32_MIN, INT32_MIN, false},  // below the smallest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packageId);
    LaunchManager::ResetForTests();
    config::Client::SetSdkChannelSource([ch = c.sdkChannel] { return ch; });
    const std::int64_t sum = 50000 + c.sdkChannel + c.packageId;
    // The channel the sum names, and the one a 32-bit wrap of it names.
    const std::int64_t wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
    LaunchFiles f;
    f.package = R"([{"id":)" + std::to_string(c.packageId) + R"(,"packages":["com.zq.test"]}])";
    f.group = R"([{"id":1,"name":"n","version":"9.9","group":"g1","channels":[{"id":)" + std::to_string(wrapped) +
              R"(,"urls":[]}]}])";
    Serve(f);
    engine::LogCapture caseLog;
    const std::size_t groups = server.RequestCount("group.json");
    EXPECT_TRUE(RunToEnd(LaunchManager::Instance().Connect()));
    EXPECT_EQ(LaunchManager::Instance().IsGetGroupOk, c.located);
    if (c.located) {
      EXPECT_EQ(config::Client::ChannelToLocateGroup(), sum);
      continue;
    }
    EXPECT_TRUE(caseLog.Contains(engine::LogType::Error, "[LaunchManager] the package id " +
                                                             std::to_string(c.packageId) + " of package.json gives the channel " +
                                                             std::to_string(sum) + ", past the range of a channel number"));
    EXPECT_TRUE(caseLog.Contains(engine::LogType::Error, "Failed to load package config!"));
    EXPECT_EQ(server.RequestCount("group.json") - groups, 0u);
    EXPECT_EQ(BoxText(), "<no box>");
  }
}

TEST_F(ConnectSequence, TheFirstFittingGroupInFileOrderIsLocated) {
  const std::string channel = R"("channels":[{"id":50000,"urls":[]}])";
  auto g = [&](const char* folder, const char* version, bool withChannel = true) {
    return std::string(R"({"id":1,"name":"n","version":")") + version + R"(","group":")" + folder + "\"," +
           (withChannel ? channel : R"("channels":[{"id":4,"urls":[]}])") + "}";
  };
  struct Case {
    const char* name;
    std::string groups;
    const char* located;
  } cases[] = {
      {"older, same and newer", "[" + g("g13", "1.3") + "," + g("g14", "1.4") + "," + g("g15", "1.5") + "]", "g14"},
      {"newer first", "[" + g("g15", "1.5") + "," + g("g14", "1.4") + "]", "g15"},
      {"fitting version without the channel", "[" + g("gx", "1.4", false) + "," + g("g15", "1.5") + "]", "g15"},
  };
  for (const Case& c : cases) {
    LaunchManager::ResetForTests();
    SetClient(server.BaseUrl(), "1.4.2");
    for (const char* folder : {"g13", "g14", "g15", "gx"}) {
      LaunchFiles f;
      f.folder = folder;
      f.group = c.groups;
      Serve(f);
    }
    ASSERT_TRUE(Connect()) << c.name;
    EXPECT_EQ(LaunchManager::Instance().currentGroup()->group.value_or(""), c.located) << c.name;
  }
}

TEST_F(ConnectSequence, NoFittingGroupShowsTheVersionBoxAndStops) {
  LaunchFiles f;
  f.group = R"([{"id":1,"name":"n","version":"1.0","group":"g1","channels":[{"id":50000,"urls":[]}]}])";
  Serve(f);
  EXPECT_TRUE(RunToEnd(LaunchManager::Instance().Connect()));
  LaunchManager& lm = LaunchManager::Instance();
  EXPECT_FALSE(lm.IsGetGroupOk);
  EXPECT_FALSE(lm.currentGroup());
  const std::string url = server.BaseUrl();
  EXPECT_EQ(BoxText(), "The client version number does not match or the channel number is not found:\n Url[" + url +
                           "]\nClient.version[1.5.0],Channel[50000]");
  // The error line comes after the box.
  const std::string line = "Failed to location group! Url[" + url + "],Client.version[1.5.0],Channel[50000]";
  EXPECT_TRUE(log.Contains(engine::LogType::Error, line));
  EXPECT_EQ(server.RequestCount("g1/server_list.json"), 0u);
  PressOk();
  Frame();
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_FALSE(lm.IsGetGroupOk);
}

TEST_F(ConnectSequence, AClientVersionThatCannotBeComparedFitsNoGroup) {
  Serve(LaunchFiles{});
  SetClient(server.BaseUrl(), "x.1");
  EXPECT_TRUE(RunToEnd(LaunchManager::Instance().Connect()));
  EXPECT_FALSE(LaunchManager::Instance().IsGetGroupOk);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[LaunchManager] FindGroup:"));
  EXPECT_NE(BoxText().find("Client.version[x.1]"), std::string::npos);
}

TEST_F(ConnectSequence, AnUnreadableFileEndsTheSequenceWhereItIsRead) {
  struct Case {
    const char* broken;
    const char* error;
    bool groupFetched, groupFilesFetched;
  } cases[] = {
      {"package.json", "Failed to load package config!", false, false},
      {"group.json", "Failed to load group config!", true, false},
      {"g1/server_list.json", "Failed to load serverlist config!", true, true},
      {"g1/notice.json", "Failed to load server notice list config!", true, true},
      {"g1/debug.json", "Failed to load server debug config!", true, true},
  };
  for (const Case& c : cases) {
    LaunchManager::ResetForTests();
    launch::ServerListConfig::ResetForTests();
    Serve(LaunchFiles{});
    // Broken JSON; for the notices an entry whose kind is no number.
    tmp.Write(std::string("server/") + c.broken,
              std::string(c.broken) == "g1/notice.json" ? R"([{"type":"abc","show":1}])" : "{ broken");
    const std::size_t groups = server.RequestCount("group.json");
    const std::size_t debugs = server.RequestCount("g1/debug.json");
    engine::LogCapture caseLog;
    EXPECT_TRUE(RunToEnd(LaunchManager::Instance().Connect())) << c.broken;
    EXPECT_FALSE(LaunchManager::Instance().IsGetGroupOk) << c.broken;
    EXPECT_TRUE(caseLog.Contains(engine::LogType::Error, c.error)) << c.broken;
    EXPECT_EQ(BoxText(), "<no box>") << c.broken;
    EXPECT_EQ(server.RequestCount("group.json") - groups, c.groupFetched ? 1u : 0u) << c.broken;
    EXPECT_EQ(server.RequestCount("g1/debug.json") - debugs, c.groupFilesFetched ? 1u : 0u) << c.broken;
    if (std::string(c.broken) == "g1/notice.json") {
      // The server list was loaded before; the debug switches were fetched but not read.
      EXPECT_EQ(launch::ServerListConfig::Instance().GetServerMaxVersoin().value_or(""), "2.0.0");
      EXPECT_FALSE(caseLog.Contains("Debug Parse Error"));
    }
  }
}

// A group file saved in a legacy code page (a server named "Königreich"
// with the one byte 0xF6, a notice text with 0xFC) is read as a UTF-8
// reader decodes it: each such byte stands as U+FFFD and the launch goes
// on, rather than stopping at the file for one stray byte.
TEST_F(ConnectSequence, GroupFilesWithBytesThatAreNoUtf8StillLoad) {
  LaunchFiles f;
  f.serverList = "{\"id\":1,\"name\":\"list\",\"version_min\":\"1.0.0\",\"version_max\":\"2.0.0\",\"servers\":["
                 "{\"id\":5,\"name\":\"K\xF6nigreich\",\"state\":1,\"urls_login\":[],\"urls_game\":[]}]}";
  f.notice = "[{\"type\":3,\"show\":1,\"content\":\"Wartung: Server \xFC" "ber Nacht\"}]";
  Serve(f);
  ASSERT_TRUE(Connect());
  const auto servers = launch::ServerListConfig::Instance().GetServerList();
  ASSERT_TRUE(servers);
  ASSERT_EQ(servers->size(), 1u);
  EXPECT_EQ(servers->front().name.value_or(""), "K\xEF\xBF\xBDnigreich");
  EXPECT_TRUE(launch::NoticeManager::Instance().CheckNoticeExist(launch::NoticeInfoType::LoginNotice));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "no UTF-8"));
  EXPECT_EQ(BoxText(), "<no box>");
}

// A debug file that is there but holds no JSON object is damaged: the group
// step stops, as for any unreadable launch file, and no box is shown.
TEST_F(ConnectSequence, ADebugFileWithoutAnObjectStopsTheGroupStep) {
  for (const char* content : {"", "null", "[1,2]"}) {
    LaunchManager::ResetForTests();
    launch::ServerListConfig::ResetForTests();
    LaunchFiles f;
    f.debug = content;
    Serve(f);
    engine::LogCapture caseLog;
    EXPECT_TRUE(RunToEnd(LaunchManager::Instance().Connect())) << content;
    EXPECT_FALSE(LaunchManager::Instance().IsGetGroupOk) << content;
    EXPECT_TRUE(caseLog.Contains(engine::LogType::Error, "Debug Parse Error:base node is not dictionary")) << content;
    EXPECT_TRUE(caseLog.Contains(engine::LogType::Error, "Failed to load server debug config!")) << content;
    EXPECT_EQ(BoxText(), "<no box>") << content;
  }
}

TEST_F(ConnectSequence, ARunThatFailsAfterASuccessfulOneReportsFailure) {
  Serve(LaunchFiles{});
  ASSERT_TRUE(Connect());
  tmp.Write("server/g1/server_list.json", "{ broken");
  EXPECT_TRUE(RunToEnd(LaunchManager::Instance().Connect()));
  EXPECT_FALSE(LaunchManager::Instance().IsGetGroupOk);
}

TEST_F(ConnectSequence, AFailedDownloadAsksUntilTheFileArrives) {
  Serve(LaunchFiles{});
  // Two full rounds of five attempts fail; the third round's first attempt succeeds.
  server.FailNext("package.json", 404, 10);
  engine::RoutineHandle h = host->StartRoutine(LaunchManager::Instance().Connect());
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; })) << round;
    EXPECT_EQ(BoxText(), Text(LaunchManager::kDownloadFailedTextId));
    EXPECT_TRUE(ru->IsLoadingImagePaused());
    EXPECT_FALSE(fs::exists(DataPath() + "package.json"));
    Frames(3);  // the routine waits for the player
    EXPECT_EQ(server.RequestCount("package.json"), 5u * (round + 1));
    PressOk();
    EXPECT_EQ(BoxText(), "<no box>");
  }
  ASSERT_TRUE(FramesUntil([h] { return !h.running(); }));
  EXPECT_TRUE(LaunchManager::Instance().IsGetGroupOk);
  EXPECT_EQ(server.RequestCount("package.json"), 11u);
  int errors = 0;
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error && l.text.rfind("[DownloadAndWriteToFile]", 0) == 0) ++errors;
  EXPECT_EQ(errors, 2);
  // Confirming the retry box does not restart the loading pictures.
  EXPECT_TRUE(ru->IsLoadingImagePaused());
}

// The box's template damaged in a copy of the data folder (it loads, but
// carries no box): a failed round of a launch file's downloads cannot ask the
// player, and the launch tries again by itself after a pause instead of
// waiting for good on an OK nobody can press.
TEST_F(ConnectSequence, AFailedDownloadThatNoBoxCanAskAboutIsTriedAgainAfterAPause) {
  fs::create_directories(tmp.path() / "data");
  fs::copy(std::string(ZQ_SOURCE_DIR) + "/data/Resources", tmp.path() / "data" / "Resources",
           fs::copy_options::recursive);
  test_support::DamageBoxTemplate(tmp, "data/");
  engine::Application::SetDataPath(tmp.str("data"));
  engine::Resources::ClearCache();
  Serve(LaunchFiles{});
  server.FailNext("package.json", 404, 5);  // one round of five attempts
  engine::RoutineHandle h = host->StartRoutine(LaunchManager::Instance().Connect());
  ASSERT_TRUE(FramesUntil([this] { return log.Contains("[DownloadAndWriteToFile]"); }));
  EXPECT_EQ(server.RequestCount("package.json"), 5u);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "UI_MessageBox_Local carries no UI_MessageBox_Update"));
  EXPECT_EQ(BoxText(), "<no box>");
  Frames(10);  // the pause: no attempt yet
  EXPECT_EQ(server.RequestCount("package.json"), 5u);
  ASSERT_TRUE(FramesUntil([h] { return !h.running(); })) << "the launch waits on a box nobody sees";
  EXPECT_TRUE(log.Contains(engine::LogType::Error,
                           "[ResUpdate] no box can ask the player to retry; the next attempt follows in 5 s"));
  EXPECT_TRUE(LaunchManager::Instance().IsGetGroupOk);
  EXPECT_EQ(server.RequestCount("package.json"), 6u);
}

TEST_F(ConnectSequence, ALaunchFilePastItsFixedSizeIsAFailedDownload) {
  Serve(LaunchFiles{});
  server.Override("package.json", std::string(LaunchManager::kLaunchFileMaxBytes + 1, ' '));
  engine::RoutineHandle h = host->StartRoutine(LaunchManager::Instance().Connect());
  ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; }));
  EXPECT_EQ(BoxText(), Text(LaunchManager::kDownloadFailedTextId));
  EXPECT_FALSE(fs::exists(DataPath() + "package.json"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error,
                           "[DownloadAndWriteToFile]HttpDownloader body larger than " +
                               std::to_string(LaunchManager::kLaunchFileMaxBytes) + " bytes"));
  server.ClearMisbehaviour();
  PressOk();
  ASSERT_TRUE(FramesUntil([h] { return !h.running(); }));
  EXPECT_TRUE(LaunchManager::Instance().IsGetGroupOk);
}

// A data folder that cannot be written (here a folder stands where each
// file goes) costs only the stored copies: each is a warning, and the launch
// reads the files as it fetched them, the scripts' debug file included.
TEST_F(ConnectSequence, ALaunchFileThatCannotBeStoredIsAWarningAndTheLaunchGoesOnWithWhatItFetched) {
  LaunchFiles f;
  f.debug = R"({"config_type":"normal","gm_view_flag":1})";
  Serve(f);
  const char* files[] = {"package.json", "group.json", "g1/server_list.json", "g1/notice.json", "g1/debug.json"};
  for (const char* p : files) fs::create_directories(DataPath() + p + "/in_the_way");
  ASSERT_TRUE(Connect());
  EXPECT_EQ(BoxText(), "<no box>");
  for (const char* p : files) {
    EXPECT_EQ(server.RequestCount(p), 1u) << p;
    EXPECT_TRUE(log.Contains(engine::LogType::Warning,
                             std::string("[LaunchManager] ") + p + " cannot be stored (cannot write:"))
        << p;
    EXPECT_TRUE(fs::is_directory(DataPath() + p)) << p;
  }
  EXPECT_EQ(LaunchManager::Instance().currentGroup()->group.value_or(""), "g1");
  EXPECT_EQ(launch::ServerListConfig::Instance().GetServerMaxVersoin().value_or(""), "2.0.0");
  EXPECT_EQ(config::DebugConfig::Instance().GMViewFlag(), 1);
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "[DownloadAndWriteToFile]"));
  launch::InstallLauncher();
  EXPECT_EQ(script::LuaHelper::GetServerDebugFileContent(), f.debug);
}

TEST_F(ConnectSequence, AServerThatIsDownKeepsAskingAndChangesNothing) {
  SetClient("http://127.0.0.1:1/", "1.5.0");
  engine::RoutineHandle h = host->StartRoutine(LaunchManager::Instance().Connect());
  ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; }));
  PressOk();
  ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; }));
  EXPECT_TRUE(h.running());
  EXPECT_FALSE(LaunchManager::Instance().IsGetGroupOk);
  EXPECT_FALSE(LaunchManager::Instance().currentGroup());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[DownloadAndWriteToFile]"));
}

TEST_F(ConnectSequence, WithoutANetworkTheBoxComesBackUntilThereIsOne) {
  Serve(LaunchFiles{});
  engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
  engine::RoutineHandle h = host->StartRoutine(LaunchManager::Instance().Connect());
  EXPECT_EQ(BoxText(), Text(LaunchManager::kNoNetworkTextId));
  EXPECT_TRUE(ru->IsLoadingImagePaused());
  Frames(3);
  // Confirmed while still offline: the pictures restart, then pause again with the box.
  PressOk();
  EXPECT_FALSE(ru->IsLoadingImagePaused());
  Frame();
  EXPECT_EQ(BoxText(), Text(LaunchManager::kNoNetworkTextId));
  EXPECT_TRUE(ru->IsLoadingImagePaused());
  EXPECT_EQ(server.RequestCount("package.json"), 0u);
  engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  PressOk();
  ASSERT_TRUE(FramesUntil([h] { return !h.running(); }));
  EXPECT_TRUE(LaunchManager::Instance().IsGetGroupOk);
  EXPECT_FALSE(ru->IsLoadingImagePaused());
}

TEST_F(ConnectSequence, TheGroupsFilesAreStoredInItsFolderReplacingOlderCopies) {
  Serve(LaunchFiles{});
  fs::create_directories(DataPath() + "g1");
  std::ofstream(DataPath() + "g1/notice.json") << R"([{"type":1,"show":1,"content":"an old notice that is long"}])";
  ASSERT_TRUE(Connect());
  EXPECT_EQ(ReadAll(DataPath() + "g1/notice.json"), "[]");
  EXPECT_FALSE(launch::NoticeManager::Instance().CheckNoticeExist(launch::NoticeInfoType::CloseServerNotice));
}

}  // namespace
}  // namespace launch_test
