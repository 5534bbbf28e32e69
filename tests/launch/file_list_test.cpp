// The file lists: files.txt proven by files.md5 from a real file server, the
// tables parsed from it, the per-file test, and files_verify.txt. Real
// temporary folders, real message boxes, a fake clock.
#include <chrono>
#include <filesystem>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/bundle_packer.h"
#include "assets/file_util.h"
#include "launch_fixture.h"
#include "util/md5.h"

namespace launch_test {
namespace {

using launch::DPathABFileState;
using launch::ResourceUpdateModule;
namespace fs = std::filesystem;

class FileList : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    ru->SetUrl(server.BaseUrl() + "assets");
  }
  static std::string Local(const std::string& name) { return "persist/zqprj/assets/Windows/" + name; }
  // The server's list of its bundles and the list's digest (as given, or the right one).
  void ServeList(std::optional<std::string> digest = std::nullopt) {
    tmp.Write("server/assets/Windows/a", "aaaa");
    tmp.Write("server/assets/Windows/sub/b", "bb");
    ASSERT_TRUE(devtools::FileServer::WriteFileList(tmp.path() / "server/assets/Windows"));
    const std::string list = tmp.Read("server/assets/Windows/files.txt");
    tmp.Write("server/assets/Windows/files.md5", digest ? *digest : util::Md5Hex(list) + "\r\n");
    SignList("server/assets/Windows/files.txt");
  }
  std::size_t ListRequests() const { return server.RequestCount("assets/Windows/files.txt"); }
  std::size_t DigestRequests() const { return server.RequestCount("assets/Windows/files.md5"); }
};

TEST_F(FileList, LinesAreParsedAndBadOnesSkipped) {
  const std::string text =
      "\xEF\xBB\xBF"
      "a|10|aaaa\n"
      "two|20\n"
      "nosize|x|cccc\n"
      "cr| 30 |dddd\r\n"
      "\n"
      "noseparator\n"
      "four|1|2|3\n"
      "../escape|1|eeee\n"
      "big|99999999999|ffff\n"
      "neg|-5|gggg\n"
      "twice|1|old\n"
      "twice|2|new\n";
  ASSERT_TRUE(ru->ParseFileTxt(text));
  EXPECT_TRUE(ru->DownloadFileTxtOk());
  const std::map<std::string, std::int32_t> sizes{{"a", 10}, {"two", 20}, {"cr", 30}, {"neg", -5}, {"twice", 2}};
  const std::map<std::string, std::string> digests{{"a", "aaaa"},  {"nosize", "cccc"}, {"cr", "dddd"},
                                                   {"big", "ffff"}, {"neg", "gggg"},    {"twice", "new"}};
  EXPECT_EQ(ru->ABNameAndFileSizeList(), sizes);
  EXPECT_EQ(ResourceUpdateModule::ABNameAndMD5List(), digests);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "line 6 is malformed and skipped: noseparator"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "line 7 is malformed and skipped: four|1|2|3"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "outside the download folder and is skipped: ../escape"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "names twice more than once"));
  // The bundle download's check: digest and size, or nothing without a digest.
  EXPECT_EQ(ru->ExpectedABFile("a")->size, 10);
  EXPECT_EQ(ru->ExpectedABFile("nosize")->size, std::nullopt);
  EXPECT_EQ(ru->ExpectedABFile("two"), std::nullopt);

  // A second parse replaces the tables; an unreadable downloaded list changes nothing.
  ASSERT_TRUE(ru->ParseFileTxt("z|1|zzzz"));
  EXPECT_EQ(ResourceUpdateModule::ABNameAndMD5List().size(), 1u);
  EXPECT_FALSE(ru->ParseFileTxt(""));
  EXPECT_EQ(ResourceUpdateModule::ABNameAndMD5List().size(), 1u);
}

