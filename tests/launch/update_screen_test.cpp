// The update screen and the module's start as the logo scene's update object
// runs them: the built-in screen template, the start sequence, the screen's
// connection routine against the real file server, the cache-reset
// confirmation in a real message box, and the leftovers of a killed run.
#include <filesystem>

#include "assets/upper_layers.h"
#include "config/debug_config.h"
#include "core/main_behaviour.h"
#include "core/manager_types.h"
#include "core/names.h"
#include "engine/objects/scene.h"
#include "launch/install_launcher.h"
#include "launch/ui_res_update_panel.h"
#include "script/lua_behaviour.h"
#include "ui/root/install_root.h"
#include "engine/input/input.h"
#include "launch_fixture.h"

namespace launch_test {
namespace {

using launch::ResourceUpdateModule;
using launch::UI_ResUpdate_Panel_Update;
using launch::UIResUpdateStateEnum;
namespace fs = std::filesystem;

class UpdateScreen : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    engine::Object::Destroy(ru->gameObject());
    Frame();
    ru = nullptr;
    engine::SceneManager::RegisterScene(launch::kLoginScene, [] { engine::GameObject::Create("LoginScene"); });
    assets::ResourceManager::GetInst()->SetResourceLoadOk(true);
    ResourceUpdateModule::hooks().bootFramework = [this] { ++boots; };
    // The cache was built by this build: the start keeps it.
    engine::PlayerPrefs::SetString(ResourceUpdateModule::kVersionCodeKey, "7");
  }
  // The module as the logo scene's update object carries it.
  void StartModule() {
    Serve(LaunchFiles{});
    Package();
    if (HasFatalFailure()) return;
    module = engine::GameObject::Create("ResourceUpdate")->AddComponent<ResourceUpdateModule>();
    ASSERT_TRUE(FramesUntil([this] { return module->UpdatePanel() != nullptr; }));
    screen = module->UpdatePanel();
  }
  static std::string Local(const std::string& name) { return "persist/zqprj/assets/Windows/" + name; }
  static bool Shown(const engine::Component* c) { return c && c->gameObject()->activeSelf(); }

  ResourceUpdateModule* module = nullptr;
  UI_ResUpdate_Panel_Update* screen = nullptr;
  int boots = 0;
};

TEST_F(UpdateScreen, TheStartOpensTheScreenWhoseConnectionRoutineRunsTheLaunch) {
  StartModule();
  if (HasFatalFailure()) return;
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), launch::kLoginScene);
  EXPECT_EQ(ResourceUpdateModule::DataLoadMode, launch::DataLoadModeEnum::SPathABMode);
  EXPECT_EQ(module->ClientVersionType(), launch::ClientVersionNewType::SPathNew);
  EXPECT_EQ(screen->CurState(), UIResUpdateStateEnum::ConnectServer);
  EXPECT_EQ(screen->Text_LoadingDescribe->text(), Text(104));
  EXPECT_EQ(screen->Text_ResetCache->text(), Text(109));
  EXPECT_TRUE(log.Contains("[ResUpdate] Connecting..."));
  EXPECT_FALSE(screen->m_RootObjs.front()->activeSelf());  // hidden until connected
  // The connection step lasts at least one second: the bar reaches 0.9, then 1.
  ASSERT_TRUE(FramesUntil([this] { return boots == 1; }));
  EXPECT_GE(screen->ProcessBar(), 0.9f);
  Frames(3);
  EXPECT_FLOAT_EQ(screen->ProcessBar(), 1.0f);
  EXPECT_TRUE(screen->m_RootObjs.front()->activeSelf());
  EXPECT_EQ(screen->CurState(), UIResUpdateStateEnum::ResTryUpdate);  // the resources were loaded already
  EXPECT_EQ(engine::PlayerPrefs::GetString(ResourceUpdateModule::kVersionCodeKey), "7");
  EXPECT_EQ(module->ConnectRuns(), 1);
}

