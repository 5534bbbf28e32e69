// The local bundle check and the patch difference: each bundle of the main
// manifest against the package and download manifests' hashes and the file
// list's digest of the file on disk; the patch list, its size, and the gate,
// with the large-patch question in a real message box. Real files in a
// temporary folder.
#include <filesystem>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/file_util.h"
#include "assets/upper_layers.h"
#include "launch_fixture.h"
#include "util/md5.h"

namespace launch_test {
namespace {

using assets::Hash128;
using launch::ClientVersionNewType;
using launch::DataLoadModeEnum;
using launch::ResourceUpdateModule;
using launch::UIResUpdateStateEnum;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

Hash128 H(char digit) { return *Hash128::Parse(std::string(32, digit)); }
const Hash128 kMain = H('a');
const Hash128 kOld = H('b');

// A resource update that gives only the main manifest; the rest as without one.
class MainManifestOnly final : public assets::NoResourceUpdateLayer {
 public:
  explicit MainManifestOnly(std::shared_ptr<assets::AssetBundleManifest> m) : m_(std::move(m)) {}
  std::shared_ptr<assets::AssetBundleManifest> MainManifest() override { return m_; }

 private:
  std::shared_ptr<assets::AssetBundleManifest> m_;
};

class LocalCheck : public LaunchTest {
 protected:
  std::unique_ptr<MainManifestOnly> main_;
  static std::string Local(const std::string& name) { return "persist/zqprj/assets/Windows/" + name; }

  // The bundle system's main manifest: every bundle at the hash kMain.
  void Main(const Names& names) {
    auto m = std::make_shared<assets::AssetBundleManifest>();
    for (const std::string& n : names) {
      m->AddBundle(n, {});
      m->SetAssetBundleHash(n, kMain);
    }
    main_ = std::make_unique<MainManifestOnly>(m);
    assets::GetUpperLayers().resourceUpdate = main_.get();
    assets::AssetBundleModule::Initialize();
  }
  // A bundle file in the download folder and its line of the file list.
  struct File {
    std::string name;
    std::string content;   // "" = no file on disk
    std::string listed;    // the content the list's digest is of
    std::int32_t size = 0; // -1 = no size column
  };
  void Files(const std::vector<File>& files) {
    std::string list;
    for (const File& f : files) {
      if (!f.content.empty()) tmp.Write(Local(f.name), f.content);
      list += f.name + "|" + (f.size < 0 ? std::string("x") : std::to_string(f.size)) + "|" +
              util::Md5Hex(f.listed) + "\n";
    }
    tmp.Write(Local("files.txt"), list);
    SignList(Local("files.txt"));
    ASSERT_TRUE(ru->ParseFileTxt(""));
    ru->CheckFileTxtMD5(util::Md5Hex(list));
    ASSERT_TRUE(ru->CheckFileTxtMD5Ok());
  }
};

TEST_F(LocalCheck, EveryBundleGoesToTheListItsCopiesEarn) {
  Main({"s", "d", "gone", "bad", "none", "../escape"});
  Files({{"d", "dd", "dd"}, {"bad", "damaged", "bb"}, {"gone", "", "gg"}});
  ru->SPathABHashList = {{"s", kMain}, {"d", kOld}, {"none", kOld}, {"../escape", kMain}};
  ru->DPathABHashList = {{"d", kMain}, {"gone", kMain}, {"bad", kMain}, {"none", kOld}};
  for (ClientVersionNewType t : {ClientVersionNewType::SPathNew, ClientVersionNewType::ServerNew_DPath}) {
    SCOPED_TRACE(launch::ClientVersionNewTypeName(t));
    ru->SetClientVersionType(t);
    ru->CheckLocalPathABFileList();
    const bool s = t == ClientVersionNewType::SPathNew;
    EXPECT_EQ(ru->LoadFromSPathABFileList, s ? (Names{"Windows", "s"}) : (Names{"s"}));
    EXPECT_EQ(ru->LoadFromDPathABFileList, s ? (Names{"d"}) : (Names{"Windows", "d"}));
    EXPECT_EQ(ru->CannotFindABFileList(), (Names{"gone", "bad"}));
  }
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "\"../escape\" is unsafe and skipped"));
  ru->AddToCannotFindABPath("gone");
  ru->AddToCannotFindABPath("x");
  EXPECT_EQ(ru->CannotFindABFileList(), (Names{"gone", "bad", "x"}));
  EXPECT_TRUE(ru->CheckCannotFindABPath("x"));
  EXPECT_FALSE(ru->CheckCannotFindABPath("s"));
}