TEST_F(FileList, TheDigestOfTheListIsComparedExactly) {
  tmp.Write(Local("files.txt"), "a|1|x\n");
  const std::string right = util::Md5Hex("a|1|x\n");
  std::string upper = right;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Each refusal is logged with its reason.
  const std::string refused = "[ResUpdate] the file list " + ResourceUpdateModule::DPath_Url() +
                              "Windows/files.txt is refused: ";
  struct Case {
    const char* what;
    std::string md5File;
    bool ok;
    std::string logged;  // the refusal's line, "" when none
  } cases[] = {{"right, with a second line", right + " \nanything\n", true, ""},
               {"upper case", upper, false, refused + "its MD5 is " + right + ", the digest it must have is " + upper},
               {"empty", "", false, refused + "files.md5 gives no digest"},
               {"another", util::Md5Hex("other"), false,
                refused + "its MD5 is " + right + ", the digest it must have is " + util::Md5Hex("other")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    engine::LogCapture caseLog;
    tmp.Write(Local("files.txt"), "a|1|x\n");
    SignList(Local("files.txt"));
    tmp.Write(Local("files.md5"), c.md5File);
    ru->CheckFileTxtMD5("");
    EXPECT_EQ(ru->CheckFileTxtMD5Ok(), c.ok);
    if (c.logged.empty()) {
      EXPECT_FALSE(caseLog.Contains("is refused"));
    } else {
      EXPECT_TRUE(caseLog.Contains(engine::LogType::Error, c.logged));
    }
  }
}

TEST_F(FileList, ADownloadedListThatMatchesItsDigestIsProvenAndParsed) {
  ServeList();
  ru->TryDownloadFileTxt(true);
  ASSERT_TRUE(FramesUntil([this] { return ru->CheckFileTxtMD5Ok(); }));
  EXPECT_TRUE(ru->DownloadFileTxtOk());
  EXPECT_EQ(tmp.Read(Local("files.txt")), tmp.Read("server/assets/Windows/files.txt"));
  const std::map<std::string, std::int32_t> sizes{{"a", 4}, {"sub/b", 2}};
  EXPECT_EQ(ru->ABNameAndFileSizeList(), sizes);
  EXPECT_EQ(ResourceUpdateModule::ABNameAndMD5List().at("sub/b"), util::Md5Hex("bb"));
  EXPECT_EQ(ListRequests(), 1u);
  EXPECT_EQ(DigestRequests(), 1u);
  EXPECT_EQ(BoxText(), "<no box>");
}

TEST_F(FileList, AListThatNeverMatchesIsFetchedSixTimesThenThePlayerIsAsked) {
  ServeList(std::string(32, '0'));
  ru->TryDownloadFileTxt(true);
  ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; }));
  EXPECT_EQ(BoxText(), "Failed to load CheckFileTxtMD5Ok. Please try again!");
  EXPECT_EQ(ListRequests(), 6u);
  EXPECT_EQ(DigestRequests(), 6u);
  // Each of the six refusals is an error line that names the wrong digest.
  std::size_t refusals = 0;
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error && l.text.find("is refused: its MD5 is ") != std::string::npos &&
        l.text.find("the digest it must have is " + std::string(32, '0')) != std::string::npos)
      ++refusals;
  EXPECT_EQ(refusals, 6u);
  EXPECT_TRUE(ru->IsLoadingImagePaused());
  EXPECT_FALSE(ru->CheckFileTxtMD5Ok());
  // The downloaded list is parsed but never taken as proven.
  EXPECT_TRUE(ru->DownloadFileTxtOk());
  Frames(20);
  EXPECT_EQ(ListRequests(), 6u);

  // OK starts a fresh cycle of six; fixing the digest meanwhile ends it at once.
  PressOk();
  EXPECT_FALSE(ru->IsLoadingImagePaused());
  EXPECT_EQ(ru->FileTxtRetryCount(), 0);
  ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; }));
  EXPECT_EQ(ListRequests(), 12u);
  EXPECT_EQ(DigestRequests(), 12u);
  ServeList();
  PressOk();
  ASSERT_TRUE(FramesUntil([this] { return ru->CheckFileTxtMD5Ok(); }));
  EXPECT_EQ(ListRequests(), 13u);
  EXPECT_EQ(BoxText(), "<no box>");
}

