// The client version file: its reader, the copies in the package and the
// download folder, the choice of the newest, and what the client
// configuration receives. Real bundles and JSON files in a temporary folder.
#include <map>

#include "assets/bundle.h"
#include "assets/zip_helper.h"
#include "launch/client_version.h"
#include "launch_fixture.h"

namespace launch_test {
namespace {

using launch::ClientVersionNewType;
using launch::ClientVersionRecord;
using launch::ResourceUpdateModule;

// A client version table of `rows` rows; the last row holds `cells` (JSON
// texts by column), every other row the placeholder 0.
std::string Table(int rows, const std::map<std::string, std::string>& cells, bool withId = true) {
  // The cells are copied so that the id column can join them. emplace leaves an id the caller gave
  // as it is. Table(2, {{"version", "\"1\""}}) gives {"id":[1,2],"version":[0,"1"]}, columns in
  // the order of the map.
  std::map<std::string, std::string> all = cells;
  if (withId) all.emplace("id", std::to_string(rows));
  std::string out = "{";
  bool first = true;
  for (const auto& [column, last] : all) {
    out += (first ? "\"" : ",\"") + column + "\":[";
    first = false;
    // The rows before the last get fillers. Only the id column counts up from 1, so row i carries
    // id i and the row with the cells carries the id `rows`.
    for (int i = 1; i < rows; ++i) out += (column == "id" ? std::to_string(i) : std::string("0")) + ",";
    out += last + "]";
  }
  return out + "}";
}

// With 42 rows the cells land in the row with id 42, the one the reader takes. A table of 41 rows
// is refused, so the row count here must not shrink.
std::string Version(const std::string& v, const std::string& urls = "http://files.example/") {
  return Table(42, {{"version", "\"" + v + "\""}, {"urls", "\"" + urls + "\""}, {"tdappid", "\"td\""},
                    {"sdkid", "9"}, {"gameid", "\"g7\""}, {"loading_group_id", "3"}, {"logo_id", "2"}});
}

class ClientVersion : public LaunchTest {
 protected:
  // The base set-up goes first, then the packaged folder is pointed into the temporary folder.
  // Tests that call Fresh() and need a package set the folder again after it.
  void SetUp() override {
    LaunchTest::SetUp();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
  }
  // Without the asset the result is still a readable bundle, holding only other.txt, which
  // separates "no client JSON inside" from "not a bundle". A failing ASSERT_TRUE leaves only this
  // helper; the calling test runs on.
  void WriteBundle(const std::string& path, const std::string& text, bool withAsset = true) {
    assets::BundleWriter w("lua_config_client");
    if (withAsset) w.AddAsset(ResourceUpdateModule::ClientJsonAssetName, "text", text);
    w.AddAsset("other.txt", "text", "x");
    ASSERT_TRUE(w.Write(path));
  }
  void Package(const std::string& text, bool withAsset = true) {
    WriteBundle(tmp.str("packed/Windows/lua_config_client"), text, withAsset);
  }
  // The download folder can hold the version in two forms: this JSON, which LoadClientVersion
  // weighs against the package, and the bundle below, which ReadDPathVersinFile takes.
  void CachedJson(const std::string& text) { tmp.Write("persist/zqprj/assets/Windows/client.json", text); }
  void CachedBundle(const std::string& text) {
    WriteBundle(tmp.str("persist/zqprj/assets/Windows/lua_config_client"), text);
  }
  // Replaces the check of the cached files with a fixed answer. `ok` is captured by value because
  // the hook is called after this function has returned.
  void Verified(bool ok) {
    ResourceUpdateModule::hooks().verifyCachedFiles = [ok](ResourceUpdateModule&) { return ok; };
  }
};

TEST_F(ClientVersion, TheRowOfTheClientCodeIsRead) {
  // One record serves both parses on purpose: the second must replace what the first left, so
  // version goes from "1.2.3" to no value instead of keeping the old text.
  ClientVersionRecord r;
  ASSERT_TRUE(launch::ParseClientVersionJson(Version("1.2.3"), r));
  EXPECT_EQ(r.version, "1.2.3");
  EXPECT_EQ(r.urls, "http://files.example/");
  EXPECT_EQ(r.tdappid, "td");
  EXPECT_EQ(r.sdkid, 9);
  EXPECT_EQ(r.gameid, "g7");
  EXPECT_EQ(r.loading_group_id, 3);
  EXPECT_EQ(r.logo_id, 2);

  // Missing columns take their defaults; a text cell of another kind is absent.
  ASSERT_TRUE(launch::ParseClientVersionJson(Table(42, {{"version", "103"}, {"urls", "null"}}), r));
  // A cell of the wrong kind and a missing column differ for texts: the number 103 and null give
  // no value, while the absent tdappid and gameid give an empty string.
  EXPECT_EQ(r.version, std::nullopt);
  EXPECT_EQ(r.urls, std::nullopt);
  EXPECT_EQ(r.tdappid, "");
  EXPECT_EQ(r.gameid, "");
  EXPECT_EQ(r.sdkid, 0);
  // The default group is 1, unlike the other number columns, which fall back to 0.
  EXPECT_EQ(r.loading_group_id, 1);
  EXPECT_EQ(r.logo_id, 0);
}

// A wrong kind is forgiven in a text column but not in a number column: there a word or an object
// makes the whole file unreadable.
TEST_F(ClientVersion, UnreadableFilesGiveFalseAndTheDefaults) {
  const struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"41 rows", Table(41, {{"version", "\"1.0.0\""}})},
      {"no id column", Table(42, {{"version", "\"1.0.0\""}}, false)},
      {"broken JSON", R"({"id":[1,2)"},
      {"an array", "[1,2,3]"},
      {"a number column holding a word", Table(42, {{"sdkid", "\"many\""}})},
      {"a number column holding an object", Table(42, {{"logo_id", "{\"a\":1}"}})},
  };
  // The record is filled with junk before each parse, so equality with a fresh record proves that
  // a failed read resets it and does not merely leave it alone.
  for (const Case& c : cases) {
    ClientVersionRecord r;
    r.version = "junk";
    r.sdkid = 5;
    EXPECT_FALSE(launch::ParseClientVersionJson(c.text, r)) << c.what;
    EXPECT_EQ(r, ClientVersionRecord{}) << c.what;
  }
}