TEST_F(LocalCheck, ThePatchListsWhatNoGoodCopyCovers) {
  Main({"same", "changed_ok", "changed", "new", "gone"});
  Files({{"changed_ok", "ok", "ok", 2}, {"changed", "", "cc", 300}, {"new", "", "nn", -1}, {"gone", "", "gg", 40},
         {"same", "ss", "ss", 7}});
  ru->DPathABHashList = {{"same", kMain}, {"changed_ok", kOld}, {"changed", kOld}, {"gone", kMain}};
  ru->SetClientVersionType(ClientVersionNewType::ServerNew_DPath);
  ResourceUpdateModule::DataLoadMode = DataLoadModeEnum::SPathABMode;
  // The file of a bundle recorded with the current hash was deleted.
  ru->CheckLocalPathABFileList();
  ASSERT_EQ(ru->CannotFindABFileList(), (Names{"gone"}));
  ru->IsResetting = true;
  ru->CheckPatchABFileDiff();
  EXPECT_EQ(ru->PatchABFileDiffList(), (Names{"changed", "new", "gone"}));
  EXPECT_EQ(ru->NeedDownLoadAllSize(), 340);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "m_ABNameAndSizeList Dic Error:[new] can't find"));
  EXPECT_TRUE(ru->IsContinueDownloadABFile);
  EXPECT_FALSE(ru->IsResetting);
  // A changed bundle whose new file is already there and verified (fetched by
  // a run that stopped before the update's end) is not fetched again, and it
  // is read from the download folder, not from the package's older copy.
  EXPECT_TRUE(ru->CheckCanLoadFromDPath("changed_ok"));
  EXPECT_FALSE(ru->CheckCanLoadFromSPath("changed_ok"));

  // Downloaded, they are read from the download folder; the size stays.
  ru->SetPatchFileListToDPath();
  EXPECT_EQ(ru->LoadFromDPathABFileList, (Names{"Windows", "same", "changed_ok", "changed", "new", "gone"}));
  EXPECT_TRUE(ru->PatchABFileDiffList().empty());
  ru->SetPatchFileListToDPath();
  EXPECT_EQ(ru->LoadFromDPathABFileList.size(), 6u);
  EXPECT_EQ(ru->NeedDownLoadAllSize(), 340);
}

TEST_F(LocalCheck, TheReferenceFollowsTheVersionType) {
  Main({"a", "b"});
  Files({{"a", "", "aa", 1}, {"b", "", "bb", 2}});
  ru->SPathABHashList = {{"a", kMain}, {"b", kOld}};
  ru->DPathABHashList = {{"a", kOld}, {"b", kMain}};
  ResourceUpdateModule::DataLoadMode = DataLoadModeEnum::SPathABMode;
  struct Case {
    ClientVersionNewType type;
    Names missing;
    Names want;
    bool error;
  };
  const Case cases[] = {
      {ClientVersionNewType::ServerNew_SPath, {}, {"b"}, false},
      {ClientVersionNewType::ServerNew_DPath, {}, {"a"}, false},
      {ClientVersionNewType::DPathNew, {}, {}, true},
      {ClientVersionNewType::DPathNew, {"b"}, {"a", "b"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(launch::ClientVersionNewTypeName(c.type));
    log.Clear();
    ru->SetClientVersionType(c.type);
    for (const std::string& n : c.missing) ru->AddToCannotFindABPath(n);
    ru->CheckPatchABFileDiff();
    EXPECT_EQ(ru->PatchABFileDiffList(), c.want);
    EXPECT_TRUE(ru->IsContinueDownloadABFile);
    EXPECT_EQ(log.Contains(engine::LogType::Error, "CheckLocalABFileDiff Error: ClientVersionType=[DPathNew]"), c.error);
  }
}

TEST_F(LocalCheck, AComparisonWithoutManifestOrProvenListIsRefused) {
  ru->IsContinueDownloadABFile = true;
  ru->CheckPatchABFileDiff();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "AssetBundleModule.AssetBundleManifestObject == null"));
  Main({"a"});
  ru->CheckPatchABFileDiff();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "CheckFileTxtMD5Ok == false, Error!"));
  EXPECT_TRUE(ru->IsContinueDownloadABFile);
  EXPECT_TRUE(ru->PatchABFileDiffList().empty());
  // Without a manifest the local check lists only the platform manifest.
  assets::AssetBundleModule::Destroy();
  ru->CheckLocalPathABFileList();
  EXPECT_EQ(ru->LoadFromDPathABFileList, (Names{"Windows"}));
}