TEST_F(FileList, AFailedListDownloadAsksThePlayerWithItsPath) {
  ServeList();
  server.FailNext("assets/Windows/files.md5", 404, 5);
  ru->TryDownloadFileTxt(true);
  ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; }));
  EXPECT_EQ(BoxText(), "Failed to load /Windows/files.md5. Please try again!");
  PressOk();
  ASSERT_TRUE(FramesUntil([this] { return ru->CheckFileTxtMD5Ok(); }));
}

// A proven list that cannot be stored (a folder stands in the way of its
// pending copy, or of the trusted copy) is a warning: the update goes on with
// the list it fetched, and the copies in the download folder stay as they were.
TEST_F(FileList, AProvenListThatCannotBeStoredIsAWarningAndTheUpdateGoesOnWithIt) {
  for (const char* blocked : {"files.txt.pending", "files.txt"}) {
    SCOPED_TRACE(blocked);
    Fresh();
    ru->SetUrl(server.BaseUrl() + "assets");
    fs::remove_all(tmp.path() / "persist");
    ServeList();
    const std::size_t before = ListRequests();
    fs::create_directories(tmp.path() / Local(std::string(blocked) + "/in_the_way"));
    ru->TryDownloadFileTxt(true);
    ASSERT_TRUE(FramesUntil([this] { return ru->CheckFileTxtMD5Ok(); }));
    EXPECT_EQ(ListRequests() - before, 1u);
    EXPECT_EQ(BoxText(), "<no box>");
    EXPECT_TRUE(log.Contains(engine::LogType::Warning,
                             "the proven file list cannot be stored; the update goes on with the list it fetched"));
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "[SaveBytesToFile]"));
    EXPECT_EQ(ResourceUpdateModule::ABNameAndMD5List().at("sub/b"), util::Md5Hex("bb"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / Local(blocked)));
    for (const char* pending : {"files.txt.pending", "files.md5.pending", "files.txt.sig.pending"}) {
      if (std::string(pending) != blocked) {
        EXPECT_FALSE(fs::exists(tmp.path() / Local(pending))) << pending;
      }
    }
  }
}

// A downloaded list that is refused, by its digest or by its signature,
// never takes the place of the trusted one: the list, its digest and its
// signature stay byte for byte as they were, still prove themselves, and no
// pending copy is left behind.
TEST_F(FileList, ARefusedListLeavesTheTrustedListAsItWas) {
  struct Case {
    const char* what;
    bool badDigest, badSignature;
  } cases[] = {{"wrong digest", true, false}, {"wrong signature", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ru->SetUrl(server.BaseUrl() + "assets");
    fs::remove_all(tmp.path() / "persist");
    ServeList();
    ru->TryDownloadFileTxt(true);
    ASSERT_TRUE(FramesUntil([this] { return ru->CheckFileTxtMD5Ok(); }));
    std::map<std::string, std::string> trusted;
    for (const char* name : {"files.txt", "files.md5", "files.txt.sig"}) trusted[name] = tmp.Read(Local(name));

    // The server's list changes; what comes with it does not prove it.
    tmp.Write("server/assets/Windows/c", "a new bundle");
    ASSERT_TRUE(devtools::FileServer::WriteFileList(tmp.path() / "server/assets/Windows"));
    const std::string list = tmp.Read("server/assets/Windows/files.txt");
    tmp.Write("server/assets/Windows/files.md5", c.badDigest ? std::string(32, '0') : util::Md5Hex(list));
    SignList("server/assets/Windows/files.txt");
    if (c.badSignature) {
      std::string sig = tmp.Read("server/assets/Windows/files.txt.sig");
      sig[3] = sig[3] == '0' ? '1' : '0';
      tmp.Write("server/assets/Windows/files.txt.sig", sig);
    }
    ru->TryDownloadFileTxt(true);
    ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; }));
    EXPECT_FALSE(ru->CheckFileTxtMD5Ok());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "is refused"));
    for (const auto& [name, bytes] : trusted) EXPECT_EQ(tmp.Read(Local(name)), bytes) << name;
    for (const auto& [name, bytes] : trusted) EXPECT_FALSE(fs::exists(tmp.path() / Local(name + ".pending"))) << name;
    // The next start proves the list in place.
    Fresh();
    ru->CheckFileTxtMD5("");
    EXPECT_TRUE(ru->CheckFileTxtMD5Ok());
  }
}

