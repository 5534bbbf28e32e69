// The platform manifests: the package and download copies and their hash
// tables, the manifest the bundle system adopts, the server's copy fetched
// from a real file server and kept pending, and its promotion with the
// pending client version JSON. Real bundles in temporary folders.
#include <filesystem>

#include "assets/bundle.h"
#include "assets/bundle_load_manager.h"
#include "assets/bundle_packer.h"
#include "assets/file_util.h"
#include "assets/upper_layers.h"
#include "launch_fixture.h"
#include "ui/root/messagebox/install_messagebox.h"
#include "util/md5.h"

namespace launch_test {
namespace {

using assets::Hash128;
using launch::ClientVersionNewType;
using launch::DataLoadModeEnum;
using launch::ResourceUpdateModule;
namespace fs = std::filesystem;

// Repeats one digit 32 times, so H('1') is the hash "111…1" and a failed comparison shows at once
// which copy it came from. The digit must be hexadecimal: the result of Parse is dereferenced
// without a check.
Hash128 H(char digit) { return *Hash128::Parse(std::string(32, digit)); }

// A manifest bundle listing the bundles with their hashes.
std::string ManifestBytes(const std::vector<std::pair<std::string, Hash128>>& bundles, const std::string& where) {
  assets::AssetBundleManifest m;
  for (const auto& [name, hash] : bundles) {
    m.AddBundle(name, {});
    m.SetAssetBundleHash(name, hash);
  }
  assets::BundleWriter w("Windows");
  // The loader finds the manifest by this asset name. A bundle that opens but lacks it counts as a
  // failed load, as the "no manifest asset" case below shows.
  w.AddAsset(std::string(assets::kManifestAssetName), "manifest", m.ToJson());
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
  // compile in a function that returns a string.
  EXPECT_TRUE(w.Write(where));
  // Read back from disk, so that sizes and MD5 digests worked out from the result describe exactly
  // the file a test loads or serves.
  return *assets::ReadFileBytes(where);
}

// Keeps two manifest copies apart under one temporary folder: the package copy at
// packed/Windows/Windows and the download copy under persist/zqprj/assets/Windows. Packaged() and
// Downloaded() each write a real bundle there and return its bytes, so a test can build a matching
// file list line from them.
class Manifests : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    // A test that calls Fresh() and then loads the package copy sets this folder again.
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
  }
  // The path is relative to the temporary folder, as tmp.Read and tmp.Write take it; wrap it in
  // tmp.str() where a full path is needed. Local("") is the folder itself, which some tests wipe
  // between cases.
  static std::string Local(const std::string& name) { return "persist/zqprj/assets/Windows/" + name; }
  std::string Packaged(const std::vector<std::pair<std::string, Hash128>>& b) {
    return ManifestBytes(b, tmp.str("packed/Windows/Windows"));
  }
  // The suffix "New" writes WindowsNew, the pending copy that waits beside the current one.
  std::string Downloaded(const std::vector<std::pair<std::string, Hash128>>& b, const std::string& suffix = "") {
    return ManifestBytes(b, tmp.str(Local("Windows" + suffix)));
  }
  bool Exists(const std::string& rel) const { return fs::exists(tmp.path() / rel); }
};

TEST_F(Manifests, BothCopiesFillTheirHashTables) {
  // "ui" stands before "lua" on purpose: the manifest keeps this order, while the hash table is a
  // std::map and sorts by name.
  Packaged({{"ui", H('1')}, {"lua", H('2')}});
  Downloaded({{"ui", H('3')}});
  ASSERT_TRUE(ru->LoadSPathABManifestFile());
  ASSERT_TRUE(ru->LoadDPathABManifestFile());
  const std::map<std::string, Hash128> s{{"ui", H('1')}, {"lua", H('2')}}, d{{"ui", H('3')}};
  EXPECT_EQ(ru->SPathABHashList, s);
  EXPECT_EQ(ru->DPathABHashList, d);
  ASSERT_NE(ru->SPathABManifest(), nullptr);
  // The order of the manifest's own list, not the alphabetical one of the table.
  EXPECT_EQ(ru->SPathABManifest()->GetAllAssetBundles(), (std::vector<std::string>{"ui", "lua"}));
}