TEST_F(ClientVersion, TheNewestProvenCopyIsChosenAndReachesTheClientConfiguration) {
  // Each row sets the two copies and the answer of the check, then names the expected choice. In
  // "1.2.3" against "1.10.0" the second part decides, 10 over 2; compared as text, "1.1" would
  // sort below "1.2" and the package would win.
  struct Case {
    const char* packaged;
    const char* cached;  // nullptr: no cached JSON
    bool verified;
    ClientVersionNewType type;
  } cases[] = {
      {"1.2.3", "1.2.3", true, ClientVersionNewType::DPathNew},    // equal counts as not newer
      {"1.2.4", "1.2.3", true, ClientVersionNewType::SPathNew},    // the package is newer
      {"1.2.3", "1.10.0", true, ClientVersionNewType::DPathNew},   // numeric per part
      {"1.2.3", "1.10.0", false, ClientVersionNewType::SPathNew},  // the cached files fail their check
      {"1.2.3", nullptr, true, ClientVersionNewType::SPathNew},
      {"1.2.3", "not.a.version", true, ClientVersionNewType::SPathNew},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.packaged) + " vs " + (c.cached ? c.cached : "none") +
                              (c.verified ? " verified" : "");
    Fresh();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
    // The cached JSON of the row before must go, or the row with nullptr would still find a
    // download copy.
    std::filesystem::remove_all(tmp.path() / "persist");
    // The two copies carry different addresses, so the rows where both versions are equal still
    // show which copy reached the configuration.
    Package(Version(c.packaged, "http://package/"));
    if (c.cached) CachedJson(Version(c.cached, "http://cached/"));
    Verified(c.verified);
    ru->LoadClientVersion();
    EXPECT_EQ(ru->ClientVersionType(), c.type) << label;
    // The expected version and address follow from the expected type: DPathNew means the cached
    // copy's values, SPathNew the package's.
    const bool cachedUsed = c.type == ClientVersionNewType::DPathNew;
    EXPECT_EQ(config::Client::Version(), cachedUsed ? c.cached : c.packaged) << label;
    EXPECT_EQ(config::Client::FileServerUrl(), cachedUsed ? "http://cached/" : "http://package/") << label;
    EXPECT_EQ(config::Client::AnalyticsAppID(), "td") << label;
    EXPECT_EQ(config::Client::sdkid(), 9) << label;
    EXPECT_EQ(config::Client::GameID(), "g7") << label;
    EXPECT_EQ(config::Client::LoadingGroupID(), 3) << label;
    EXPECT_EQ(config::Client::LogoID(), 2) << label;
    EXPECT_EQ(BoxText(), "<no box>") << label;
  }
}