TEST_F(FileList, WithoutAPatchAddressAnUnprovenCacheStartsNoDownload) {
  ru->SetUrl("");
  tmp.Write(Local("files.txt"), "a|1|x\n");
  tmp.Write(Local("files.md5"), std::string(32, '0'));
  ru->TryCheckFileTxt();
  Frames(5);
  EXPECT_FALSE(ru->CheckFileTxtMD5Ok());
  EXPECT_EQ(ru->Downloader(), nullptr);
  EXPECT_EQ(BoxText(), "<no box>");
}

TEST_F(FileList, ThePerFileTestJudgesOneBundleFile) {
  tmp.Write(Local("good"), "good");
  tmp.Write(Local("bad"), "changed");
  tmp.Write(Local("unlisted"), "u");
  tmp.Write(Local("copy"), "old");
  tmp.Write(Local("copyNew"), "fresh");
  tmp.Write(Local("recorded"), "changed on disk");
  tmp.Write(Local("unsized"), "changed on disk");
  tmp.Write(Local("sized"), "whole");
  tmp.Write(Local("cut"), "wh");
  ASSERT_TRUE(ru->ParseFileTxt("good|4|" + util::Md5Hex("good") + "\nbad|4|" + util::Md5Hex("bad") +
                               "\nsizeonly|1\ncopy|5|" + util::Md5Hex("fresh") + "\nrecorded|4|" +
                               util::Md5Hex("rec") + "\nunsized|4|" + util::Md5Hex("rec") + "\ngone|1|" +
                               util::Md5Hex("gone") + "\nsized|5|" +
                               util::Md5Hex("whole") + "\ncut|5|" + util::Md5Hex("whole") + "\n"));
  ResourceUpdateModule::VerifyABNameAndMD5List() = {{"recorded", util::Md5Hex("rec")},
                                                    {"unsized", util::Md5Hex("rec")},
                                                    {"gone", util::Md5Hex("gone")},
                                                    {"sized", util::Md5Hex("whole")},
                                                    {"cut", util::Md5Hex("whole")}};
  ResourceUpdateModule::VerifyABNameAndFileSizeList() = {
      {"recorded", 15}, {"gone", 4}, {"sized", 5}, {"cut", 5}};
  struct Case {
    std::string name;
    bool useVerify, hashNew, skipExist;
    DPathABFileState want;
  } cases[] = {
      {"good", false, false, false, DPathABFileState::ExistAndMD5Same},
      {"bad", false, false, false, DPathABFileState::ExistAndMD5Diff},
      {"unlisted", false, false, false, DPathABFileState::MD5NotExit},
      {"missing", false, false, false, DPathABFileState::FileNotExist},
      {"copy", false, false, false, DPathABFileState::ExistAndMD5Diff},
      {"copy", false, true, false, DPathABFileState::ExistAndMD5Same},
      {"recorded", false, false, false, DPathABFileState::ExistAndMD5Diff},
      {"recorded", true, false, false, DPathABFileState::ExistAndMD5Same},
      // A record that gives no size vouches for no file: its bytes are hashed.
      {"unsized", true, false, false, DPathABFileState::ExistAndMD5Diff},
      {"gone", true, false, false, DPathABFileState::FileNotExist},
      // Nor does it for a file whose size cannot be read (here one that is
      // not there, the existence test skipped): it is never taken as good.
      {"gone", true, false, true, DPathABFileState::ExistAndMD5Diff},
      // A recorded size the file still has keeps the record's digest; one it
      // no longer has means the file changed since: its bytes are hashed.
      {"sized", true, false, false, DPathABFileState::ExistAndMD5Same},
      {"cut", true, false, false, DPathABFileState::ExistAndMD5Diff},
      {"cut", true, false, true, DPathABFileState::ExistAndMD5Diff},
      // A file that cannot be read is never a good one.
      {"gone", false, false, true, DPathABFileState::ExistAndMD5Diff},
      {"../good", false, false, false, DPathABFileState::FileNotExist},
  };
  tmp.Write("persist/zqprj/assets/good", "good");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.useVerify ? " verify" : "") + (c.hashNew ? " new" : "") + (c.skipExist ? " skip" : ""));
    EXPECT_EQ(ResourceUpdateModule::CheckDPathABFileState(c.name, c.useVerify, c.hashNew, c.skipExist), c.want);
    EXPECT_EQ(ResourceUpdateModule::CheckABFileExistAndMD5(c.name, c.useVerify, c.hashNew, c.skipExist),
              c.want == DPathABFileState::ExistAndMD5Same);
  }
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "md5file() fail, error:"));
  EXPECT_TRUE(ResourceUpdateModule::CheckDPathABFileExist("good"));
  EXPECT_FALSE(ResourceUpdateModule::CheckDPathABFileExist("missing"));
  EXPECT_FALSE(ResourceUpdateModule::CheckDPathABFileExist("../good"));
}