TEST_F(UpdateScreen, EachStateShowsItsOwnPartsAndTexts) {
  StartModule();
  if (HasFatalFailure()) return;
  struct Case {
    UIResUpdateStateEnum state;
    bool describe, speed, bar, fileName;
  };
  const Case cases[] = {
      {UIResUpdateStateEnum::ConnectServer, true, false, true, false},
      {UIResUpdateStateEnum::FirstRunUnzip, true, false, true, true},
      {UIResUpdateStateEnum::VerifyFiles, true, false, true, true},
      {UIResUpdateStateEnum::ResTryUpdate, true, false, true, false},
      {UIResUpdateStateEnum::ResUpdating, true, true, true, false},
      {UIResUpdateStateEnum::LoadResource, true, false, false, false},
      {UIResUpdateStateEnum::None, false, false, false, false},
      {UIResUpdateStateEnum::ForceUpdate, false, false, false, false},
      {UIResUpdateStateEnum::CloseServer, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(launch::UIResUpdateStateName(c.state));
    screen->ChangeState(c.state);
    EXPECT_EQ(Shown(screen->Text_LoadingDescribe.get()), c.describe);
    EXPECT_EQ(Shown(screen->Text_LoadingSpeed.get()), c.speed);
    EXPECT_EQ(screen->m_ObjProcessBar->activeSelf(), c.bar);
    EXPECT_EQ(Shown(screen->Text_LoadingFileName.get()), c.fileName);
  }
  // The text lines follow the state; a forced update changes none.
  screen->ChangeState(UIResUpdateStateEnum::ResUpdating);
  screen->SetText("a", "b");
  EXPECT_EQ(screen->Text_LoadingSpeed->text(), "b");
  screen->ChangeState(UIResUpdateStateEnum::None);
  screen->SetText("c", "d");
  EXPECT_EQ(screen->Text_LoadingDescribe->text(), "c");
  EXPECT_EQ(screen->Text_LoadingFileName->text(), "d");
  screen->ChangeState(UIResUpdateStateEnum::ForceUpdate);
  screen->SetText("e", "f");
  EXPECT_EQ(screen->Text_LoadingDescribe->text(), "c");
  screen->ChangeState(UIResUpdateStateEnum::ConnectServer);
  screen->SetText("g", "h");
  EXPECT_EQ(screen->Text_LoadingDescribe->text(), "g");
  EXPECT_EQ(screen->Text_LoadingFileName->text(), "d");
}

TEST_F(UpdateScreen, StartingTheConnectionAgainStopsTheOneStillRunning) {
  StartModule();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(screen->ConnectRunning());
  module->ReConnectServerAndDownload();
  module->ReConnectServerAndDownload();
  EXPECT_EQ(module->ConnectRuns(), 3);
  ASSERT_TRUE(FramesUntil([this] { return boots > 0; }));
  Frames(30);
  // Three starts, one launch: the stopped routines never reach the boot.
  EXPECT_EQ(boots, 1);
}

TEST_F(UpdateScreen, ConfirmingTheCacheResetDeletesEverythingBeforeTheLaunchRestarts) {
  StartModule();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(FramesUntil([this] { return boots == 1; }));
  tmp.Write(Local("client.json"), "{}");
  tmp.Write(Local("ui/login"), "bundle");
  engine::PlayerPrefs::SetInt(ResourceUpdateModule::kMiniClientKey, 1);
  engine::PlayerPrefs::SetString("decrypt_to_dpath_finish", "1");
  engine::PlayerPrefs::SetString("LastServer", "3");

  // Cancel: the cache stays and the pictures play again.
  screen->Button_ResetCache->Press();
  EXPECT_EQ(BoxText(), Text(110));
  EXPECT_TRUE(module->IsLoadingImagePaused());
  ui::UI_MessageBox_Update* box = Box();
  box->Resolve(box->btn_cancel)->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_FALSE(module->IsLoadingImagePaused());
  EXPECT_TRUE(fs::exists(tmp.path() / Local("ui/login")));
  EXPECT_EQ(module->ConnectRuns(), 1);

  // Confirm: files (subfolders too) and preferences are gone when the
  // connection routine starts again, in the same call.
  screen->Button_ResetCache->Press();
  int runsBefore = module->ConnectRuns();
  bool cleanAtRestart = false;
  ResourceUpdateModule::hooks().bootFramework = [&] { ++boots; };
  PressOk();
  cleanAtRestart = !fs::exists(tmp.path() / Local("client.json")) && !fs::exists(tmp.path() / Local("ui")) &&
                   !engine::PlayerPrefs::HasKey(ResourceUpdateModule::kMiniClientKey) &&
                   !engine::PlayerPrefs::HasKey("decrypt_to_dpath_finish") &&
                   !engine::PlayerPrefs::HasKey(ResourceUpdateModule::kVersionCodeKey);
  EXPECT_EQ(module->ConnectRuns(), runsBefore + 1);
  EXPECT_TRUE(cleanAtRestart);
  EXPECT_TRUE(module->IsResetting);
  EXPECT_FALSE(module->IsContinueDownloadABFile);
  EXPECT_EQ(engine::PlayerPrefs::GetString("LastServer"), "3");
  EXPECT_EQ(module->UITexts().front(), Text(104));
}

// The player resets the cache on the update screen once the resources of
// the launch are loaded (the screen waits for the privacy answer), and the
// server list now turns this client away: the launch that starts over must
// stand on the forced update. The load the first round finished does not
// count for it, or the client would go on to the login screen unchecked.
TEST_F(UpdateScreen, AForcedUpdateAfterACacheResetIsNotLetThroughByTheLoadOfTheRoundBefore) {
  StartModule();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(FramesUntil([this] { return boots == 1; }));
  ASSERT_TRUE(module->isDown());
  LaunchFiles tooOld;
  tooOld.serverList = R"({"id":1,"name":"list","version_min":"1.6.0","version_max":"2.0.0","servers":[]})";
  Serve(tooOld);
  if (HasFatalFailure()) return;

  screen->Button_ResetCache->Press();
  ASSERT_EQ(BoxText(), Text(110));
  PressOk();
  ASSERT_TRUE(FramesUntil([this] { return screen->CurState() == UIResUpdateStateEnum::ForceUpdate; }))
      << "the launch that started over did not reach the forced update";
  Frames(30);
  EXPECT_EQ(screen->CurState(), UIResUpdateStateEnum::ForceUpdate);
  EXPECT_EQ(boots, 1) << "the launch went on past the forced update to the framework's boot";
  EXPECT_TRUE(screen->ConnectRunning()) << "the launch that must stand on the forced update has ended";
}

// The screen's buttons are bound as every panel's buttons are: a tap, sent
// through the real UI as a player's finger, runs the button's handler and
// then plays the button's click sound (201 without a sound id of its own).
TEST_F(UpdateScreen, ATapOnAButtonRunsItsHandlerAndPlaysTheClickSound) {
  ui::InstallUiRoot();  // as the client's wiring does: panels open under the UI root
  StartModule();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(FramesUntil([this] { return boots == 1; }));  // the content is shown
  std::vector<std::string> heard;  // "<box on screen when the sound played>:<id>"
  script::LuaBehaviour::SetSoundPlayer([&heard](engine::Object*, int type, int id) {
    EXPECT_EQ(type, script::LuaBehaviour::kSoundTypeSE);
    heard.push_back(BoxText() + ":" + std::to_string(id));
  });
  core::AppFacade::Instance().AddManager("AudioMgr", engine::GameObject::Create("Audio"));
  EXPECT_NE(screen->gameObject()->GetComponent<script::LuaBehaviour>(), nullptr);

  ASSERT_TRUE(engine::Input::InjectTapOn(screen->Button_ResetCache->gameObject()));
  Frames(2);
  EXPECT_EQ(BoxText(), Text(110));
  // The handler ran first (the box was up when the sound played).
  EXPECT_EQ(heard, (std::vector<std::string>{Text(110) + ":201"}));
  Box()->Resolve(Box()->btn_cancel)->GetComponent<engine::Button>()->Press();
  script::LuaBehaviour::SetSoundPlayer({});
}

// The login screen's release: the screen closes, and with the module goes
// the object named "ResourceUpdate", whether it carries the module or not.
TEST_F(UpdateScreen, ReleasingTheModuleDestroysTheResourceUpdateObject) {
  StartModule();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(FramesUntil([this] { return boots == 1; }));
  engine::Ref<engine::GameObject> own(module->gameObject());
  engine::Ref<engine::GameObject> panel(screen->gameObject());
  module->ReleaseModule();
  EXPECT_EQ(module->UpdatePanel(), nullptr);
  EXPECT_TRUE(own);  // destroyed at the end of the frame
  Frame();
  EXPECT_FALSE(own);
  EXPECT_EQ(engine::GameObject::Find("ResourceUpdate"), nullptr);
  EXPECT_EQ(ResourceUpdateModule::GetInst(), nullptr);
  EXPECT_TRUE(!panel || !panel->activeInHierarchy());

  // A module on another object takes the named object along and leaves its own.
  engine::Ref<engine::GameObject> named(engine::GameObject::Create("ResourceUpdate"));
  engine::Ref<engine::GameObject> holder(engine::GameObject::Create("Holder"));
  auto* other = holder->AddComponent<ResourceUpdateModule>();
  other->playUpdateSequence = false;
  Frame();
  other->ReleaseModule();
  Frame();
  EXPECT_FALSE(named);
  EXPECT_TRUE(holder);
  EXPECT_EQ(holder->GetComponent<ResourceUpdateModule>(), nullptr);
}

TEST_F(UpdateScreen, TemporaryFilesOfAKilledRunAreRemovedAtStart) {
  tmp.Write(Local("lua_base.tmp123456"), "half");
  tmp.Write(Local("ui/login.tmp9"), "half");
  tmp.Write(Local("files_verify.txt.tmp42"), "half");
  tmp.Write(Local("ui/.big.bin.unzip4242.tmp"), "half");  // an unpack's entry cut short
  tmp.Write(Local("keep.tmpl"), "mine");
  tmp.Write(Local("ui/kept"), "bundle");
  StartModule();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(fs::exists(tmp.path() / Local("lua_base.tmp123456")));
  EXPECT_FALSE(fs::exists(tmp.path() / Local("ui/login.tmp9")));
  EXPECT_FALSE(fs::exists(tmp.path() / Local("files_verify.txt.tmp42")));
  EXPECT_FALSE(fs::exists(tmp.path() / Local("ui/.big.bin.unzip4242.tmp")));
  EXPECT_TRUE(fs::exists(tmp.path() / Local("keep.tmpl")));
  EXPECT_TRUE(fs::exists(tmp.path() / Local("ui/kept")));
  EXPECT_TRUE(log.Contains("[ResUpdate] removed 4 temporary file(s) of an earlier run"));
}

TEST_F(UpdateScreen, ARedownloadNeverMakesASecondGameManager) {
  ResourceUpdateModule::hooks().bootFramework = nullptr;  // the module's own boot
  core::ManagerTypes::ResetToDefaults();
  StartModule();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(FramesUntil([] { return engine::GameObject::Find("GameManager") != nullptr; }));
  Frames(3);
  module->ReDownload();
  assets::ResourceManager::GetInst()->SetResourceLoadOk(true);
  Frames(30);
  EXPECT_EQ(engine::GameObject::FindObjectsOfType<core::Main>(true).size(), 1u);
  core::AppFacade::ResetForTests();
}

// The link buttons and the download-and-start reach the screen through the
// module; without a screen the module's calls do nothing.
TEST_F(UpdateScreen, TheModuleForwardsTheLinkButtonsAndTheDownloadToTheScreen) {
  ResourceUpdateModule* bare = engine::GameObject::Create("Holder")->AddComponent<ResourceUpdateModule>();
  bare->playUpdateSequence = false;
  bare->SetShowJumpButton(true);
  bare->TryDownload();
  EXPECT_EQ(bare->UpdatePanel(), nullptr);
  engine::Object::Destroy(bare->gameObject());
  Frame();

  StartModule();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(FramesUntil([this] { return boots == 1; }));
  auto shown = [this] {
    return screen->Button_Jump[0]->gameObject()->activeSelf() && screen->Button_Jump[1]->gameObject()->activeSelf();
  };
  auto hidden = [this] {
    return !screen->Button_Jump[0]->gameObject()->activeSelf() && !screen->Button_Jump[1]->gameObject()->activeSelf();
  };
  // The switch at 0: the buttons stay hidden.
  module->SetShowJumpButton(true);
  EXPECT_TRUE(hidden());
  module->SetLoadingImageState(2, "", "", 4);
  module->SetShowJumpButton(true);
  EXPECT_TRUE(shown());
  module->SetShowJumpButton(false);
  EXPECT_TRUE(hidden());

  // The download-and-start runs once more; the routines of the module go on.
  auto waitForever = []() -> engine::Routine {
    for (;;) co_await engine::NextFrame{};
  };
  engine::RoutineHandle onModule = module->StartRoutine(waitForever());
  const int runs = module->ConnectRuns();
  module->TryDownload();
  EXPECT_EQ(screen->CurState(), UIResUpdateStateEnum::ResTryUpdate);
  ASSERT_TRUE(FramesUntil([this] { return boots == 2; }));
  EXPECT_TRUE(onModule.running());
  EXPECT_EQ(module->ConnectRuns(), runs);
  module->StopRoutine(onModule);
}

// The link buttons start with the client configuration's two default links;
// the debug file's non-empty links replace them one by one, and a tap on a
// shown link button opens its link.
TEST_F(UpdateScreen, TheLinkButtonsStartWithTheConfiguredDefaultLinks) {
  config::Client::Config().LoadingJumpUrl1 = "https://social.example/zq";
  config::Client::Config().LoadingJumpUrl2 = "https://zq.example/dl";
  ui::InstallUiRoot();
  StartModule();
  if (HasFatalFailure()) return;
  EXPECT_EQ(screen->m_JumpUrls[0], "https://social.example/zq");
  EXPECT_EQ(screen->m_JumpUrls[1], "https://zq.example/dl");
  ASSERT_TRUE(FramesUntil([this] { return boots == 1; }));  // the content is shown
  module->SetLoadingImageState(1, "", "https://other.example/dl", 4);
  EXPECT_EQ(screen->m_JumpUrls[0], "https://social.example/zq");
  EXPECT_EQ(screen->m_JumpUrls[1], "https://other.example/dl");
  module->SetShowJumpButton(true);
  Frames(1);
  ASSERT_TRUE(engine::Input::InjectTapOn(screen->Button_Jump[0]->gameObject()));
  Frames(2);
  EXPECT_EQ(engine::Application::lastOpenedURL(), "https://social.example/zq");
  ASSERT_TRUE(engine::Input::InjectTapOn(screen->Button_Jump[1]->gameObject()));
  Frames(2);
  EXPECT_EQ(engine::Application::lastOpenedURL(), "https://other.example/dl");
}

// The links come from the group's debug file on the file server: a tap
// hands only a web page or a store to the platform, as the notices' links
// do; any other address is refused with a line naming it.
TEST_F(UpdateScreen, ALinkButtonOpensOnlyWebAndStoreLinksFromTheDebugFile) {
  ui::InstallUiRoot();
  StartModule();
  if (HasFatalFailure()) return;
  launch::InstallLauncher();
  ASSERT_TRUE(FramesUntil([this] { return boots == 1; }));  // the content is shown
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {{"file:///data/data/zq/shared_prefs/prefs.xml", false},
                        {"intent://pay#Intent;scheme=zq;end", false},
                        {"javascript:alert(1)", false},
                        {"market://details?id=zq", true},
                        {"https://example.org/a", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    log.Clear();
    engine::Application::OpenURL("https://before.example/");
    tmp.Write("debug.json", std::string(R"({"Res_loading_show_img_type":1,"Res_loading_show_button_type":1,)") +
                                R"("Res_loading_show_button_url_1":")" + c.url +
                                R"(","Res_loading_show_button_url_2":""})");
    ASSERT_TRUE(config::DebugConfig::Instance().Load((tmp.path() / "debug.json").string()));
    module->SetShowJumpButton(true);
    Frames(1);
    ASSERT_TRUE(engine::Input::InjectTapOn(screen->Button_Jump[0]->gameObject()));
    Frames(2);
    EXPECT_EQ(engine::Application::lastOpenedURL(), c.opens ? c.url : "https://before.example/");
    EXPECT_EQ(log.Contains(engine::LogType::Error, std::string("[ResUpdate] refused to open the link ") + c.url),
              !c.opens);
  }
}

