// Saving files below the download folder and fetching one file below the
// patch address with the player's retry: a real file server, real temporary
// folders, real message boxes and a fake clock for the downloader's waits.
#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "assets/bundle_load_manager.h"
#include "assets/bundle.h"
#include "assets/file_util.h"
#include "assets/upper_layers.h"
#include "launch_fixture.h"
#include "util/md5.h"

namespace launch_test {
namespace {

using launch::ResourceUpdateModule;
namespace fs = std::filesystem;

class UpdateDownload : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    ru->SetUrl(server.BaseUrl() + "assets");
  }
  static std::string Local(const std::string& name) { return "persist/zqprj/assets/Windows/" + name; }
  // Starts a fetch of "/Windows/<name>" on the module; the bytes land in `got`.
  engine::RoutineHandle Fetch(const std::string& name, std::uint64_t maxBytes = 4096) {
    auto cb = [this](const std::string& bytes) {
      ++calls;
      got = bytes;
    };
    return ru->StartRoutine(ru->DownloadAndWriteToFile("/Windows/" + name, cb, maxBytes));
  }
  bool BoxShown() const { return BoxText() != "<no box>"; }
  std::size_t Errors(const std::string& needle) const {
    return static_cast<std::size_t>(log.CountIf([&](const auto& l) {
      return l.type == engine::LogType::Error && l.text.find(needle) != std::string::npos;
    }));
  }

  int calls = 0;
  std::string got;
};

TEST_F(UpdateDownload, SavedFilesLandBelowThePlatformFolderWhole) {
  // Overwriting a longer file leaves only the new content; an empty body
  // makes an empty file; a body across the write block size stays whole;
  // missing subfolders are made; a name as long as the file system takes
  // is saved under it.
  tmp.Write(Local("old.bin"), std::string(10000, 'x'));
  const std::string big(4097, 'b');
  const auto longest = static_cast<std::size_t>(::pathconf(tmp.path().c_str(), _PC_NAME_MAX));
  ASSERT_GE(longest, 64u);
  struct Case {
    std::string name, bytes;
  } cases[] = {{"old.bin", "new"},
               {"empty.bin", ""},
               {"big.bin", big},
               {"sub/deeper/c", "c"},
               {"sub/" + std::string(longest, 'n'), "long"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ResourceUpdateModule::SaveBytesToFile(c.name, c.bytes));
    EXPECT_TRUE(fs::is_regular_file(tmp.path() / Local(c.name)));
    EXPECT_EQ(tmp.Read(Local(c.name)), c.bytes);
  }
  // Nothing but the saved files: no temporary file stays behind.
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(tmp.path() / "persist/zqprj/assets/Windows"))
    files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 5);
}

TEST_F(UpdateDownload, NamesThatWouldLeaveTheFolderAreRefused) {
  for (const std::string name : {"../escape.bin", "sub/../../escape.bin", "/abs.bin", "a\\b.bin", "C:x.bin", ""}) {
    SCOPED_TRACE(name);
    log.Clear();
    EXPECT_FALSE(ResourceUpdateModule::SaveBytesToFile(name, "evil"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "[SaveBytesToFile] refused the unsafe name"));
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "persist/zqprj/assets/escape.bin"));
  EXPECT_FALSE(fs::exists(tmp.path() / "persist/zqprj/escape.bin"));
  // A folder link already in the download folder leads no name out of it.
  fs::create_directories(tmp.path() / "outside");
  fs::create_directories(tmp.path() / "persist/zqprj/assets/Windows");
  fs::create_symlink(tmp.path() / "outside", tmp.path() / "persist/zqprj/assets/Windows/out");
  for (const std::string name : {"out/escape.bin", "out/deeper/escape.bin"}) {
    SCOPED_TRACE(name);
    log.Clear();
    EXPECT_FALSE(ResourceUpdateModule::SaveBytesToFile(name, "evil"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "[SaveBytesToFile] refused the unsafe name"));
  }
  EXPECT_TRUE(fs::is_empty(tmp.path() / "outside"));
}