TEST_F(LocalCheck, ALargePatchIsPutToThePlayerWhenTheServerHasAnUpdateNotice) {
  struct Case {
    std::int32_t size;
    bool notice;
    bool asked;
  };
  const Case cases[] = {{1048575, true, false}, {1048576, true, true}, {50 * 1048576, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Fresh();
    Main({"big"});
    Files({{"big", "", "bb", c.size}});
    tmp.Write("notice.json", c.notice ? R"([{"type":2,"show":1,"messagebox":1}])" : "[]");
    ASSERT_TRUE(launch::NoticeManager::Instance().Load(tmp.str("notice.json")));
    ru->SetClientVersionType(ClientVersionNewType::ServerNew_DPath);
    ResourceUpdateModule::DataLoadMode = DataLoadModeEnum::SPathABMode;
    ru->CheckPatchABFileDiff();
    EXPECT_EQ(ru->PatchABFileDiffList(), (Names{"big"}));
    EXPECT_EQ(ru->IsContinueDownloadABFile, !c.asked);
    EXPECT_EQ(ru->IsLoadingImagePaused(), c.asked);
    if (!c.asked) {
      EXPECT_EQ(BoxText(), "<no box>");
      // Only the large patch without a question changes the screen.
      EXPECT_EQ(ru->UIState(), c.size >= 1048576 ? UIResUpdateStateEnum::ResUpdating : UIResUpdateStateEnum::None);
      continue;
    }
    EXPECT_EQ(BoxText(), "1.00MB file need to be updated\nplease make sure to have WIFI");
    PressOk();
    Frames(2);
    EXPECT_TRUE(ru->IsContinueDownloadABFile);
    EXPECT_FALSE(ru->IsLoadingImagePaused());
    EXPECT_EQ(ru->UIState(), UIResUpdateStateEnum::ResUpdating);
    EXPECT_EQ(ru->UITexts(), (Names{Text(201), "", ""}));
    EXPECT_TRUE(ru->ProcessBarShown());
  }
  EXPECT_EQ(Text(201), "Updating resource file...");
}

// The server's update notice whose message cannot be made (a broken
// pattern): the question is put in the built-in words, and the player's OK
// opens the gate as the notice's would have; the download never waits on a
// question nobody sees.
TEST_F(LocalCheck, ALargePatchWhoseUpdateNoticeCannotBeShownIsPutInTheBuiltInWords) {
  Main({"big"});
  Files({{"big", "", "bb", 3 * 1048576}});
  tmp.Write("notice.json", R"([{"type":2,"show":1,"messagebox":1,"stringconst":1,"content":"Get {1} MB?"}])");
  ASSERT_TRUE(launch::NoticeManager::Instance().Load(tmp.str("notice.json")));
  ru->SetClientVersionType(ClientVersionNewType::ServerNew_DPath);
  ResourceUpdateModule::DataLoadMode = DataLoadModeEnum::SPathABMode;
  ru->CheckPatchABFileDiff();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[Notice] the UpdateNotice notice cannot be shown"));
  EXPECT_FALSE(ru->IsContinueDownloadABFile);
  EXPECT_TRUE(ru->IsLoadingImagePaused());
  EXPECT_EQ(BoxText(), "3.00MB file need to be updated\nplease make sure to have WIFI");
  PressOk();
  Frames(2);
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_TRUE(ru->IsContinueDownloadABFile);
  EXPECT_FALSE(ru->IsLoadingImagePaused());
  EXPECT_EQ(ru->UIState(), UIResUpdateStateEnum::ResUpdating);
}

TEST_F(LocalCheck, TheZipComparisonWorksOnTheUnpackedFiles) {
  ResourceUpdateModule::DataLoadMode = DataLoadModeEnum::ZipMode;
  ru->SetClientVersionType(ClientVersionNewType::ServerNew_DPath);
  struct Case {
    bool mini;
    Names want;
    std::int32_t size;
  };
  const Case cases[] = {{false, {"changed_bad", "absent"}, 1}, {true, {"changed_bad", "sub/nod", "absent"}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mini);
    log.Clear();
    ru->SetIsMiniClient(c.mini);
    Main({"same", "changed_ok", "changed_bad", "sub/nod", "absent"});
    Files({{"same", "s", "s", 1}, {"changed_ok", "o", "o", 1}, {"changed_bad", "x", "b", 1}, {"sub/nod", "n", "n", 1},
           {"absent", "", "a", -1}});
    ru->DPathABHashList = {{"same", kMain}, {"changed_ok", kOld}, {"changed_bad", kOld}, {"absent", kOld}};
    ru->CheckPatchABFileDiff();
    EXPECT_EQ(ru->PatchABFileDiffList(), c.want);
    EXPECT_EQ(ru->NeedDownLoadAllSize(), c.size);
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "m_ABNameAndSizeList"));
  }
}

}  // namespace
}  // namespace launch_test