// No answer is set for the check here, so the fixture's state applies: the cached 2.0.0 is higher
// than 1.0.0 and still loses, since a version counts only once its files are proven.
TEST_F(ClientVersion, WithoutTheCheckOfTheCachedFilesThePackageCopyStands) {
  Package(Version("1.0.0"));
  CachedJson(Version("2.0.0"));
  ru->LoadClientVersion();
  EXPECT_EQ(ru->ClientVersionType(), ClientVersionNewType::SPathNew);
  EXPECT_EQ(config::Client::Version(), "1.0.0");
}

TEST_F(ClientVersion, AMissingOrBrokenPackageCopyShowsTheRedTipAndChoosesNothing) {
  const char* cases[] = {"missing", "not a bundle", "no text asset", "broken JSON"};
  // Each name becomes a std::string so that the == tests below compare text, not pointers. c.what
  // points into it and is valid for this one pass of the loop.
  for (const std::string what : cases) {
    struct {
      const char* what;
    } c{what.c_str()};
    Fresh();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
    // The package folder is emptied as well, since each case builds its own broken form and
    // "missing" builds nothing at all.
    std::filesystem::remove_all(tmp.path() / "packed");
    std::filesystem::remove_all(tmp.path() / "persist");
    if (what == "not a bundle") tmp.Write("packed/Windows/lua_config_client", "PK junk");
    if (what == "no text asset") Package("", false);
    if (what == "broken JSON") Package("{\"id\":");
    // A cached copy that is valid, proven and higher is on offer, yet nothing is chosen: without a
    // readable package copy the download copy is not used as a substitute.
    CachedJson(Version("2.0.0"));
    Verified(true);
    // A marker value: finding "0.0.9" afterwards shows that the configuration was not written, not
    // even with defaults.
    config::Client::SetVersion("0.0.9");
    ru->LoadClientVersion();
    EXPECT_EQ(ru->ClientVersionType(), ClientVersionNewType::None) << c.what;
    EXPECT_EQ(config::Client::Version(), "0.0.9") << c.what;
    EXPECT_EQ(BoxText(), "<color=red>SPath lua_config_client.kyrel3d can't find</color>") << c.what;
    // Two truth values are compared, so the message must appear for the bundle that opens but
    // lacks the asset and must be absent in the other three cases.
    EXPECT_EQ(log.Contains("ReadClientJsonFromABFile_String Error 2"), std::string(c.what) == "no text asset")
        << c.what;
    // The download folder with platform name is there for what follows.
    EXPECT_TRUE(std::filesystem::is_directory(ResourceUpdateModule::DPath_Url_WithPlatformName())) << c.what;
    // The tip's background button closes it.
    ui::UI_MessageBox_Update* v = Box();
    ASSERT_NE(v, nullptr);
    engine::GameObject* bg = v->Resolve(v->btn_bg);
    ASSERT_NE(bg, nullptr);
    bg->GetComponent<engine::Button>()->Press();
    EXPECT_EQ(BoxText(), "<no box>") << c.what;
  }
}