TEST_F(Manifests, PackedBundlesCarryAStableContentHash) {
  tmp.Write("src/ui/a.txt", "alpha");
  tmp.Write("src/lua/b.txt", "beta");
  assets::PackOptions o;
  o.platform = "Windows";
  o.outDir = tmp.str("packed");
  // Each folder below the root becomes a bundle of its own, so src/ui and src/lua give the two
  // entries counted below.
  o.bundleRoots = {tmp.str("src")};
  ASSERT_TRUE(assets::PackBundles(o).ok);
  ASSERT_TRUE(ru->LoadSPathABManifestFile());
  // A copy, not a reference: the second load refills the table, and the old hashes are needed for
  // the comparison.
  const auto first = ru->SPathABHashList;
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(first.at("ui").isValid());
  EXPECT_NE(first.at("ui"), first.at("lua"));
  // The same content packed again keeps its hash; changed content does not.
  tmp.Write("src/ui/a.txt", "alpha2");
  ASSERT_TRUE(assets::PackBundles(o).ok);
  ASSERT_TRUE(ru->LoadSPathABManifestFile());
  // Both bundles were packed again but just ui's source differs, so ui must get a new hash and lua
  // must keep its old one. A hash that took in the packing time or the other bundle would fail
  // here.
  EXPECT_NE(ru->SPathABHashList.at("ui"), first.at("ui"));
  EXPECT_EQ(ru->SPathABHashList.at("lua"), first.at("lua"));
}

TEST_F(Manifests, AFailedLoadKeepsTheTableAndSaysWhy) {
  Downloaded({{"ui", H('3')}});
  ASSERT_TRUE(ru->LoadDPathABManifestFile());
  // The error lines name the file by the module's own download path, so the expected text is built
  // from that and not from Local().
  const std::string path = ResourceUpdateModule::DPath_Url_WithPlatformName() + "/Windows";
  struct Case {
    const char* what;
    std::function<void()> damage;
    // True where the file opens as a bundle but holds no manifest asset. A missing or unreadable
    // file fails before that point, so the second error line must be absent.
    bool noManifestLine;
  };
  const Case cases[] = {
      {"missing", [&] { fs::remove(tmp.path() / Local("Windows")); }, false},
      {"not a bundle", [&] { tmp.Write(Local("Windows"), "garbage"); }, false},
      {"no manifest asset",
       [&] {
         assets::BundleWriter w("Windows");
         w.AddAsset("other.txt", "text", "x");
         ASSERT_TRUE(w.Write(tmp.str(Local("Windows"))));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one log and expect the same "can't find" line, so without this an earlier
    // case's line would satisfy a later one.
    log.Clear();
    c.damage();
    EXPECT_FALSE(ru->LoadDPathABManifestFile());
    // A failed load drops the manifest object but leaves the hash table of the last good load,
    // here the single "ui" entry. Code that uses the table after a failure therefore sees the
    // older hashes.
    EXPECT_EQ(ru->DPathABManifest(), nullptr);
    EXPECT_EQ(ru->DPathABHashList.size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "DPath LocalManifestFile[" + path + "] can't find:"));
    EXPECT_EQ(log.Contains(engine::LogType::Error, "Read local AssetBundleManifest Fail!," + path), c.noManifestLine);
  }
  // A package copy that is missing leaves its table empty.
  EXPECT_FALSE(ru->LoadSPathABManifestFile());
  EXPECT_TRUE(ru->SPathABHashList.empty());
}

TEST_F(Manifests, ADamagedHashMatchesNoLocalCopy) {
  assets::BundleWriter w("Windows");
  // Written by hand to get damage of three kinds: text that is not hexadecimal, a number in place
  // of text, and no hash at all.
  w.AddAsset(std::string(assets::kManifestAssetName), "manifest",
             R"({"format":1,"bundles":[{"name":"ui","hash":"not hex"},{"name":"lua","hash":7},{"name":"x"}]})");
  ASSERT_TRUE(w.Write(tmp.str("packed/Windows/Windows")));
  ASSERT_TRUE(ru->LoadSPathABManifestFile());
  // Damaged entries stay in the table with an invalid hash instead of being dropped, so the bundle
  // is still known by name.
  EXPECT_EQ(ru->SPathABHashList.size(), 3u);
  for (const auto& [name, hash] : ru->SPathABHashList) EXPECT_FALSE(hash.isValid()) << name;
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[AssetBundleManifest]bad hash of bundle ui"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[AssetBundleManifest]bad hash of bundle lua"));
  // Parse refuses 31 digits, and it reads upper case but ToString writes lower case, so hashes
  // that differ in letter case alone come out as the same text.
  EXPECT_EQ(Hash128::Parse(std::string(31, 'a')), std::nullopt);
  EXPECT_EQ(Hash128::Parse(std::string(32, 'A'))->ToString(), std::string(32, 'a'));
}

