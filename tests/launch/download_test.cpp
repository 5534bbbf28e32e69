// The version gate after a real Connect: forced update or resource update
// (with or without the client version file), the patch address, the
// close-server notice and its marker, the forced-update notice.
#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/resources/prefs.h"
#include "launch_fixture.h"

namespace launch_test {
namespace {

using launch::LaunchManager;
using launch::ResourceUpdateModule;
using launch::UIResUpdateStateEnum;

enum class Outcome { ForceUpdate, Update, UpdateWithVersionFile, Refused };

class Download : public LaunchTest {
 protected:
  // Connects with a server list of that window, then starts Download with
  // the resources already loadable; frames run until it ends or stops at the
  // forced update.
  engine::RoutineHandle Gate(const std::string& client, const std::string& min, const std::string& max,
                             LaunchFiles f = {}) {
    f.serverList = R"({"id":1,"name":"list","version_min":")" + min + R"(","version_max":")" + max +
                   R"(","servers":[]})" ;
    Serve(f);
    SetClient(server.BaseUrl(), client);
    EXPECT_TRUE(Connect()) << client;
    assets::ResourceManager::GetInst()->SetResourceLoadOk(true);
    engine::RoutineHandle h = host->StartRoutine(LaunchManager::Instance().Download());
    launch::ResourceUpdateModule* m = ru;
    FramesUntil([h, m] { return !h.running() || m->UIState() == UIResUpdateStateEnum::ForceUpdate; });
    Frames(2);
    return h;
  }
  // The built-in forced-update box stands for the client's version against
  // the window 1.0.0-2.0.0, the loading pictures paused; its OK opens the
  // channel's update address, and the client stays on the update screen.
  void ExpectBuiltInForceUpdateBox(const engine::RoutineHandle& h, const std::string& client) {
    EXPECT_EQ(BoxText(),
              "The current version is out of date, please update the newest version.\n"
              "Current client version [" + client + "],server version [1.0.0-2.0.0]");
    EXPECT_TRUE(ru->IsLoadingImagePaused());
    PressOk();
    EXPECT_FALSE(ru->IsLoadingImagePaused());
    EXPECT_EQ(engine::Application::lastOpenedURL(), "https://store.example/zq");
    EXPECT_EQ(BoxText(), "<no box>");
    Frames(5);
    EXPECT_TRUE(h.running()) << "the client stays on the update screen";
  }
  Outcome Seen(const engine::RoutineHandle& h) const {
    if (h.running()) return Outcome::ForceUpdate;
    if (LaunchManager::Instance().IsVersionCheckRefused()) return Outcome::Refused;
    return log.Contains("[ResUpdate] TryDownloadClientVersionFile") ? Outcome::UpdateWithVersionFile : Outcome::Update;
  }
};