// A package of archives that carries its client version bundle only inside
// its archives still has a package copy: the start reads it out of the
// archive that holds it, so the version type is never left unchosen (the
// download folder's copy cannot be proven while an update is half done).
TEST_F(ClientVersion, APackageOfArchivesGivesTheClientVersionOfTheArchiveThatHoldsIt) {
  // `held` decides what goes into the second archive. Both rows have two archives and the same
  // list, so the only difference is whether the bundle can be found.
  struct Case {
    const char* what;
    bool held;
    ClientVersionNewType type;
    const char* version;
  } cases[] = {{"the second archive holds it", true, ClientVersionNewType::SPathNew, "1.0.0.1"},
               {"no archive holds it", false, ClientVersionNewType::None, "0.0.9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
    std::filesystem::remove_all(tmp.path() / "packed");
    std::filesystem::remove_all(tmp.path() / "persist");
    tmp.Write("loose/other", "not the version");
    WriteBundle(tmp.str("loose/lua_config_client"), Version("1.0.0.1"));
    std::filesystem::create_directories(tmp.path() / "packed/Windows");
    // The first archive holds an unrelated file, so a lookup that stopped after one archive would
    // miss the bundle.
    assets::ZipHelper::ZipFiles({tmp.str("loose/other")}, tmp.str("packed/Windows/res_0.zip"), {}, 0);
    assets::ZipHelper::ZipFiles({tmp.str(c.held ? "loose/lua_config_client" : "loose/other")},
                                tmp.str("packed/Windows/res_1.zip"), {}, 0);
    tmp.Write("packed/Windows/zipinfo.txt", "2\n2\nres_0.zip\nres_1.zip\n");
    // Guards the set-up: with only archives and their list in the packaged folder this must answer
    // false, or the rest would not test a package of archives.
    ASSERT_FALSE(ResourceUpdateModule::CheckIsSPathABMode());
    // A half-done update in the download folder: its copy is not proven.
    CachedJson(Version("1.0.0.2"));
    Verified(false);
    config::Client::SetVersion("0.0.9");
    ru->LoadClientVersion();
    EXPECT_EQ(ru->ClientVersionType(), c.type);
    EXPECT_EQ(config::Client::Version(), c.version);
    // Compares two truth values: the tip must show when no archive holds the bundle and must stay
    // away when one does.
    EXPECT_EQ(BoxText() == "<color=red>SPath lua_config_client.kyrel3d can't find</color>", !c.held);
  }
}

// The first call finds no folder and makes it; the second finds the folder but no file. Both count
// as absent, so creating the folder must not be taken for having a copy.
TEST_F(ClientVersion, TheCachedJsonReaderCreatesAMissingFolderAndCountsTheCopyAbsent) {
  ClientVersionRecord r;
  EXPECT_FALSE(ResourceUpdateModule::LoadVersionFileFromCacheJsonFile(r));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.str("persist/zqprj/assets/Windows")));
  EXPECT_FALSE(ResourceUpdateModule::LoadVersionFileFromCacheJsonFile(r));
  CachedJson(Version("3.1.4"));
  ASSERT_TRUE(ResourceUpdateModule::LoadVersionFileFromCacheJsonFile(r));
  EXPECT_EQ(r.version, "3.1.4");
  CachedJson("{ broken");
  EXPECT_FALSE(ResourceUpdateModule::LoadVersionFileFromCacheJsonFile(r));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "is unreadable; it is not used"));
}