TEST_F(Manifests, TheBundleSystemGetsTheCopyTheVersionTypeChooses) {
  Packaged({{"ui", H('1')}});
  Downloaded({{"ui", H('3')}});
  // Mode and version type together pick the copy. SPathNew yields the package copy in SPathABMode
  // but nothing in ZipMode, although both copies are loaded there; DPathNew reaches its own null
  // check even in ZipMode. The server types and None yield null without an error, since no local
  // copy is meant for them.
  struct Case {
    DataLoadModeEnum mode;
    ClientVersionNewType type;
    bool loadS, loadD;
    // Doubles as the hash digit: '3' means the adopted manifest must give H('3') for "ui", which
    // only the download copy holds.
    char want;  // '1' package, '3' download, 0 none
    const char* error;
  };
  const Case cases[] = {
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::SPathNew, true, true, '1', nullptr},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::SPathNew, false, true, 0,
       "SPathNew Set AssetBundleManifestObject Error:SPathABManifest == null"},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::DPathNew, true, true, '3', nullptr},
      {DataLoadModeEnum::ZipMode, ClientVersionNewType::DPathNew, true, false, 0,
       "DPathNew Set AssetBundleManifestObject Error:DPathABManifest == null"},
      {DataLoadModeEnum::ZipMode, ClientVersionNewType::SPathNew, true, true, 0, nullptr},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::ServerNew_SPath, true, true, 0, nullptr},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::ServerNew_DPath, true, true, 0, nullptr},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::None, true, true, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + "/" + launch::ClientVersionNewTypeName(c.type));
    Fresh();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
    ResourceUpdateModule::DataLoadMode = c.mode;
    ru->SetClientVersionType(c.type);
    if (c.loadS) {
      ASSERT_TRUE(ru->LoadSPathABManifestFile());
    }
    if (c.loadD) {
      ASSERT_TRUE(ru->LoadDPathABManifestFile());
    }
    // Cleared after the loads, so the error count below covers GetMainBundleManifest() alone.
    log.Clear();
    auto m = ru->GetMainBundleManifest();
    if (c.want == 0) {
      EXPECT_EQ(m, nullptr);
    } else {
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->GetAssetBundleHash("ui"), H(c.want));
    }
    // A case with no error text demands a log with no errors at all, so a null result from a type
    // that chooses no copy must stay silent.
    if (c.error) {
      EXPECT_TRUE(log.Contains(engine::LogType::Error, c.error));
    } else {
      EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
    }
  }
}

