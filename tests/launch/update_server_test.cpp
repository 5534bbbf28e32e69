// The server side of an update as the packing tool writes it, read back by
// the client's own code through the real file server: the signed file list,
// the manifests, the client version bundles and the archive form.
#include <filesystem>
#include <set>

#include "assets/bundle.h"
#include "assets/bundle_packer.h"
#include "assets/update_packer.h"
#include "assets/upper_layers.h"
#include "assets/zip_helper.h"
#include "launch/client_version.h"
#include "launch_fixture.h"
#include "util/md5.h"
#include "util/strings.h"

namespace launch_test {
namespace {

using launch::ResourceUpdateModule;
namespace fs = std::filesystem;

class UpdateServer : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    platform = assets::AssetBundleModule::GetPlatformName();
    // The newer side: the demo data with one script changed and one added.
    fs::copy(std::string(ZQ_SOURCE_DIR) + "/data", tmp.path() / "newer", fs::copy_options::recursive);
    tmp.Write("newer/lua/Main.lua", "-- newer\n" + tmp.Read("newer/lua/Main.lua"));
    tmp.Write("newer/lua/Patch/Added.lua", "return 2\n");
    assets::UpdatePackOptions o;
    o.platform = platform;
    o.shippedDir = std::string(ZQ_SOURCE_DIR) + "/data";
    o.newerDir = tmp.str("newer");
    o.outDir = tmp.str("server/upd");
    o.shippedVersion = "1.0.0";
    o.newerVersion = "1.0.2";
    o.fileServerUrl = server.BaseUrl() + "upd/server";
    o.privateKeyPem = SigningKey().privatePem;
    o.entriesPerArchive = 7;
    packed = assets::PackUpdate(o);
    ASSERT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors.front());
    ru->SetUrl(server.BaseUrl() + "upd/server");
  }
  std::string Served(const std::string& name) const { return "server/upd/server/" + platform + "/" + name; }
  std::string Local(const std::string& name) const { return "persist/zqprj/assets/" + platform + "/" + name; }

  std::string platform;
  assets::UpdatePackResult packed;
};

TEST_F(UpdateServer, TheToolsListIsFetchedProvenAndNamesEveryFileItServes) {
  ru->TryDownloadFileTxt(true);
  ASSERT_TRUE(FramesUntil([this] { return ru->CheckFileTxtMD5Ok(); }));
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_EQ(tmp.Read(Local("files.txt")), tmp.Read(Served("files.txt")));
  EXPECT_EQ(tmp.Read(Local("files.txt.sig")), tmp.Read(Served("files.txt.sig")));

  // Every served file but the lists is listed with its real size and digest.
  std::size_t served = 0;
  for (const auto& e : fs::directory_iterator(tmp.path() / ("server/upd/server/" + platform))) {
    const std::string name = e.path().filename().string();
    if (name == "files.txt" || name == "files.md5" || name == "files.txt.sig") continue;
    ++served;
    SCOPED_TRACE(name);
    std::optional<ResourceUpdateModule::ExpectedFile> want = ru->ExpectedABFile(name);
    ASSERT_TRUE(want.has_value());
    EXPECT_EQ(want->size, static_cast<std::int32_t>(fs::file_size(e.path())));
    EXPECT_EQ(want->md5, *util::Md5OfFile(e.path()));
  }
  EXPECT_EQ(ResourceUpdateModule::ABNameAndMD5List().size(), served);
  EXPECT_EQ(packed.serverFiles, served + 3);
  EXPECT_TRUE(ResourceUpdateModule::ABNameAndMD5List().count("lua_patch"));

  // The manifest bundle the list names opens with the client's reader and
  // lists every bundle of the list; once in place it passes the list's check.
  std::shared_ptr<assets::AssetBundleManifest> manifest =
      ResourceUpdateModule::LoadABManifestFromFile(tmp.str(Served(platform)));
  ASSERT_NE(manifest, nullptr);
  for (const std::string& b : manifest->GetAllAssetBundles())
    EXPECT_TRUE(ResourceUpdateModule::ABNameAndMD5List().count(b)) << b;
  EXPECT_EQ(manifest->GetAllAssetBundles().size() + 1, served);
  EXPECT_FALSE(ResourceUpdateModule::CheckAssetBundleManifestFileMD5(false));
  tmp.Write(Local(platform), tmp.Read(Served(platform)));
  EXPECT_TRUE(ResourceUpdateModule::CheckAssetBundleManifestFileMD5(false));
}