TEST_F(FileList, TheVerificationListRecordsFilesAsTheyLie) {
  tmp.Write(Local("a"), "aaaa");
  tmp.Write(Local("sub/b"), "bb");
  ru->AddToFileTxtVerify("a");
  ru->AddToFileTxtVerify(ResourceUpdateModule::DPath_Url() + "sub\\b");
  tmp.Write(Local("a"), "longer now");
  ru->AddToFileTxtVerify("a");
  ru->AddToFileTxtVerify("missing");
  ru->AddToFileTxtVerify("../escape");
  EXPECT_EQ(tmp.Read(Local("files_verify.txt")), "a|4|" + util::Md5Hex("aaaa") + "\nsub/b|2|" +
                                                     util::Md5Hex("bb") + "\na|10|" +
                                                     util::Md5Hex("longer now") + "\n");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "AddToFileTxtVerify check file can't  find " +
                                                       ResourceUpdateModule::DPath_Url() + "Windows/missing"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "refused the unsafe name \"../escape\""));

  // Read back: the later line wins; two-field and broken lines count for nothing.
  tmp.Write(Local("files_verify.txt"), tmp.Read(Local("files_verify.txt")) + "two|2\nbroken\n");
  ru->ReadFileTxtVerify();
  const std::map<std::string, std::string> digests{{"a", util::Md5Hex("longer now")},
                                                   {"sub/b", util::Md5Hex("bb")}};
  EXPECT_EQ(ResourceUpdateModule::VerifyABNameAndMD5List(), digests);
  EXPECT_EQ(ResourceUpdateModule::VerifyABNameAndFileSizeList().at("a"), 10);
  // Without a file the tables keep what they hold.
  fs::remove(tmp.path() / Local("files_verify.txt"));
  ru->ReadFileTxtVerify();
  EXPECT_EQ(ResourceUpdateModule::VerifyABNameAndMD5List(), digests);
}