TEST_F(Manifests, AServerManifestIsKeptOnlyWhileTheServerVersionIsInUse) {
  const std::string bytes = ManifestBytes({{"ui", H('5')}}, tmp.str("server_manifest"));
  for (ClientVersionNewType t : {ClientVersionNewType::None, ClientVersionNewType::SPathNew, ClientVersionNewType::DPathNew,
                                 ClientVersionNewType::ServerNew_SPath, ClientVersionNewType::ServerNew_DPath}) {
    SCOPED_TRACE(launch::ClientVersionNewTypeName(t));
    // The file and the static flag both outlive a round of the loop, so they are reset or one
    // server type's result would show up in the next round.
    fs::remove(tmp.path() / Local("WindowsNew"));
    ResourceUpdateModule::NewManifestSaved = false;
    ru->SetClientVersionType(t);
    // A value left in the output shows that it is emptied when nothing is kept, not merely left
    // alone.
    std::string saved = "stale";
    ResourceUpdateModule::SaveNetAssetBundleManifestToCache(bytes, saved);
    const bool server = t == ClientVersionNewType::ServerNew_SPath || t == ClientVersionNewType::ServerNew_DPath;
    EXPECT_EQ(saved, server ? "WindowsNew" : "");
    EXPECT_EQ(ResourceUpdateModule::NewManifestSaved, server);
    EXPECT_EQ(Exists(Local("WindowsNew")), server);
  }
  // Relies on the loop's order: the last type is a server type, so its WindowsNew is still on
  // disk.
  EXPECT_EQ(tmp.Read(Local("WindowsNew")), bytes);
}

TEST_F(Manifests, TheRefreshPromotesThePendingCopies) {
  struct Case {
    // NewManifestSaved opens the whole promotion, and the JSON then needs its own proof as well.
    // In the stale case the flag is up, current is '1' and pending is '2': the manifest becomes
    // '2', but client.json still reads "old".
    const char* what;
    bool flag, current, pending, jsonNew;
    char wantCurrent;  // hash digit of the current copy afterwards, 0 none
    bool jsonPromoted;
    bool jsonStale = false;  // a client.jsonNew this run did not store
    bool jsonUnlisted = false;  // taken from a bundle the file list does not name
  };
  const Case cases[] = {
      {"nothing saved: nothing moves", false, true, true, true, '1', false},
      {"pending over current", true, true, true, true, '2', true},
      {"pending without current", true, false, true, false, '2', false},
      {"flag without pending: only the JSON", true, true, false, true, '1', true},
      {"a stale client.jsonNew is never promoted", true, true, true, true, '2', false, true},
      {"a client.jsonNew of a bundle the list does not name is never promoted", true, true, true, true, '2', false,
       false, true},
  };
  // The client version bundle the copies were taken from, as the file list names it.
  const std::string bundle = "the client version bundle";
  const std::string other = "another client version bundle";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tmp.path() / Local(""));
    fs::create_directories(tmp.path() / Local(""));
    if (c.current) Downloaded({{"ui", H('1')}});
    if (c.pending) Downloaded({{"ui", H('2')}}, "New");
    tmp.Write(Local("client.json"), "old");
    if (c.jsonNew) tmp.Write(Local("client.jsonNew"), "new");
    // One line of the file list is name|size|MD5. This entry is what the bundle noted for
    // client.jsonNew is measured against.
    ASSERT_TRUE(ru->ParseFileTxt("lua_config_client|" + std::to_string(bundle.size()) + "|" + util::Md5Hex(bundle) +
                                 "\n"));
    ResourceUpdateModule::ClientJsonNewSaved = false;
    // Three states come from this line: noted with the listed bundle, noted with a bundle whose
    // digest is not in the list, and not noted at all. The first is the one that lets the JSON be
    // promoted.
    if (c.jsonNew && !c.jsonStale) ResourceUpdateModule::NoteClientJsonNewSaved(c.jsonUnlisted ? other : bundle);
    ResourceUpdateModule::NewManifestSaved = c.flag;
    ResourceUpdateModule::RefreshDPathManifestFileAndClientJson();
    EXPECT_FALSE(ResourceUpdateModule::NewManifestSaved);
    if (c.flag) {
      EXPECT_FALSE(ResourceUpdateModule::ClientJsonNewSaved);
    }
    // No backup copy may remain, whether or not a current manifest was there to be replaced.
    EXPECT_FALSE(Exists(Local("WindowsBack")));
    // With the flag down nothing is touched, so the pending manifest stays where it was.
    EXPECT_EQ(Exists(Local("WindowsNew")), !c.flag && c.pending);
    EXPECT_EQ(tmp.Read(Local("client.json")), c.jsonPromoted ? "new" : "old");
    // A client.jsonNew that is refused stays on disk; promotion is what removes it.
    EXPECT_EQ(Exists(Local("client.jsonNew")), c.jsonNew && !c.jsonPromoted);
    if (c.wantCurrent) {
      ASSERT_TRUE(ru->LoadDPathABManifestFile());
      EXPECT_EQ(ru->DPathABHashList.at("ui"), H(c.wantCurrent));
    }
  }
}