TEST_F(UpdateServer, EachSidesClientVersionBundleCarriesItsVersionAndAddress) {
  struct Case {
    const char* side;
    const char* version;
  } cases[] = {{"package", "1.0.0"}, {"server", "1.0.2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    std::unique_ptr<assets::Bundle> b =
        assets::Bundle::LoadFromFile(tmp.str(std::string("server/upd/") + c.side + "/" + platform + "/lua_config_client"));
    ASSERT_NE(b, nullptr);
    std::string text;
    ASSERT_TRUE(launch::ReadClientJsonTextFromAB(*b, text));
    launch::ClientVersionRecord r;
    ASSERT_TRUE(launch::ParseClientVersionJson(text, r));
    EXPECT_EQ(r.version, c.version);
    EXPECT_EQ(r.urls, server.BaseUrl() + "upd/server");
  }
  // The bundle of the server's side is what the client's version fetch takes.
  ru->TryDownloadClientVersionFile();
  ASSERT_TRUE(FramesUntil([this] { return ru->isClientFileDown(); }));
  launch::ClientVersionRecord pending;
  ASSERT_TRUE(launch::ParseClientVersionJson(tmp.Read(Local("client.jsonNew")), pending));
  EXPECT_EQ(pending.version, "1.0.2");
}

// The client version bundle is fetched before the file list, unproven: its
// text became the client's configuration at the end of the update, the file
// server address in it too, whatever bundle the signed list named.
TEST_F(UpdateServer, TheServersClientVersionIsTakenOnlyWhenTheSignedListNamesItsBundle) {
  const std::string listed = tmp.Read(Served("lua_config_client"));
  std::string text;
  {
    std::unique_ptr<assets::Bundle> b = assets::Bundle::LoadFromFile(tmp.str(Served("lua_config_client")));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(launch::ReadClientJsonTextFromAB(*b, text));
  }
  // The same table, sending the client to another file server.
  const std::string address = server.BaseUrl() + "upd/server";
  const std::string elsewhere = "http://elsewhere.example/";
  std::string forgedText = text;
  for (std::size_t at; (at = forgedText.find(address)) != std::string::npos;)
    forgedText.replace(at, address.size(), elsewhere);
  ASSERT_NE(forgedText, text);
  assets::BundleWriter w("lua_config_client");
  w.AddAsset(ResourceUpdateModule::ClientJsonAssetName, "text", forgedText);
  ASSERT_TRUE(w.Write(tmp.str("forged")));
  const std::string forged = tmp.Read("forged");

  struct Case {
    const char* what;
    const std::string* servedBundle;
    bool promoted;
  } cases[] = {
      {"the bundle the list names", &listed, true},
      {"a bundle the list does not name", &forged, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fs::remove_all(tmp.path() / "persist");
    ru->SetUrl(address);
    tmp.Write(Served("lua_config_client"), *c.servedBundle);
    ResourceUpdateModule::InstallResourceUpdateLayer();
    const std::string urlBefore = config::Client::FileServerUrl();
    // The update's steps as the launcher and the bundle system take them:
    // the client version, the file list, the server's manifest, the end.
    ru->SetClientVersionType(launch::ClientVersionNewType::SPathNew);
    ru->TryDownloadClientVersionFile();
    ASSERT_TRUE(FramesUntil([this] { return ru->isClientFileDown(); }));
    ru->TryDownloadFileTxt(true);
    ASSERT_TRUE(FramesUntil([this] { return ru->CheckFileTxtMD5Ok(); }));
    std::string savedName;
    ResourceUpdateModule::SaveNetAssetBundleManifestToCache(tmp.Read(Served(platform)), savedName);
    ASSERT_TRUE(ResourceUpdateModule::NewManifestSaved);
    assets::ResourceUpdate().RefreshClientData();
    EXPECT_EQ(tmp.Read(Local(platform)), tmp.Read(Served(platform)));
    if (c.promoted) {
      EXPECT_EQ(tmp.Read(Local("client.json")), text);
      EXPECT_EQ(config::Client::Version(), "1.0.2");
      EXPECT_EQ(config::Client::FileServerUrl(), address);
    } else {
      EXPECT_FALSE(fs::exists(tmp.path() / Local("client.json")));
      EXPECT_EQ(config::Client::FileServerUrl(), urlBefore);
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "is not the lua_config_client the file list names; "
                                                       "client.jsonNew is not promoted"));
    }
  }
}

// The packer copies the client table to set its version: a table nested
// some hundred thousand deep ran the tool's stack out. It is refused with
// the reason, and nothing of that side is written.
TEST_F(UpdateServer, AClientTableNestedTooDeepIsRefusedWithTheReason) {
  const int depth = 100000;
  tmp.Write("newer/config/client/client.json",
            "{\"id\": [1], \"deep\": " + std::string(depth, '[') + std::string(depth, ']') + "}");
  assets::UpdatePackOptions o;
  o.platform = platform;
  o.shippedDir = std::string(ZQ_SOURCE_DIR) + "/data";
  o.newerDir = tmp.str("newer");
  o.outDir = tmp.str("deep");
  o.privateKeyPem = SigningKey().privatePem;
  const assets::UpdatePackResult r = assets::PackUpdate(o);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], tmp.str("newer") + "/config/client/client.json nests deeper than 256 levels");
  EXPECT_FALSE(fs::exists(tmp.path() / "deep/server"));
}