TEST_F(Download, TheClientVersionAgainstTheServerWindowChoosesThePath) {
  struct Case {
    const char* client;
    const char* min;
    const char* max;
    bool miniClient;
    bool iosSpecialMode;
    Outcome outcome;
  } cases[] = {
      {"2.0.1", "1.0.0", "2.0.0", false, false, Outcome::ForceUpdate},
      {"2.0.0", "1.0.0", "2.0.0", false, false, Outcome::Update},
      {"2.0.0", "1.0.0", "2.0.0", true, false, Outcome::UpdateWithVersionFile},
      {"1.5.0", "1.0.0", "2.0.0", false, false, Outcome::UpdateWithVersionFile},
      {"1.0.0", "1.0.0", "2.0.0", false, false, Outcome::UpdateWithVersionFile},
      {"0.9.9", "1.0.0", "2.0.0", false, false, Outcome::ForceUpdate},
      // A window whose lowest end is above its highest admits only a full client at the highest.
      {"2.0.0", "3.0.0", "2.0.0", false, false, Outcome::Update},
      {"2.0.0", "3.0.0", "2.0.0", true, false, Outcome::ForceUpdate},
      {"2.5.0", "3.0.0", "2.0.0", false, false, Outcome::ForceUpdate},
      // The special review mode skips the test.
      {"0.9.9", "1.0.0", "2.0.0", false, true, Outcome::Update},
      // Only three parts count; a shorter version is older.
      {"1.2.3.9", "1.0.0", "1.2.3", false, false, Outcome::Update},
      {"1.2", "1.0.0", "1.2.0", false, false, Outcome::UpdateWithVersionFile},
      {"1.2.0", "1.0.0", "1.2", false, false, Outcome::ForceUpdate},
      // A window end that is no version keeps the client out: an error with
      // a retry, not a forced update that waits without end.
      {"1.5.0", "1.0.0", "x.0.0", false, false, Outcome::Refused},
  };
  for (const Case& c : cases) {
    Fresh();
    if (c.miniClient) engine::PlayerPrefs::SetInt(ResourceUpdateModule::kMiniClientKey, 1);
    ResourceUpdateModule::IsIOSSPMode = c.iosSpecialMode;
    const std::string label = std::string(c.client) + " in [" + c.min + ", " + c.max + "]" +
                              (c.miniClient ? " mini" : "") + (c.iosSpecialMode ? " ios" : "");
    engine::RoutineHandle h = Gate(c.client, c.min, c.max);
    EXPECT_EQ(Seen(h), c.outcome) << label;
    EXPECT_TRUE(log.Contains(std::string("ClientVer(None)[") + c.client + "],ServerMinVer[" + c.min +
                             "],ServerMaxVer[" + c.max + "],FileServerUrl[" + server.BaseUrl() + "]"))
        << label;
    EXPECT_FALSE(LaunchManager::Instance().IsShowCloseServerNotice()) << label;
    if (c.outcome == Outcome::ForceUpdate) {
      EXPECT_EQ(ru->UIState(), UIResUpdateStateEnum::ForceUpdate) << label;
      EXPECT_FALSE(ru->isDown()) << label;
      EXPECT_FALSE(log.Contains("DownloadPatchFiles Continue")) << label;
    } else if (c.outcome == Outcome::Refused) {
      EXPECT_NE(ru->UIState(), UIResUpdateStateEnum::ForceUpdate) << label;
      EXPECT_FALSE(ru->isDown()) << label;
      EXPECT_FALSE(log.Contains("DownloadPatchFiles Continue")) << label;
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "the client version cannot be checked")) << label;
      EXPECT_EQ(BoxText(), util::DebugLog::Format(Text(105), {"server_list.json"})) << label;
      EXPECT_TRUE(ru->IsLoadingImagePaused()) << label;
    } else {
      EXPECT_TRUE(ru->isDown()) << label;
      // A step that goes as it should is information, not a warning.
      EXPECT_TRUE(log.Contains(engine::LogType::Log, "DownloadPatchFiles Continue")) << label;
      EXPECT_FALSE(log.Contains(engine::LogType::Warning, "DownloadPatchFiles Continue")) << label;
    }
  }
}

TEST_F(Download, WithTheVersionFileTheStepsAreLoggedInOrder) {
  ru->SetClientVersionType(launch::ClientVersionNewType::SPathNew);
  engine::RoutineHandle h = Gate("1.5.0", "1.0.0", "2.0.0");
  ASSERT_FALSE(h.running());
  std::vector<std::string> steps;
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Log &&
        (l.text == "DownloadPatchFiles Continue" || l.text == "[ResUpdate] TryDownloadClientVersionFile" ||
         l.text == "[ResUpdate] DownloadClientVersionFile OK"))
      steps.push_back(l.text);
  EXPECT_EQ(steps, (std::vector<std::string>{"DownloadPatchFiles Continue", "[ResUpdate] TryDownloadClientVersionFile",
                                             "[ResUpdate] DownloadClientVersionFile OK"}));
  EXPECT_TRUE(log.Contains("ClientVer(SPathNew)[1.5.0]"));
  EXPECT_EQ(ru->ClientVersionType(), launch::ClientVersionNewType::ServerNew_SPath);
}