TEST_F(UpdateDownload, AFileThatIsThereIsHandedOverOnce) {
  tmp.Write("server/assets/Windows/a.bin", "payload");
  ASSERT_EQ(ru->Downloader(), nullptr);
  engine::RoutineHandle h = Fetch("a.bin");
  ASSERT_TRUE(FramesUntil([h] { return !h.running(); }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, "payload");
  // A client that never fetched its version gets a downloader over the patch address.
  ASSERT_NE(ru->Downloader(), nullptr);
  EXPECT_EQ(ru->Downloader()->urlQueue().front(), server.BaseUrl() + "assets");
  EXPECT_FALSE(BoxShown());
  EXPECT_EQ(Errors("[DownloadAndWriteToFile]"), 0u);
}

TEST_F(UpdateDownload, WithoutAPatchAddressTheFetchFailsCleanlyAndGoesOnOnceThereIsOne) {
  // A mini client's file-list fetch before the launcher set the patch address.
  ru->SetUrl("");
  tmp.Write("server/assets/Windows/a.bin", "payload");
  engine::RoutineHandle h = Fetch("a.bin");
  Frames(3);
  EXPECT_TRUE(h.running());
  EXPECT_EQ(ru->Downloader(), nullptr);  // never a downloader over an empty address
  EXPECT_EQ(Errors("[DownloadAndWriteToFile]/Windows/a.bin,no patch address to fetch from"), 1u);
  EXPECT_TRUE(BoxShown());
  EXPECT_EQ(calls, 0);
  ru->SetUrl(server.BaseUrl() + "assets");
  PressOk();
  ASSERT_TRUE(FramesUntil([h] { return !h.running(); }));
  EXPECT_EQ(got, "payload");
  EXPECT_EQ(calls, 1);
}

TEST_F(UpdateDownload, EachFailureAsksThePlayerAndTheFetchGoesOnAfterOk) {
  // Each attempt of the module is five attempts of the downloader.
  struct Case {
    const char* what;
    std::function<void(devtools::FileServer&)> breakIt;
  } cases[] = {
      {"404", [](devtools::FileServer& s) { s.FailNext("assets/Windows/a.bin", 404, 10); }},
      {"truncated body", [](devtools::FileServer& s) { s.Truncate("assets/Windows/a.bin", 3); }},
      {"missing file", [](devtools::FileServer&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ru->SetUrl(server.BaseUrl() + "assets");
    calls = 0;
    got.clear();
    server.ClearMisbehaviour();
    fs::remove(tmp.path() / "server/assets/Windows/a.bin");
    if (std::string(c.what) != "missing file") tmp.Write("server/assets/Windows/a.bin", "payload");
    c.breakIt(server);

    engine::RoutineHandle h = Fetch("a.bin");
    for (int attempt = 0; attempt < 2; ++attempt) {
      ASSERT_TRUE(FramesUntil([this] { return BoxShown(); }));
      EXPECT_EQ(BoxText(), "Failed to load /Windows/a.bin. Please try again!");
      EXPECT_TRUE(ru->IsLoadingImagePaused());
      EXPECT_EQ(calls, 0);
      // The routine waits for the player, however long.
      Frames(20);
      EXPECT_TRUE(h.running());
      EXPECT_EQ(calls, 0);
      if (attempt == 1) {
        // The file is fixed before the second OK.
        server.ClearMisbehaviour();
        tmp.Write("server/assets/Windows/a.bin", "payload");
      }
      PressOk();
      EXPECT_FALSE(ru->IsLoadingImagePaused());
    }
    ASSERT_TRUE(FramesUntil([h] { return !h.running(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, "payload");
    EXPECT_EQ(Errors("[DownloadAndWriteToFile]/Windows/a.bin,"), 2u);
    EXPECT_FALSE(BoxShown());
  }
}

// Each file the update fetches besides the bundles has a limit fit for its
// kind: a server that sends more (an endless body, say) is refused before the
// client holds it, the player is asked as for any failed fetch, and nothing
// of it is stored. The right file then goes through.
TEST_F(UpdateDownload, EachFileOfTheUpdateBesidesTheBundlesHasASizeFitForItsKind) {
  struct Case {
    const char* name;
    std::uint64_t limit;
    const char* stored;  // where a taken body would have gone
  } cases[] = {
      {"files.txt", ResourceUpdateModule::kFileListMaxBytes, "files.txt.pending"},
      {"files.md5", ResourceUpdateModule::kFileListDigestMaxBytes, "files.md5.pending"},
      {"files.txt.sig", ResourceUpdateModule::kFileListSignatureMaxBytes, "files.txt.sig.pending"},
      {"lua_config_client", ResourceUpdateModule::kClientVersionMaxBytes, "client.jsonNew"},
  };
  EXPECT_LE(ResourceUpdateModule::kFileListMaxBytes, std::uint64_t{16} << 20);
  EXPECT_LE(ResourceUpdateModule::kClientVersionMaxBytes, std::uint64_t{4} << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ru->SetUrl(server.BaseUrl() + "assets");
    server.ClearMisbehaviour();
    fs::remove_all(tmp.path() / "persist");
    tmp.Write("server/assets/Windows/a", "aaaa");
    ASSERT_TRUE(devtools::FileServer::WriteFileList(tmp.path() / "server/assets/Windows"));
    tmp.Write("server/assets/Windows/files.md5", util::Md5Hex(tmp.Read("server/assets/Windows/files.txt")));
    SignList("server/assets/Windows/files.txt");
    assets::BundleWriter w("lua_config_client");
    w.AddAsset(ResourceUpdateModule::ClientJsonAssetName, "text", "{}");
    ASSERT_TRUE(w.Write(tmp.str("server/assets/Windows/lua_config_client")));
    server.Override("assets/Windows/" + std::string(c.name), std::string(c.limit + 1, 'x'));
    const bool clientVersion = std::string(c.name) == "lua_config_client";
    if (clientVersion) {
      ru->TryDownloadClientVersionFile();
    } else {
      ru->TryDownloadFileTxt(true);
    }
    ASSERT_TRUE(FramesUntil([this] { return BoxShown(); }));
    EXPECT_EQ(BoxText(), "Failed to load /Windows/" + std::string(c.name) + ". Please try again!");
    EXPECT_TRUE(log.Contains(engine::LogType::Error,
                             "HttpDownloader body larger than " + std::to_string(c.limit) + " bytes"));
    EXPECT_FALSE(fs::exists(tmp.path() / Local(c.stored)));
    server.ClearMisbehaviour();
    PressOk();
    if (clientVersion) {
      ASSERT_TRUE(FramesUntil([this] { return ru->isClientFileDown(); }));
    } else {
      ASSERT_TRUE(FramesUntil([this] { return ru->CheckFileTxtMD5Ok(); }));
    }
  }
}

TEST_F(UpdateDownload, AServerThatIsDownIsRetriedOnceItIsBack) {
  tmp.Write("server/assets/Windows/a.bin", "payload");
  const int port = server.port();
  server.Stop();
  engine::RoutineHandle h = Fetch("a.bin");
  ASSERT_TRUE(FramesUntil([this] { return BoxShown(); }));
  EXPECT_EQ(Errors("[DownloadAndWriteToFile]/Windows/a.bin,"), 1u);
  ASSERT_EQ(server.Start("127.0.0.1", port), port);
  PressOk();
  ASSERT_TRUE(FramesUntil([h] { return !h.running(); }));
  EXPECT_EQ(got, "payload");
  EXPECT_EQ(calls, 1);
}

TEST_F(UpdateDownload, StoppingTheModulesRoutinesLeavesTheBoxHarmless) {
  engine::RoutineHandle h = Fetch("missing.bin");
  ASSERT_TRUE(FramesUntil([this] { return BoxShown(); }));
  ru->StopAllRoutines();
  EXPECT_FALSE(h.running());
  PressOk();
  Frames(3);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(BoxShown());
}

}  // namespace
}  // namespace launch_test

namespace launch_test {
namespace {

TEST_F(UpdateDownload, TheBundleSystemReachesTheListsAndTheWriterThroughTheLauncher) {
  launch::ResourceUpdateModule::InstallResourceUpdateLayer();
  assets::IResourceUpdateLayer& a = assets::ResourceUpdate();  // the launcher's
  ASSERT_TRUE(ru->ParseFileTxt("a|4|" + util::Md5Hex("aaaa") + "\nnosize|x|" + util::Md5Hex("n") + "\n"));
  EXPECT_EQ(a.ExpectedFile("a")->size, 4u);
  EXPECT_EQ(a.ExpectedFile("a")->md5, util::Md5Hex("aaaa"));
  EXPECT_EQ(a.ExpectedFile("nosize"), std::nullopt);
  EXPECT_EQ(a.ExpectedFile("unknown"), std::nullopt);
  EXPECT_TRUE(a.SaveBytesToFile("a", "aaaa"));
  EXPECT_FALSE(a.SaveBytesToFile("../a", "aaaa"));
  // The bundle system's lines are written off the frame: the list has them
  // a few frames later, each once, in the order given, the second one handed
  // over while the first one's write may still be under way.
  EXPECT_TRUE(a.SaveBytesToFile("b", "bbb"));
  a.AddToFileTxtVerify("a");
  a.AddToFileTxtVerify("b");
  const std::string both = "a|4|" + util::Md5Hex("aaaa") + "\nb|3|" + util::Md5Hex("bbb") + "\n";
  EXPECT_TRUE(FramesUntil([&] { return tmp.Read(Local("files_verify.txt")) == both; }, 200))
      << tmp.Read(Local("files_verify.txt"));
  Frames(3);
  EXPECT_EQ(tmp.Read(Local("files_verify.txt")), both);
  EXPECT_FALSE(a.CheckFileTxtMD5Ok());
  assets::AssetBundleModule::ResetHooks();
  assets::BundleLoadManager::ResetHooks();
}

// A quit in the frame the bundle system hands over its lines (the player
// closes the client as the update's last bundles land): the run ends with
// every line in the list and no temporary file beside it, without another
// frame to finish the writes in.
TEST_F(UpdateDownload, AQuitRightAfterTheBundleSystemsLinesLeavesThemAllInTheList) {
  launch::ResourceUpdateModule::InstallResourceUpdateLayer();
  assets::IResourceUpdateLayer& a = assets::ResourceUpdate();
  ASSERT_TRUE(a.SaveBytesToFile("a", "aaaa"));
  ASSERT_TRUE(a.SaveBytesToFile("b", "bbb"));
  Frame();
  a.AddToFileTxtVerify("a");
  a.AddToFileTxtVerify("b");
  engine::Application::Quit(0);
  EXPECT_EQ(engine::Engine::Get().Run(-1, 0.1f), 0);
  EXPECT_EQ(tmp.Read(Local("files_verify.txt")),
            "a|4|" + util::Md5Hex("aaaa") + "\nb|3|" + util::Md5Hex("bbb") + "\n");
  for (const auto& e : std::filesystem::directory_iterator(tmp.path() / Local("")))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  assets::AssetBundleModule::ResetHooks();
  assets::BundleLoadManager::ResetHooks();
}

}  // namespace
}  // namespace launch_test