// Unlike LoadClientVersion, this path compares no versions: once the check passes, the cached
// 1.0.0 replaces the package's 5.0.0.
TEST_F(ClientVersion, AProvenCachedBundleIsAdoptedWhateverItsVersion) {
  Package(Version("5.0.0"));
  Verified(true);
  ru->LoadClientVersion();
  ASSERT_EQ(ru->ClientVersionType(), ClientVersionNewType::SPathNew);

  ru->ReadDPathVersinFile();  // no cached bundle: nothing changes
  EXPECT_EQ(ru->ClientVersionType(), ClientVersionNewType::SPathNew);

  CachedBundle(Version("1.0.0", "http://older/"));
  // The same bundle is read twice with only the answer of the check changed, so the switch of type
  // further down can come from nothing but the check.
  Verified(false);
  ru->ReadDPathVersinFile();
  EXPECT_EQ(ru->ClientVersionType(), ClientVersionNewType::SPathNew);
  EXPECT_EQ(config::Client::Version(), "5.0.0");

  Verified(true);
  ru->ReadDPathVersinFile();
  EXPECT_EQ(ru->ClientVersionType(), ClientVersionNewType::DPathNew);
  EXPECT_EQ(config::Client::Version(), "1.0.0");
  EXPECT_EQ(config::Client::FileServerUrl(), "http://older/");
}

TEST_F(ClientVersion, ADownloadedBundleBecomesThePendingCachedCopy) {
  const std::string pending = tmp.str("persist/zqprj/assets/Windows/client.jsonNew");
  // The argument is the content of the download, not a path. Content that is no bundle must leave
  // neither the flag nor a pending file.
  EXPECT_FALSE(ru->OnClientVersionABDownloaded("not a bundle"));
  EXPECT_FALSE(ru->isClientFileDown());
  EXPECT_FALSE(std::filesystem::exists(pending));

  WriteBundle(tmp.str("made"), Version("2.2.2"));
  ASSERT_TRUE(ru->OnClientVersionABDownloaded(tmp.Read("made")));
  EXPECT_TRUE(ru->isClientFileDown());
  // The pending file holds the JSON text taken out of the bundle, character for character, not the
  // bundle's own bytes.
  EXPECT_EQ(tmp.Read("persist/zqprj/assets/Windows/client.jsonNew"), Version("2.2.2"));
  // The live cached copy is not touched until the update ends.
  EXPECT_FALSE(std::filesystem::exists(tmp.str("persist/zqprj/assets/Windows/client.json")));
}

TEST_F(ClientVersion, TheServerCopyIsFetchedBelowThePatchAddress) {
  struct Case {
    ClientVersionNewType before, after;
  } cases[] = {
      {ClientVersionNewType::SPathNew, ClientVersionNewType::ServerNew_SPath},
      {ClientVersionNewType::DPathNew, ClientVersionNewType::ServerNew_DPath},
      {ClientVersionNewType::None, ClientVersionNewType::None},  // stays, the fetch still runs
  };
  for (const Case& c : cases) {
    Fresh();
    LaunchFiles f;
    f.clientVersion = Version("1.9.0");
    Serve(f);
    // The type is set directly, without a package or LoadClientVersion, so each starting state can
    // be tried alone.
    ru->SetClientVersionType(c.before);
    ru->SetUrl(server.BaseUrl() + "g1/assets");
    ru->TryDownloadClientVersionFile();
    // Checked before any frame runs: the type changes within the call itself, while the file
    // arrives over the following frames.
    EXPECT_EQ(ru->ClientVersionType(), c.after) << launch::ClientVersionNewTypeName(c.before);
    ASSERT_TRUE(FramesUntil([this] { return ru->isClientFileDown(); })) << launch::ClientVersionNewTypeName(c.before);
    EXPECT_EQ(tmp.Read("persist/zqprj/assets/Windows/client.jsonNew"), Version("1.9.0"));
  }
}