TEST_F(Download, ThePatchAddressIsTheServerListsElseTheGroupsAssetsFolder) {
  struct Case {
    const char* patchJson;  // the "patch_url" member, or none
    std::string expected;
  } cases[] = {
      {R"("patch_url":"http://patch.example/zq/",)", "http://patch.example/zq/"},
      {R"("patch_url":"x",)", "x"},
      {R"("patch_url":"",)", "<file server>g1/assets"},
      {"", "<file server>g1/assets"},
  };
  for (const Case& c : cases) {
    Fresh();
    LaunchFiles f;
    f.serverList = std::string(R"({"id":1,"name":"l",)") + c.patchJson +
                   R"("version_min":"1.0.0","version_max":"2.0.0","servers":[]})";
    Serve(f);
    // A client at the window's top fetches no client version file, so the
    // patch addresses that serve nothing need no server.
    SetClient(server.BaseUrl(), "2.0.0");
    ASSERT_TRUE(Connect());
    assets::ResourceManager::GetInst()->SetResourceLoadOk(true);
    ASSERT_TRUE(RunToEnd(LaunchManager::Instance().Download(), 30));
    std::string expected = c.expected;
    if (expected.rfind("<file server>", 0) == 0) expected = server.BaseUrl() + expected.substr(13);
    EXPECT_EQ(ru->GetUrl(), expected) << c.patchJson;
  }
}

TEST_F(Download, AMirrorListsPatchAddressIsTheMirrorThatServedTheLaunchFiles) {
  // The file server text may list mirrors; the patch files come from the
  // one that answered, never from the whole text.
  struct Case {
    std::string text;  // "<s>" stands for the live server, "<dead>" for an address nobody answers at
  } cases[] = {{"<dead>;<s>"}, {"<s>;<dead>"}, {"<s>;<dead>;"}};
  for (const Case& c : cases) {
    Fresh();
    Serve(LaunchFiles{});
    std::string text = c.text;
    for (auto [from, to] : {std::pair<std::string, std::string>{"<s>", server.BaseUrl()},
                            std::pair<std::string, std::string>{"<dead>", "http://127.0.0.1:1/"}})
      if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    SetClient(text, "2.0.0");
    ASSERT_TRUE(Connect()) << c.text;
    assets::ResourceManager::GetInst()->SetResourceLoadOk(true);
    ASSERT_TRUE(RunToEnd(LaunchManager::Instance().Download(), 30)) << c.text;
    EXPECT_EQ(ru->GetUrl(), server.BaseUrl() + "g1/assets") << c.text;
  }
}

constexpr const char* kCloseNotice =
    R"([{"type":1,"show":1,"messagebox":1,"stringconst":1,"content":"The servers are closed for maintenance."}])";

TEST_F(Download, TheCloseServerNoticeStopsTheLaunchBeforeTheResourceLoad) {
  LaunchFiles f;
  f.notice = kCloseNotice;
  engine::RoutineHandle h = Gate("1.5.0", "1.0.0", "2.0.0", f);
  EXPECT_FALSE(h.running());
  EXPECT_TRUE(LaunchManager::Instance().IsShowCloseServerNotice());
  EXPECT_EQ(BoxText(), "The servers are closed for maintenance.");
  EXPECT_TRUE(ru->IsLoadingImagePaused());
  EXPECT_FALSE(ru->isDown());
  EXPECT_FALSE(log.Contains("DownloadPatchFiles Continue"));
  // The patch address was set before the check.
  EXPECT_EQ(ru->GetUrl(), server.BaseUrl() + "g1/assets");
}

TEST_F(Download, TheFirstRunMarkerSuppressesTheCloseServerNotice) {
  std::filesystem::create_directories(tmp.path() / "persist");
  std::ofstream(tmp.path() / "persist" / "zq.tmp") << "";
  LaunchFiles f;
  f.notice = kCloseNotice;
  engine::RoutineHandle h = Gate("1.5.0", "1.0.0", "2.0.0", f);
  EXPECT_FALSE(h.running());
  EXPECT_FALSE(LaunchManager::Instance().IsShowCloseServerNotice());
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_TRUE(ru->isDown());
  EXPECT_TRUE(std::filesystem::exists(tmp.path() / "persist" / "zq.tmp"));
}

// A close-server notice that cannot be shown (its message a broken pattern,
// a field of the wrong kind) stopped the launch all the same, with no
// box: the update screen sat paused for good with nothing to press. It is
// then put in the built-in words, and its OK goes on as the notice's does.
TEST_F(Download, ConfirmingTheCloseServerNoticeRunsTheUpdateSequenceAgain) {
  struct Case {
    const char* what;
    std::string notice;
    const char* box;
  } cases[] = {
      {"the notice", kCloseNotice, "The servers are closed for maintenance."},
      {"a broken pattern", R"([{"type":1,"show":1,"messagebox":1,"stringconst":1,"content":"Closed until {1}."}])",
       "Failed to load notice.json. Please try again!"},
      {"a field of the wrong kind",
       R"([{"type":1,"show":1,"messagebox":[1],"content":"The servers are closed for maintenance."}])",
       "Failed to load notice.json. Please try again!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // A module that runs the update sequence, as the logo scene's does.
    engine::SceneManager::RegisterScene(launch::kLoginScene, [] { engine::GameObject::Create("LoginScene"); });
    LaunchFiles f;
    f.notice = c.notice;
    Serve(f);
    Package();
    if (HasFatalFailure()) return;
    assets::ResourceManager::GetInst()->SetResourceLoadOk(true);
    int boots = 0;
    ResourceUpdateModule::hooks().bootFramework = [&boots] { ++boots; };
    engine::GameObject::Destroy(ru->gameObject());
    Frame();
    auto* sequenced = engine::GameObject::Create("ResourceUpdate")->AddComponent<ResourceUpdateModule>();
    ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; }));
    EXPECT_EQ(BoxText(), c.box);
    EXPECT_EQ(log.Contains(engine::LogType::Error, "[Notice] the CloseServerNotice notice cannot be shown"),
              c.notice != kCloseNotice);
    EXPECT_EQ(sequenced->ConnectRuns(), 1);
    EXPECT_EQ(boots, 0);
    EXPECT_TRUE(sequenced->IsLoadingImagePaused());
    // The box's button: pictures restart, the sequence runs anew and meets the notice again.
    PressOk();
    EXPECT_EQ(sequenced->ConnectRuns(), 2);
    ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; }));
    EXPECT_EQ(BoxText(), c.box);
    EXPECT_EQ(boots, 0);
    // Once the notice is gone from the server the launch boots the framework.
    tmp.Write("server/g1/notice.json", "[]");
    PressOk();
    ASSERT_TRUE(FramesUntil([&boots] { return boots == 1; }));
    EXPECT_EQ(sequenced->ConnectRuns(), 3);
    EXPECT_FALSE(LaunchManager::Instance().IsShowCloseServerNotice());
    EXPECT_FALSE(sequenced->IsLoadingImagePaused());
  }
}

