// The package and download folders and the folder each bundle is read from,
// against a real bundle module with a real manifest.
#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "launch_fixture.h"

namespace launch_test {
namespace {

using launch::ClientVersionNewType;
using launch::DataLoadModeEnum;
using launch::ResourceUpdateModule;

class UpdatePaths : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    ResourceUpdateModule::SetPackagedFolder(tmp.str("packed"));
  }
  void TearDown() override {
    assets::AssetBundleModule::Destroy();
    LaunchTest::TearDown();
  }
  static void LoadManifest() {
    assets::AssetBundleModule::Initialize();
    assets::AssetBundleModule::GetInst()->SetManifest(
        assets::AssetBundleManifest::Parse(R"({"format":1,"bundles":[{"name":"lua","dependencies":[]}]})"));
  }
};

TEST_F(UpdatePaths, FoldersAreThePackageAndTheDataFoldersAssetsWithThePlatformInside) {
  EXPECT_EQ(ResourceUpdateModule::SPath_Url(), tmp.str("packed") + "/");
  EXPECT_EQ(ResourceUpdateModule::DPath_Url(), tmp.str("persist") + "/zqprj/assets/");
  EXPECT_EQ(ResourceUpdateModule::PlatformName(), "Windows");
  EXPECT_EQ(ResourceUpdateModule::DPath_Url_WithPlatformName(), tmp.str("persist") + "/zqprj/assets/Windows");
  EXPECT_EQ(ResourceUpdateModule::DPath_Url_WithPlatformNameWithBackSlant(),
            tmp.str("persist") + "/zqprj/assets/Windows/");

  // The platform variants are taken when a module wakes: unset before.
  ResourceUpdateModule::ResetForTests();
  EXPECT_EQ(ResourceUpdateModule::PlatformName(), "");
  EXPECT_EQ(ResourceUpdateModule::DPath_Url_WithPlatformName(), "");
  // The package folder defaults to the engine's data folder.
  EXPECT_EQ(ResourceUpdateModule::SPath_Url(), engine::Application::dataPath() + "/");
}

TEST_F(UpdatePaths, EachBundleReadsFromTheFolderItsModeTypeAndListsGive) {
  enum Where { S, D, Nowhere };
  struct Case {
    DataLoadModeEnum mode;
    ClientVersionNewType type;
    const char* name;
    bool inS, inD, manifest;
    Where expected;
  } cases[] = {
      // An archive package reads everything, the manifest included, from the download folder.
      {DataLoadModeEnum::ZipMode, ClientVersionNewType::SPathNew, "Windows", false, false, false, D},
      {DataLoadModeEnum::ZipMode, ClientVersionNewType::None, "lua", true, false, false, D},
      // The platform manifest follows the client version in use, loaded manifest or not.
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::None, "Windows", false, false, false, S},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::SPathNew, "Windows", false, true, true, S},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::DPathNew, "Windows", true, false, false, D},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::ServerNew_SPath, "Windows", false, false, false, D},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::ServerNew_DPath, "WindowsNew", false, false, false, D},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::SPathNew, "WindowsNew", false, false, false, S},
      // Without a loaded manifest no other bundle has a folder.
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::SPathNew, "lua", true, true, false, Nowhere},
      // The package list wins; a bundle in neither list reads packaged.
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::DPathNew, "lua", true, true, true, S},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::DPathNew, "lua", false, true, true, D},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::DPathNew, "lua", true, false, true, S},
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::DPathNew, "lua", false, false, true, S},
      // Names match exactly.
      {DataLoadModeEnum::SPathABMode, ClientVersionNewType::DPathNew, "Lua", false, true, true, S},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.name) + " mode " + std::to_string(static_cast<int>(c.mode)) + " type " +
                              launch::ClientVersionNewTypeName(c.type) + (c.inS ? " S" : "") + (c.inD ? " D" : "") +
                              (c.manifest ? " manifest" : "");
    assets::AssetBundleModule::Destroy();
    if (c.manifest) LoadManifest();
    log.Clear();
    ResourceUpdateModule::DataLoadMode = c.mode;
    ru->SetClientVersionType(c.type);
    ru->LoadFromSPathABFileList = c.inS ? std::vector<std::string>{"shaders", "lua"} : std::vector<std::string>{};
    ru->LoadFromDPathABFileList = c.inD ? std::vector<std::string>{"lua"} : std::vector<std::string>{};
    const std::string expected = c.expected == S   ? ResourceUpdateModule::SPath_Url()
                                 : c.expected == D ? ResourceUpdateModule::DPath_Url()
                                                   : std::string();
    EXPECT_EQ(ResourceUpdateModule::GetDataReadPath(c.name), expected) << label;
    EXPECT_EQ(log.Contains(engine::LogType::Error, std::string("[AssetBundleLoad]not load manifest:") + c.name),
              c.expected == Nowhere)
        << label;
  }
}

// The login screen releases the module; bundles opened after that still read
// from the folders of its last check, until another module wakes.
TEST_F(UpdatePaths, AfterTheModuleIsReleasedTheFoldersOfItsLastCheckStand) {
  ResourceUpdateModule::DataLoadMode = DataLoadModeEnum::SPathABMode;
  LoadManifest();
  ru->SetClientVersionType(ClientVersionNewType::ServerNew_SPath);
  ru->LoadFromSPathABFileList = {"shaders"};
  ru->LoadFromDPathABFileList = {"lua", "shaders"};
  ru->ReleaseModule();
  engine::Engine::Get().Step(1.0f / 60);
  ASSERT_EQ(ResourceUpdateModule::GetInst(), nullptr);
  EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("lua"), ResourceUpdateModule::DPath_Url());
  EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("shaders"), ResourceUpdateModule::SPath_Url());
  EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("ui_common"), ResourceUpdateModule::SPath_Url());
  // The platform manifest (the fixture runs as a Windows player).
  EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("Windows"), ResourceUpdateModule::DPath_Url());

  // A module woken later answers from its own lists, empty before its check.
  ru = engine::GameObject::Create("ResourceUpdate")->AddComponent<launch::ResourceUpdateModule>();
  ru->playUpdateSequence = false;
  EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("lua"), ResourceUpdateModule::SPath_Url());
  EXPECT_EQ(ResourceUpdateModule::GetDataReadPath("Windows"), ResourceUpdateModule::SPath_Url());
}

TEST_F(UpdatePaths, ABundleLoadOpensTheFileInTheChosenFolder) {
  // The packaged and the downloaded copy differ; the lists decide which one opens.
  for (const char* folder : {"packed", "persist/zqprj/assets"}) {
    assets::BundleWriter w("lua");
    w.AddAsset("where.txt", "text", folder);
    ASSERT_TRUE(w.Write(tmp.str(std::string(folder) + "/Windows/lua")));
  }
  ResourceUpdateModule::DataLoadMode = DataLoadModeEnum::SPathABMode;
  LoadManifest();
  for (bool fromDownload : {false, true}) {
    ru->LoadFromDPathABFileList = fromDownload ? std::vector<std::string>{"lua"} : std::vector<std::string>{};
    const std::string dir = ResourceUpdateModule::GetDataReadPath("lua");
    auto b = assets::Bundle::LoadFromFile(dir + "Windows/lua");
    ASSERT_NE(b, nullptr);
    auto text = std::dynamic_pointer_cast<engine::TextAsset>(b->LoadAsset("where.txt"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), fromDownload ? "persist/zqprj/assets" : "packed");
  }
}

}  // namespace
}  // namespace launch_test