TEST_F(ClientVersion, AServerCopyThatIsMissingOrNoBundleLeavesTheFlagDownAndAsksForARetry) {
  // false: the server has no such file and the download fails. true: the download succeeds but
  // delivers text that is no bundle. Both must end in the same question to the player.
  for (bool present : {false, true}) {
    Fresh();
    LaunchFiles f;
    f.clientVersion = "";
    Serve(f);
    if (present) tmp.Write("server/g1/assets/Windows/lua_config_client", "an error page");
    ru->SetUrl(server.BaseUrl() + "g1/assets");
    ru->TryDownloadClientVersionFile();
    // Waits for the downloader and not for isClientFileDown(), which must stay false here. The
    // limit of 400 keeps a hang from blocking the test.
    ASSERT_TRUE(FramesUntil([this] { return ru->Downloader()->isDone(); }, 400)) << present;
    // Further frames after the downloader is done, so that the checks see the state after the
    // module has had frames to handle the outcome.
    Frames(2);
    EXPECT_FALSE(ru->isClientFileDown()) << present;
    EXPECT_FALSE(std::filesystem::exists(tmp.str("persist/zqprj/assets/Windows/client.jsonNew"))) << present;
    // A failed download is one line "[DownloadAndWriteToFile]<path>,<error>".
    const std::string path = "/Windows/lua_config_client";
    const std::string failed = "[DownloadAndWriteToFile]" + path + ",";
    // Counts the error lines that begin with the prefix (rfind from position 0 matches only there)
    // and have some error text after the comma. The second case expects none, as its download
    // itself succeeded.
    std::size_t failedLines = 0;
    for (const auto& l : log.lines())
      failedLines += l.type == engine::LogType::Error && l.text.rfind(failed, 0) == 0 && l.text.size() > failed.size();
    EXPECT_EQ(failedLines, present ? 0u : 1u) << present;
    if (present) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "the downloaded client version is no bundle"));
    }
    // A failed attempt or bytes that are no bundle, not a wait without end:
    // the player is asked, and the retry after OK takes the copy the server now has.
    EXPECT_EQ(BoxText(), util::DebugLog::Format(Text(105), {path})) << present;
    EXPECT_TRUE(ru->IsLoadingImagePaused());
    // The good bundle must be in place before OK is pressed, because the retry starts from that
    // press. Its table has a single row: taking over a download does not ask for the row that the
    // version reader needs.
    assets::BundleWriter w("lua_config_client");
    w.AddAsset(launch::ResourceUpdateModule::ClientJsonAssetName, "text", R"({"id":[1],"version":["1.9.0"]})");
    ASSERT_TRUE(w.Write(tmp.str("server/g1/assets/Windows/lua_config_client")));
    PressOk();
    EXPECT_FALSE(ru->IsLoadingImagePaused());
    ASSERT_TRUE(FramesUntil([this] { return ru->isClientFileDown(); }, 400)) << present;
    EXPECT_EQ(BoxText(), "<no box>");
  }
}

TEST_F(ClientVersion, TheMiniClientMarkAndTheSavedVersionCodeLiveInThePreferences) {
  EXPECT_FALSE(ru->IsMiniClient());
  ru->SetIsMiniClient(true);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(ResourceUpdateModule::kMiniClientKey), 1);
  EXPECT_TRUE(ru->IsMiniClient());
  // Switching the mark off removes the key instead of storing 0, so the key exists only while the
  // mark is set.
  ru->SetIsMiniClient(false);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(ResourceUpdateModule::kMiniClientKey));
  EXPECT_FALSE(ru->IsMiniClient());

  EXPECT_EQ(ru->NowVersionCodeOrBuildNumber(), "7");
  // Stores the running build's code as text under the key that CheckVersionCodeChanged compares at
  // a later start.
  ru->SaveBundleIdentifierVersionToPlayerPrefs();
  EXPECT_EQ(engine::PlayerPrefs::GetString(ResourceUpdateModule::kVersionCodeKey), "7");
}

}  // namespace
}  // namespace launch_test