TEST_F(UpdateServer, AListWhoseSignatureFailsIsNeverTrusted) {
  const std::string good = tmp.Read(Served("files.txt.sig"));
  std::string flipped = good;
  flipped[0] = flipped[0] == '0' ? '1' : '0';
  const auto other = *assets::GenerateSigningKeyPair();
  struct Case {
    const char* what;
    std::optional<std::string> signature;  // nullopt: none served
    std::string publicKey;
    const char* logged;
  } cases[] = {
      {"signature changed", flipped, SigningKey().publicHex, "the signature does not match the list"},
      {"no signature served", std::nullopt, SigningKey().publicHex, "Failed to load /"},
      {"signed with another key", *assets::SignDetached(other.privatePem, tmp.Read(Served("files.txt"))),
       SigningKey().publicHex, "the signature does not match the list"},
      {"client trusts another key", good, other.publicHex, "the signature does not match the list"},
      {"client has no key", good, "", "no public key is configured"},
      {"garbage signature", std::string("not hex\n"), SigningKey().publicHex, "not 128 hexadecimal digits"},
      {"empty signature file", std::string(), SigningKey().publicHex, "not 128 hexadecimal digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ru->SetUrl(server.BaseUrl() + "upd/server");
    config::Client::Config().FileListPublicKey = c.publicKey;
    fs::remove(tmp.path() / Served("files.txt.sig"));
    if (c.signature) tmp.Write(Served("files.txt.sig"), *c.signature);
    const std::size_t before = server.RequestCount("upd/server/" + platform + "/files.txt");
    ru->TryDownloadFileTxt(true);
    ASSERT_TRUE(FramesUntil([] { return BoxText() != "<no box>"; }));
    EXPECT_FALSE(ru->CheckFileTxtMD5Ok());
    if (c.signature) {
      // Six fetches, each refused, then the player is asked; no digest stays.
      EXPECT_EQ(BoxText(), "Failed to load CheckFileTxtMD5Ok. Please try again!");
      EXPECT_EQ(server.RequestCount("upd/server/" + platform + "/files.txt") - before, 6u);
      EXPECT_TRUE(log.Contains(engine::LogType::Error, c.logged));
      EXPECT_TRUE(log.Contains(engine::LogType::Error, "is refused"));
      EXPECT_TRUE(ResourceUpdateModule::ABNameAndMD5List().empty());
    } else {
      EXPECT_EQ(BoxText(), "Failed to load /" + platform + "/files.txt.sig. Please try again!");
    }
  }
  // The right signature back in place: the player's OK ends the cycle proven.
  tmp.Write(Served("files.txt.sig"), good);
  config::Client::Config().FileListPublicKey = SigningKey().publicHex;
  PressOk();
  ASSERT_TRUE(FramesUntil([this] { return ru->CheckFileTxtMD5Ok(); }));
  EXPECT_FALSE(ResourceUpdateModule::ABNameAndMD5List().empty());
}

TEST_F(UpdateServer, TheArchiveFormHoldsThePackageWhole) {
  const fs::path zips = tmp.path() / ("server/upd/package_zip/" + platform);
  const std::string info = tmp.Read("server/upd/package_zip/" + platform + "/zipinfo.txt");
  std::vector<std::string> lines = util::Split(info, '\n');
  ASSERT_GE(lines.size(), 3u);
  const std::size_t entries = std::stoul(lines[0]);
  EXPECT_EQ(entries, packed.shippedFiles);
  EXPECT_EQ(std::stoul(lines[1]), packed.archives);
  EXPECT_EQ(packed.archives, (entries + 6) / 7);
  // No manifest bundle lies in the archive form's folder: the client takes it
  // for a package of archives. Beside the archives lies the package's client
  // version bundle, which a start reads before anything is unpacked.
  EXPECT_FALSE(fs::exists(zips / (platform)));
  std::set<std::string> beside;
  for (const auto& e : fs::directory_iterator(zips)) beside.insert(e.path().filename().string());
  std::set<std::string> expected = {"zipinfo.txt", "lua_config_client"};
  for (std::size_t i = 0; i < packed.archives; ++i) expected.insert(lines[2 + i]);
  EXPECT_EQ(beside, expected);
  EXPECT_EQ(tmp.Read("server/upd/package_zip/" + platform + "/lua_config_client"),
            tmp.Read("server/upd/package/" + platform + "/lua_config_client"));
  ResourceUpdateModule::SetPackagedFolder(tmp.str("server/upd/package_zip"));
  launch::ClientVersionRecord record;
  ASSERT_TRUE(ResourceUpdateModule::LoadVersionFileFromLocalABFile(record));
  EXPECT_EQ(record.version, "1.0.0");
  for (std::size_t i = 0; i < packed.archives; ++i)
    assets::ZipHelper::UnZip((zips / lines[2 + i]).string(), tmp.str("unpacked"), true);
  const fs::path pkg = tmp.path() / ("server/upd/package/" + platform);
  std::size_t seen = 0;
  for (const auto& e : fs::directory_iterator(pkg)) {
    ++seen;
    EXPECT_EQ(tmp.Read("unpacked/" + e.path().filename().string()), tmp.Read(e.path().lexically_relative(tmp.path()).string()))
        << e.path();
  }
  EXPECT_EQ(seen, entries);
}

}  // namespace
}  // namespace launch_test