constexpr const char* kForceNotice =
    R"([{"type":4,"show":1,"messagebox":1,"stringconst":1,"content":"Please install the new client."}])";

TEST_F(Download, TheForcedUpdateNoticeOpensTheChannelsFirstAddress) {
  struct Case {
    const char* urls;
    std::string opened;
  } cases[] = {
      {R"(["https://store.example/zq","https://mirror.example/zq"])", "https://store.example/zq"},
      {R"(["market://details?id=com.zq.test"])", "market://details?id=com.zq.test"},
      {"[]", ""},
      {R"(["file:///data/local/evil.apk"])", ""},
  };
  for (const Case& c : cases) {
    Fresh();
    LaunchFiles f;
    f.notice = kForceNotice;
    f.group = std::string(R"([{"id":1,"name":"grp1","version":"9.9","group":"g1","channels":[{"id":50000,"urls":)") +
              c.urls + "}]}]";
    engine::RoutineHandle h = Gate("2.0.1", "1.0.0", "2.0.0", f);
    EXPECT_TRUE(h.running()) << c.urls;
    EXPECT_EQ(ru->UIState(), UIResUpdateStateEnum::ForceUpdate);
    EXPECT_EQ(BoxText(), "Please install the new client.") << c.urls;
    EXPECT_TRUE(ru->IsLoadingImagePaused());
    PressOk();
    EXPECT_FALSE(ru->IsLoadingImagePaused());
    EXPECT_EQ(engine::Application::lastOpenedURL(), c.opened) << c.urls;
    Frames(5);
    EXPECT_TRUE(h.running()) << "the client stays on the update screen";
  }
}

// A forced-update notice that cannot be shown (a broken pattern, a field of
// the wrong kind) left the screen paused with no box: the update address
// never reached the player. It is then put in the built-in words, and its OK
// opens the address as the notice's button does.
TEST_F(Download, AForcedUpdateNoticeThatCannotBeShownIsToldInTheBuiltInWords) {
  const char* notices[] = {
      R"([{"type":4,"show":1,"messagebox":1,"stringconst":1,"content":"Please install {1}."}])",
      R"([{"type":4,"show":1,"messagebox":[1],"content":"Please install the new client."}])",
  };
  for (const char* notice : notices) {
    SCOPED_TRACE(notice);
    Fresh();
    LaunchFiles f;
    f.notice = notice;
    f.group = R"([{"id":1,"name":"grp1","version":"9.9","group":"g1","channels":[{"id":50000,"urls":)"
              R"(["https://store.example/zq"]}]}])";
    engine::RoutineHandle h = Gate("2.0.1", "1.0.0", "2.0.0", f);
    EXPECT_TRUE(h.running());
    EXPECT_EQ(ru->UIState(), UIResUpdateStateEnum::ForceUpdate);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "[Notice] the ForceUpdateNotice notice cannot be shown"));
    ExpectBuiltInForceUpdateBox(h, "2.0.1");
  }
}

// A forced update whose notice file holds no forced-update notice (or one
// not to be shown) stood on the update screen with nothing on it for good:
// the player was never told to update. It is told in the built-in words of
// a forced update, and the OK opens the channel's update address.
TEST_F(Download, AForcedUpdateWithoutItsNoticeIsToldInTheBuiltInWordsAndWaits) {
  const char* notices[] = {
      "[]",
      R"([{"type":4,"show":0,"messagebox":1,"stringconst":1,"content":"Please install the new client."}])",
  };
  for (const char* notice : notices) {
    SCOPED_TRACE(notice);
    Fresh();
    LaunchFiles f;
    f.notice = notice;
    engine::RoutineHandle h = Gate("0.9.9", "1.0.0", "2.0.0", f);
    EXPECT_TRUE(h.running());
    EXPECT_EQ(ru->UIState(), UIResUpdateStateEnum::ForceUpdate);
    ExpectBuiltInForceUpdateBox(h, "0.9.9");
  }
}

TEST_F(Download, AForcedUpdateDoesNotEndOnceResourcesAreLoaded) {
  engine::RoutineHandle h = Gate("0.9.9", "1.0.0", "2.0.0");
  EXPECT_TRUE(h.running());
  // Resources loaded in the process (by an earlier round of the launch) are
  // no way past the forced update: the client stays on it.
  ru->StartCheckABFile();
  Frame();
  EXPECT_TRUE(h.running());
  Frame();
  ASSERT_TRUE(ru->isDown());
  Frames(10);
  EXPECT_TRUE(h.running());
  EXPECT_EQ(ru->UIState(), UIResUpdateStateEnum::ForceUpdate);
}

}  // namespace
}  // namespace launch_test