TEST_F(Manifests, TheDownloadCopyIsProvenByTheFileList) {
  const std::string bytes = Downloaded({{"ui", H('1')}});
  ASSERT_TRUE(ru->ParseFileTxt("Windows|" + std::to_string(bytes.size()) + "|" + util::Md5Hex(bytes) + "\n"));
  EXPECT_TRUE(ResourceUpdateModule::CheckAssetBundleManifestFileMD5(false));
  // The list is not parsed again, so the check must read the file afresh each time. A changed file
  // and a missing one both give false.
  tmp.Write(Local("Windows"), "changed");
  EXPECT_FALSE(ResourceUpdateModule::CheckAssetBundleManifestFileMD5(false));
  fs::remove(tmp.path() / Local("Windows"));
  EXPECT_FALSE(ResourceUpdateModule::CheckAssetBundleManifestFileMD5(false));
}

TEST_F(Manifests, TheCachedVersionNeedsAProvenListAndManifest) {
  const std::string bytes = Downloaded({{"ui", H('1')}});
  // Proof runs as a chain: files.md5 vouches for files.txt, and the line in files.txt vouches for
  // the manifest. A break in either link must reject the cached version.
  const std::string list = "Windows|" + std::to_string(bytes.size()) + "|" + util::Md5Hex(bytes) + "\n";
  struct Case {
    const char* what;
    std::string digest, manifest;
    bool ok;
  };
  // The digest in the first case ends in a newline and must still match.
  const Case cases[] = {
      {"both proven", util::Md5Hex(list) + "\n", bytes, true},
      {"list digest wrong", util::Md5Hex("other"), bytes, false},
      {"no digest file", "", bytes, false},
      {"manifest changed", util::Md5Hex(list), "changed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    tmp.Write(Local("files.txt"), list);
    // The list is signed in each case, so the digest and the manifest are the things that decide
    // the outcome.
    SignList(Local("files.txt"));
    // An empty digest in the table means no files.md5 at all, so any present is removed before one
    // is written.
    fs::remove(tmp.path() / Local("files.md5"));
    if (!c.digest.empty()) tmp.Write(Local("files.md5"), c.digest);
    tmp.Write(Local("Windows"), c.manifest);
    EXPECT_EQ(ru->CheckCachedFileListAndManifest(), c.ok);
  }
}

TEST_F(Manifests, TheServersManifestIsFetchedKeptPendingAndPromoted) {
  const std::string bytes = ManifestBytes({{"ui", H('7')}, {"lua", H('8')}}, tmp.str("server/assets/Windows/Windows"));
  ASSERT_TRUE(ru->ParseFileTxt("Windows|" + std::to_string(bytes.size()) + "|" + util::Md5Hex(bytes) + "\n"));
  ResourceUpdateModule::DataLoadMode = DataLoadModeEnum::SPathABMode;
  // A server type is needed here, because the fetched manifest is kept as WindowsNew for those
  // types alone.
  ru->SetClientVersionType(ClientVersionNewType::ServerNew_DPath);
  ResourceUpdateModule::InstallBundleSource();
  ResourceUpdateModule::InstallResourceUpdateLayer();
  // Ends before the platform folder; the request that arrives at the server is
  // assets/Windows/Windows.
  assets::AssetBundleModule::SetSourceAssetBundleURL(server.BaseUrl() + "assets");
  assets::AssetBundleModule::Initialize();
  assets::AssetBundleModule& m = *assets::AssetBundleModule::GetInst();
  // The answer comes over a real connection, so the module is stepped by hand until it has the
  // manifest. The 3000 rounds with a sleep of 1 ms let it wait about three seconds or more before
  // the assertion fails.
  for (int i = 0; i < 3000 && !m.AssetBundleManifestObject(); ++i) {
    m.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(m.AssetBundleManifestObject(), nullptr);
  EXPECT_EQ(m.AssetBundleManifestObject()->GetAssetBundleHash("lua"), H('8'));
  EXPECT_EQ(server.RequestCount("assets/Windows/Windows"), 1u);
  EXPECT_EQ(tmp.Read(Local("WindowsNew")), bytes);
  // The bundle system already uses the fetched manifest, yet the current file does not exist until
  // the refresh below renames the pending one. An update that stops in between thus leaves no new
  // current copy.
  EXPECT_FALSE(Exists(Local("Windows")));
  EXPECT_TRUE(ResourceUpdateModule::NewManifestSaved);

  // The end of the update makes it the current copy.
  assets::ResourceUpdate().RefreshClientData();
  EXPECT_EQ(tmp.Read(Local("Windows")), bytes);
  EXPECT_FALSE(Exists(Local("WindowsNew")));
  // The module and its hooks are static and outlive the fixture, so they are taken down here or a
  // later test would start with them.
  assets::AssetBundleModule::Destroy();
  assets::AssetBundleModule::ResetHooks();
  assets::BundleLoadManager::ResetHooks();
}

TEST_F(Manifests, APendingCopyLeftByAStoppedUpdateNeverTakesThePlaceOfTheServersCopy) {
  // An update that was stopped (the app killed) before its end left the
  // manifest it fetched pending; the next update finds the server's
  // manifest in place already (the server went back to it), or a newer one.
  struct Case {
    const char* what;
    // Hash digits of the three copies. In the first case '1' is in place, '2' is left over and '1'
    // is served: promoting the leftover would end with '2', a manifest the server no longer has.
    char inPlace, stale, served;
  };
  const Case cases[] = {
      {"the server's copy is in place", '1', '2', '1'},
      {"the server has a third copy", '1', '2', '3'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
    fs::remove_all(tmp.path() / Local(""));
    fs::create_directories(tmp.path() / Local(""));
    Downloaded({{"ui", H(c.inPlace)}});
    // The leftover of the stopped update, written straight to disk without the saved flag being
    // set.
    Downloaded({{"ui", H(c.stale)}}, "New");
    const std::string bytes = ManifestBytes({{"ui", H(c.served)}}, tmp.str("server/assets/Windows/Windows"));
    ASSERT_TRUE(ru->ParseFileTxt("Windows|" + std::to_string(bytes.size()) + "|" + util::Md5Hex(bytes) + "\n"));
    ResourceUpdateModule::DataLoadMode = DataLoadModeEnum::SPathABMode;
    ru->SetClientVersionType(ClientVersionNewType::ServerNew_DPath);
    ResourceUpdateModule::InstallBundleSource();
    ResourceUpdateModule::InstallResourceUpdateLayer();
    assets::AssetBundleModule::SetSourceAssetBundleURL(server.BaseUrl() + "assets");
    assets::AssetBundleModule::Initialize();
    assets::AssetBundleModule& m = *assets::AssetBundleModule::GetInst();
    for (int i = 0; i < 3000 && !m.AssetBundleManifestObject(); ++i) {
      m.Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(m.AssetBundleManifestObject(), nullptr);
    EXPECT_EQ(m.AssetBundleManifestObject()->GetAssetBundleHash("ui"), H(c.served));

    // The end of the update: the copy in place is the server's.
    assets::ResourceUpdate().RefreshClientData();
    // Whichever way the module gets there, the file in place must be the served one and no pending
    // copy may remain to be promoted later.
    EXPECT_EQ(util::Md5Hex(tmp.Read(Local("Windows"))), util::Md5Hex(bytes));
    EXPECT_FALSE(Exists(Local("WindowsNew")));
    ASSERT_TRUE(ru->LoadDPathABManifestFile());
    EXPECT_EQ(ru->DPathABHashList.at("ui"), H(c.served));
    // Done in each round, so the next case initializes a new module instead of finding this one's
    // manifest already adopted.
    assets::AssetBundleModule::Destroy();
    assets::AssetBundleModule::ResetHooks();
    assets::BundleLoadManager::ResetHooks();
  }
}

TEST_F(Manifests, AServedManifestBundleWithoutItsManifestIsAFailedAttemptWithARetry) {
  ui::InstallMessageBoxes();  // the bundle system asks through the real boxes
  assets::BundleWriter w("Windows");
  w.AddAsset("note", "text", "no manifest here");
  ASSERT_TRUE(w.Write(tmp.str("server/assets/Windows/Windows")));
  const std::string badBytes = tmp.Read("server/assets/Windows/Windows");
  // The list carries the size and digest of the bad bundle itself, so the attempt fails for the
  // missing manifest and not for a mismatch with the list.
  ASSERT_TRUE(ru->ParseFileTxt("Windows|" + std::to_string(badBytes.size()) + "|" + util::Md5Hex(badBytes) + "\n"));
  ResourceUpdateModule::DataLoadMode = DataLoadModeEnum::SPathABMode;
  ru->SetClientVersionType(ClientVersionNewType::ServerNew_DPath);
  ResourceUpdateModule::InstallBundleSource();
  ResourceUpdateModule::InstallResourceUpdateLayer();
  assets::AssetBundleModule::SetSourceAssetBundleURL(server.BaseUrl() + "assets");
  assets::AssetBundleModule::Initialize();
  assets::AssetBundleModule& m = *assets::AssetBundleModule::GetInst();
  const std::string retryText = Text(108);
  // Steps the module and the engine's frames together, since the message box lives in the frames
  // while the download moves on in Update(). It gives up after 3000 rounds and returns the last
  // answer of done().
  auto steps = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      m.Update();
      Frame();
    }
    return done();
  };
  ASSERT_TRUE(steps([&] { return log.Contains(engine::LogType::Error, "holds no AssetBundleManifest"); }));
  EXPECT_EQ(BoxText(), retryText);
  EXPECT_EQ(m.AssetBundleManifestObject(), nullptr);

  // The server has the right manifest again; the player retries.
  const std::string bytes = ManifestBytes({{"ui", H('7')}}, tmp.str("server/assets/Windows/Windows"));
  // The served bytes have changed, so the list must name the new size and digest before the retry.
  ASSERT_TRUE(ru->ParseFileTxt("Windows|" + std::to_string(bytes.size()) + "|" + util::Md5Hex(bytes) + "\n"));
  PressOk();
  ASSERT_TRUE(steps([&] { return m.AssetBundleManifestObject() != nullptr; }));
  EXPECT_EQ(m.AssetBundleManifestObject()->GetAssetBundleHash("ui"), H('7'));
  // One failed request and one after OK: the module waits for the player and does not ask the
  // server again by itself.
  EXPECT_EQ(server.RequestCount("assets/Windows/Windows"), 2u);
  EXPECT_EQ(BoxText(), "<no box>");
  assets::AssetBundleModule::Destroy();
  assets::AssetBundleModule::ResetHooks();
  assets::BundleLoadManager::ResetHooks();
}

}  // namespace
}  // namespace launch_test