namespace launch_test {
namespace {

using launch::ResourceUpdateModule;

// Covers the reset of the download folder after a change of build. Each test fills files and
// preferences with FillCache, triggers the reset through the version code check or directly, and
// asks Cleared whether both kinds went together.
class LocalCache : public LaunchTest {
 protected:
  // Leaves files at the top of the platform folder and one in a subfolder, three preferences that
  // belong to the cache, and LastServer, which must outlive a reset. The stored version code is
  // left for the test to set.
  void FillCache() {
    tmp.Write("persist/zqprj/assets/Windows/client.json", "{}");
    tmp.Write("persist/zqprj/assets/Windows/files.txt", "a|b");
    tmp.Write("persist/zqprj/assets/Windows/ui/login", "bundle");
    engine::PlayerPrefs::SetInt(ResourceUpdateModule::kMiniClientKey, 1);
    engine::PlayerPrefs::SetString("decrypt_to_dpath_finish", "1");
    engine::PlayerPrefs::SetString("NoticePrefsKey", "{}");
    engine::PlayerPrefs::SetString("LastServer", "3");
  }
  // A half-done reset is a failure in itself: if the files are gone but one of the keys remains,
  // `files` is false and `prefs` true, the expectation fails and the answer is false. The
  // subfolder is not looked at here.
  bool Cleared() const {
    const bool files = std::filesystem::exists(tmp.str("persist/zqprj/assets/Windows/client.json")) ||
                       std::filesystem::exists(tmp.str("persist/zqprj/assets/Windows/files.txt"));
    // The stored version code counts as part of the cache, so a reset must drop it too; otherwise
    // Cleared() would be false for the stored codes "6" and "07".
    const bool prefs = engine::PlayerPrefs::HasKey(ResourceUpdateModule::kMiniClientKey) ||
                       engine::PlayerPrefs::HasKey("decrypt_to_dpath_finish") ||
                       engine::PlayerPrefs::HasKey("NoticePrefsKey") ||
                       engine::PlayerPrefs::HasKey(ResourceUpdateModule::kVersionCodeKey);
    EXPECT_EQ(files, prefs) << "files and preferences go together";
    return !files && !prefs;
  }
};

TEST_F(LocalCache, AnotherOrUnknownBuildClearsTheCacheBeforeTheVersionIsRead) {
  // The codes are compared as text, not as numbers: "07" is another build than "7". A code never
  // stored and an empty one also count as unknown and clear the cache.
  const struct Case {
    const char* stored;  // nullptr: never stored (first start)
    bool cleared;
  } cases[] = {{nullptr, true}, {"6", true}, {"7", false}, {"", true}, {"07", true}};
  for (const Case& c : cases) {
    Fresh();
    FillCache();
    if (c.stored) engine::PlayerPrefs::SetString(ResourceUpdateModule::kVersionCodeKey, c.stored);
    ru->CheckVersionCodeChanged();
    EXPECT_EQ(ru->NowVersionCodeOrBuildNumber(), "7");
    EXPECT_EQ(Cleared(), c.cleared) << (c.stored ? c.stored : "none");
    // A reset takes the subfolders of the platform folder too (a bundle left
    // there would be read as current); other preferences stay.
    EXPECT_EQ(std::filesystem::exists(tmp.str("persist/zqprj/assets/Windows/ui/login")), !c.cleared);
    // Holds in every row, whether the cache was cleared or kept: the reset removes chosen keys and
    // does not wipe the preferences as a whole.
    EXPECT_EQ(engine::PlayerPrefs::GetString("LastServer"), "3");
  }
}

TEST_F(LocalCache, AResetWithoutADownloadFolderStillDropsThePreferences) {
  FillCache();
  // Removed after the filling, so the preferences are set but there is no folder to delete. The
  // reset must not stop at the missing folder and leave the keys behind.
  std::filesystem::remove_all(tmp.path() / "persist" / "zqprj");
  ru->SetClientVersionType(launch::ClientVersionNewType::DPathNew);
  ru->DeleteLocalCache();
  EXPECT_TRUE(Cleared());
  // The reset clears stored data only; the type chosen earlier in this run stays as it was.
  EXPECT_EQ(ru->ClientVersionType(), launch::ClientVersionNewType::DPathNew);
}

}  // namespace
}  // namespace launch_test