TEST_F(FileList, TheVerificationListIsReplacedByAWholeList) {
  ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
  tmp.Write("packed/Windows/files.txt", "packaged|1|p\n");
  tmp.Write(Local("files.txt"), "downloaded|1|d\n");
  struct Case {
    const char* what;
    std::optional<std::string> before;
    bool overwrite, fromPackage;
    std::string after;
  } cases[] = {
      {"first run from the package", std::nullopt, false, true, "packaged|1|p\n"},
      {"an existing list stays", std::string("kept|1|k\n"), false, true, "kept|1|k\n"},
      {"after an update", std::string("kept|1|k\n"), true, false, "downloaded|1|d\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(tmp.path() / Local("files_verify.txt"));
    if (c.before) tmp.Write(Local("files_verify.txt"), *c.before);
    ru->CopyFilsTextToFilesTextVerity(c.overwrite, c.fromPackage);
    EXPECT_EQ(tmp.Read(Local("files_verify.txt")), c.after);
  }
  // No source: the list stays as it is.
  fs::remove(tmp.path() / Local("files.txt"));
  ru->CopyFilsTextToFilesTextVerity(true, false);
  EXPECT_EQ(tmp.Read(Local("files_verify.txt")), "downloaded|1|d\n");
}

// A fixed-step run does not race through its frames while the verification
// list is written and flushed off the frame: each frame's look waits a while
// for the write, so that a slow disk costs frames at the rate of real time
// (a run with a budget of frames ran out of them at the end of an update).
TEST_F(FileList, AFrameWaitsAWhileForTheVerificationListWrittenOffTheFrame) {
  // Lists of some megabytes, so that their writes take a while.
  std::string list;
  for (int i = 0; list.size() < (std::size_t{3} << 20); ++i)
    list += "bundle" + std::to_string(i) + "|1234|" + util::Md5Hex(std::to_string(i)) + "\n";
  tmp.Write(Local("files.txt"), list);
  tmp.Write(Local("files_verify.txt"), list);
  tmp.Write(Local("a"), "aaaa");
  ru->AddToFileTxtVerifyOffFrame("a");  // the whole list rewritten with its line, off the frame
  engine::RoutineHandle h = host->StartRoutine(ru->CopyFilsTextToFilesTextVerityOffFrame(true, false));
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (; h.running() && frames < 1000000; ++frames) engine::Engine::Get().Step(0.1f);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ASSERT_FALSE(h.running());
  // Every frame but the last waited 2 ms (or until the write ended).
  EXPECT_LE(frames, ms / 2.0 + 3.0) << frames << " frames in " << ms << " ms";
  EXPECT_EQ(tmp.Read(Local("files_verify.txt")), list);
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "files_verify"));
}

// One naming across the packing tool, the file server, the resource update
// and the bundle system: every bundle file carries its manifest name, which
// is its key in the file list and its path below the patch address.
TEST_F(FileList, PackedBundlesAreListedFetchedAndCheckedUnderTheirManifestNames) {
  tmp.Write("src/res/alpha/a.txt", "alpha text");
  tmp.Write("src/res/beta/b.txt", "beta text, a little longer");
  assets::PackOptions o;
  o.platform = "Windows";
  o.outDir = tmp.str("server/assets");
  o.bundleRoots = {tmp.str("src/res")};
  assets::PackResult packed = assets::PackBundles(o);
  ASSERT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors[0]);
  SignList("server/assets/Windows/files.txt");

  ru->TryDownloadFileTxt(true);
  ASSERT_TRUE(FramesUntil([this] { return ru->CheckFileTxtMD5Ok(); }));  // the tool's digest proves its list
  auto manifest = ResourceUpdateModule::LoadABManifestFromFile(tmp.str("server/assets/Windows/") +
                                                               ResourceUpdateModule::ManifestFileName());
  ASSERT_TRUE(manifest);
  std::vector<std::string> names = manifest->GetAllAssetBundles();
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta"}));
  names.push_back("Windows");  // the platform manifest, listed under the platform's name
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string file = assets::AssetBundleModule::GetABFileName("", name, std::string(assets::kBundleExtension));
    EXPECT_EQ(file, name);
    ASSERT_TRUE(ru->ABNameAndFileSizeList().count(name));
    EXPECT_EQ(ru->ABNameAndFileSizeList().at(name),
              static_cast<std::int32_t>(fs::file_size(tmp.path() / "server/assets/Windows" / file)));
    bool saved = false;
    ASSERT_TRUE(RunToEnd(ru->DownloadAndWriteToFile(
        "/Windows/" + file, [&](const std::string& bytes) { saved = ResourceUpdateModule::SaveBytesToFile(file, bytes); },
        static_cast<std::uint64_t>(ru->ABNameAndFileSizeList().at(name)))));
    EXPECT_TRUE(saved);
    EXPECT_TRUE(ResourceUpdateModule::CheckABFileExistAndMD5(name, false, false, false));
  }
  // The client version bundle is named the same way.
  EXPECT_EQ(ResourceUpdateModule::ClientVersionABName(), "/lua_config_client");
}

}  // namespace
}  // namespace launch_test