// The group's debug switches start the screen's loading pictures with the
// button and interval they give; the bundle system pauses them while a failed
// download waits for the player and plays them again on the retry. Both reach
// the screen through what the launcher registers.
TEST_F(UpdateScreen, TheDebugSwitchesAndTheBundleSystemPlayAndPauseTheLoadingPictures) {
  StartModule();
  if (HasFatalFailure()) return;
  launch::InstallLauncher();
  screen->PausePlayLoadingImage();
  ASSERT_FALSE(screen->IsPlayingLoadingImage());
  tmp.Write("debug.json",
            R"({"Res_loading_show_img_type":1,"Res_loading_show_button_type":2,)"
            R"("Res_loading_show_button_url_1":"https://example.org/a","Res_loading_show_next_img_time":7})");
  ASSERT_TRUE(config::DebugConfig::Instance().Load((tmp.path() / "debug.json").string()));
  EXPECT_TRUE(screen->IsPlayingLoadingImage());
  EXPECT_EQ(screen->m_ShowJumpButtonType, 2);
  EXPECT_EQ(screen->m_JumpUrls[0], "https://example.org/a");
  EXPECT_FLOAT_EQ(screen->m_ShowNextLoadingImgTime, 7.0f);

  assets::IUpdateScreenLayer* fromBundles = assets::GetUpperLayers().updateScreen;
  ASSERT_NE(fromBundles, nullptr);
  fromBundles->PauseLoadingImage();
  EXPECT_FALSE(screen->IsPlayingLoadingImage());
  fromBundles->StartLoadingImage();
  EXPECT_TRUE(screen->IsPlayingLoadingImage());
}

// The screen's references and its picture interval come from the panel
// template: one whose first text line is another object than the shipped
// template's shows the connection text there.
TEST_F(UpdateScreen, TheTemplateGivesTheScreenItsObjectsAndItsPictureInterval) {
  fs::copy(std::string(ZQ_SOURCE_DIR) + "/data", tmp.path() / "data", fs::copy_options::recursive);
  const std::string file = "data/Resources/UIPrefab/UI_ResUpdate_Panel.prefab.json";
  std::string text = tmp.Read(file);
  for (auto [from, to] : {std::pair<std::string, std::string>{R"("Text_LoadingDescribe": "Root/Text_LoadingDescribe")",
                                                                R"("Text_LoadingDescribe": "Root/Text_LoadingFileName")"},
                          {R"("m_ShowNextLoadingImgTime": 2)", R"("m_ShowNextLoadingImgTime": 5)"}}) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  tmp.Write(file, text);
  engine::Application::SetDataPath(tmp.str("data"));
  StartModule();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(screen->Text_LoadingDescribe);
  EXPECT_EQ(screen->Text_LoadingDescribe->gameObject()->name(), "Text_LoadingFileName");
  EXPECT_EQ(screen->Text_LoadingDescribe->text(), Text(104));
  EXPECT_FLOAT_EQ(screen->m_ShowNextLoadingImgTime, 5.0f);
  // The others are the template's own.
  ASSERT_EQ(screen->m_RootObjs.size(), 1u);
  EXPECT_EQ(screen->m_RootObjs[0]->name(), "Root");
  EXPECT_EQ(screen->Button_Jump[1]->gameObject()->name(), "Button_Jump2");
  EXPECT_EQ(screen->Text_Jump[1]->gameObject()->transform()->parent()->gameObject()->name(), "Button_Jump2");
}

}  // namespace
}  // namespace launch_test
