// The client's boot through the launch and the resource update, end to end:
// the demo's package packed as shipped (1.0.0.1) and as a newer patch
// (1.0.0.2) by tools/demo_patch.sh, the patch and the launch files served by
// the real file server on a port the OS picks, every layer wired, frames run
// in-process until the launch stands at the login scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/resource_manager.h"
#include "audio/audio_manager.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "support/message_box.h"
#include "config/client_config.h"
#include "config/string_const.h"
#include "config/typed_prefs.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/names.h"
#include "core/startup_command.h"
#include "devtools/fileserver.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/resources/asset.h"
#include "engine/resources/prefs.h"
#include "engine/resources/resources.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "launch/config/notice_manager.h"
#include "launch/crash_reporter.h"
#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"
#include "launch/ui_res_update_panel.h"
#include "login/login_manager.h"
#include "lua/state.h"
#include "login/screens/ui_login_notice_panel_update.h"
#include "login/screens/ui_login_panel_update.h"
#include "net/net.h"
#include "script/lua_helper.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/sdk_manager.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/messagebox/ui_messagebox_update.h"
#include "ui/richtext/emoji_text.h"
#include "ui/root/ui_manager.h"
#include "ui/transitions/sorting_layer_controller.h"
#include "util/md5.h"
#include "update_fixture.h"

// Watched by the executable's allocation function (texture_memory_pixels_test.cpp).
extern thread_local std::size_t t_largestAllocationMade;

namespace {

namespace fs = std::filesystem;
using namespace client_test;

// "name|size|md5" lines of a list file.
std::map<std::string, std::string> ReadList(const fs::path& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    auto bar = line.find('|');
    if (bar == std::string::npos) continue;
    out[line.substr(0, bar)] = line.substr(line.rfind('|') + 1);
  }
  return out;
}

class UpdateBoot : public client_test::UpdateFixture {
 protected:
  void Serve(const std::string& relative, const std::string& text) { tmp.Write("demo/server/" + relative, text); }

  bool AtLogin() const {
    return log.Contains("[Login] the login screen is up") && core::GameManager::initialize;
  }
  bool FrameworkUp() const { return core::AppFacade::Instance().GetManagerObject(core::ManagerName::Game) != nullptr; }
  // The notice window the notice manager holds, or none.
  static login::UI_LoginNotice_Panel_Update* NoticeWindow() {
    return dynamic_cast<login::UI_LoginNotice_Panel_Update*>(launch::NoticeManager::Instance().HeldPanel());
  }

  std::size_t LineIndex(const std::string& text) const {
    const auto& lines = log.lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.find(text) != std::string::npos) return i;
    return lines.size();
  }

  fs::path DownloadFolder() const { return tmp.path() / "p" / "zqprj" / "assets" / "Android"; }

  // The install the update left: no temporary or pending copy, and every
  // downloaded bundle with the digest the server's list gives.
  void ExpectCleanInstall() {
    const auto served = ReadList(tmp.path() / "demo" / "server" / kAssets / "files.txt");
    std::set<std::string> bundles;
    for (const auto& e : fs::recursive_directory_iterator(DownloadFolder())) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
      EXPECT_EQ(name.find("New"), std::string::npos) << name;
      EXPECT_EQ(name.find("Back"), std::string::npos) << name;
      EXPECT_EQ(name.find(".pending"), std::string::npos) << name;
      if (name.rfind("files", 0) == 0 || name == "client.json") continue;
      bundles.insert(name);
      auto listed = served.find(name);
      ASSERT_NE(listed, served.end()) << name;
      EXPECT_EQ(util::Md5OfFile(e.path().string()).value_or(""), listed->second) << name;
    }
    std::set<std::string> expected(kChanged.begin(), kChanged.end());
    expected.insert("Android");
    EXPECT_EQ(bundles, expected);
  }

  // The server offers the shipped package in place of the patch (the
  // run's own signed lists): the client finds nothing to fetch. The patch
  // is kept aside for PublishThePatch.
  void ServeTheShippedPackage() {
    fs::rename(tmp.path() / "demo" / "server" / kAssets, tmp.path() / "demo" / "patch-aside");
    fs::copy(tmp.path() / "demo" / "shipped" / "Android", tmp.path() / "demo" / "server" / kAssets,
             fs::copy_options::recursive);
  }
  void PublishThePatch() {
    fs::remove_all(tmp.path() / "demo" / "server" / kAssets);
    fs::rename(tmp.path() / "demo" / "patch-aside", tmp.path() / "demo" / "server" / kAssets);
  }
  // The shipped package served, the client booted to the login screen.
  void BootTheShippedPackageToLogin() {
    ServeTheShippedPackage();
    Boot();
    ASSERT_TRUE(FramesUntil([this] { return log.Contains("[Game] OnInitOK: opening UI_Demo_Panel"); }));
    ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  }
  // The patch published and the return to the update check taken: the
  // session that follows runs on the patch.
  void ReturnForThePatch() {
    PublishThePatch();
    log.Clear();
    login::LoginManager::Instance()->JumpToCheckUpdate();
    ASSERT_TRUE(FramesUntil([this] { return log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"); }));
    ASSERT_TRUE(log.Contains("[ResUpdate] found a patch"));
  }

  static ui::UI_MessageBox_Update* Box() { return test_support::Box(); }
  static std::string BoxText() { return test_support::BoxText(); }
  static void PressOk() { test_support::PressOk(); }
};

TEST_F(UpdateBoot, APatchOfThreeTablesAndAScriptBundleReachesTheLoginSceneWithTheNewContent) {
  Prepare();
  if (HasFatalFailure()) return;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));

  // The launcher's gate ran before the framework's start-up.
  EXPECT_LT(LineIndex("[ResUpdate] Connecting..."), LineIndex("===========> GameManager Awake"));
  EXPECT_LT(LineIndex("DownloadClientVersionFile OK"), LineIndex("===========> GameManager Awake"));
  EXPECT_LT(LineIndex("size and MD5 verified"), LineIndex("===========> GameManager Awake"));
  EXPECT_TRUE(log.Contains("[ResUpdate] found a patch of 4 bundle(s)"));
  // The new script and the new client version are the ones in use.
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  EXPECT_EQ(config::Client::Version(), "1.0.0.2");
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), launch::kLoginScene);
  EXPECT_TRUE(FramesUntil([] { return script::PanelManager::IsOpen("UI_Demo_Panel"); }, 60));
  // Only the changed bundles were fetched from the patch address, each once:
  // the client version bundle fetched as the version file is the patch's copy.
  for (const std::string& b : kChanged) EXPECT_EQ(server->RequestCount(kAssets + b), 1u) << b;
  EXPECT_TRUE(log.Contains("lua_config_client of the patch is the client version bundle fetched before"));
  EXPECT_EQ(server->RequestCount(kAssets + "lua"), 0u);
  EXPECT_EQ(server->RequestCount(kAssets + "shaders"), 0u);
  ExpectCleanInstall();
  {
    std::ifstream in(DownloadFolder() / "client.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("1.0.0.2"), std::string::npos);
  }
  // The login screen released the update module and its screen.
  FramesUntil([] { return launch::ResourceUpdateModule::GetInst() == nullptr; }, 5);
  EXPECT_EQ(launch::ResourceUpdateModule::GetInst(), nullptr);
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

// The boot scene's global generator outlives the scene loads of the launch
// (the logo scene, the login scene), so that the framework's start-up in the
// login scene gives it the application view; a return to the update check
// keeps that one view.
TEST_F(UpdateBoot, TheGlobalGeneratorCarriesTheApplicationViewAfterTheLaunch) {
  Prepare();
  if (HasFatalFailure()) return;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  auto views = [] {
    engine::GameObject* generator = engine::GameObject::Find("GlobalGenerator");
    return generator ? generator->GetComponents<core::AppView>().size() : std::size_t{0};
  };
  EXPECT_EQ(views(), 1u);
  log.Clear();
  login::LoginManager::Instance()->JumpToCheckUpdate();
  ASSERT_TRUE(FramesUntil([this] { return log.Contains("[Login] the login screen is up"); }));
  EXPECT_EQ(views(), 1u);
}

// Once the login screen has released the update module, a bundle opened for
// the first time still reads from the folder the module's last check chose:
// a patched bundle is the downloaded copy, not the packaged one.
TEST_F(UpdateBoot, ABundleFirstOpenedAfterTheModuleWasReleasedIsTheDownloadedCopy) {
  // The patch also changes a panel's bundle that nothing opens on the way
  // to the login screen.
  const std::string panel = "ui_fadeinout_panel";
  Prepare(0, "DEMO_PATCH_BUNDLE=" + panel);
  if (HasFatalFailure()) return;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  EXPECT_TRUE(log.Contains("[ResUpdate] found a patch of 5 bundle(s)"));
  EXPECT_EQ(server->RequestCount(kAssets + panel), 1u);
  ASSERT_TRUE(fs::is_regular_file(DownloadFolder() / panel));
  ASSERT_TRUE(FramesUntil([] { return launch::ResourceUpdateModule::GetInst() == nullptr; }, 5));
  assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst();
  ASSERT_NE(bundles, nullptr);
  ASSERT_EQ(bundles->loadedBundles().count(panel), 0u);

  log.Clear();
  std::optional<assets::AssetPtr> asset;
  bundles->LoadBundleAssetAsync(panel, "patch.txt", assets::LoadedABType::NONE,
                                assets::AssetLoadCallBack([&asset](const assets::AssetPtr& a) { asset = a; }), "", "",
                                false);
  ASSERT_TRUE(FramesUntil([&asset] { return asset.has_value(); }, 10));
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(*asset);
  ASSERT_NE(text, nullptr) << "the packaged copy, which has no patch.txt, was opened";
  EXPECT_EQ(text->text(), "1.0.0.2\n");
  // The read folders are still those of the module's last check.
  EXPECT_EQ(launch::ResourceUpdateModule::GetDataReadPath("lua_base"), launch::ResourceUpdateModule::DPath_Url());
  EXPECT_EQ(launch::ResourceUpdateModule::GetDataReadPath("lua"), launch::ResourceUpdateModule::SPath_Url());
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

// A return to the update check (here the login flow's jump to it) loads the
// launcher scene, whose update object runs the resource update once more: a
// second module, which loads the login scene in the step that opens the
// update screen, then the connection routine, the update check and the
// patched scripts in a fresh script state.
TEST_F(UpdateBoot, AJumpToTheUpdateCheckRunsTheResourceUpdateAgain) {
  Prepare();
  if (HasFatalFailure()) return;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  // The first module waits for its asynchronous load of the login scene
  // before it opens the update screen.
  EXPECT_LT(LineIndex("LoginSceneCtrl Awake"), LineIndex("[ResUpdate] Connecting..."));
  ASSERT_TRUE(FramesUntil([] { return launch::ResourceUpdateModule::GetInst() == nullptr; }, 5));

  log.Clear();
  login::LoginManager::Instance()->JumpToCheckUpdate();
  ASSERT_TRUE(FramesUntil([] { return launch::ResourceUpdateModule::GetInst() != nullptr; }, 600));
  ASSERT_TRUE(FramesUntil([this] { return log.Contains("[Login] the login screen is up"); }));
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), launch::kLoginScene);
  // The second one asks for the login scene and opens the screen in one
  // step: the connection starts before the login scene's objects stand.
  EXPECT_LT(LineIndex("[ResUpdate] Connecting..."), LineIndex("LoginSceneCtrl Awake"));
  EXPECT_LT(LineIndex("[ResUpdate] Connecting..."), LineIndex("[ResUpdate] DownloadClientVersionFile OK"));
  EXPECT_LT(LineIndex("[ResUpdate] DownloadClientVersionFile OK"), LineIndex("[Login] the login screen is up"));
  EXPECT_FALSE(log.Contains("Start International."));  // the logo panel shows once per run
  ASSERT_TRUE(FramesUntil([this] { return log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"); },
                          600));
  EXPECT_TRUE(core::GameManager::initialize);
  // The version check fetched the server's client version again; the
  // installed patch is current, so no other bundle was fetched again.
  EXPECT_FALSE(log.Contains("[ResUpdate] found a patch"));
  for (const std::string& b : kChanged)
    EXPECT_EQ(server->RequestCount(kAssets + b), b == "lua_config_client" ? 2u : 1u) << b;
  // The login screen releases the second module too.
  EXPECT_TRUE(FramesUntil([] { return launch::ResourceUpdateModule::GetInst() == nullptr; }, 5));
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

// A patch published while the client runs is found when the player goes
// back to the update check: the bundle system reads the server's manifest
// of the patch, not the one it held for the session before, and the patch
// is fetched and played.
TEST_F(UpdateBoot, APatchPublishedWhileTheClientRunsIsFoundAtTheReturnToTheUpdateCheck) {
  Prepare();
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(BootTheShippedPackageToLogin());
  ASSERT_FALSE(log.Contains("(patch 1.0.0.2)"));
  ASSERT_FALSE(log.Contains("[ResUpdate] found a patch"));

  PublishThePatch();
  log.Clear();
  login::LoginManager::Instance()->JumpToCheckUpdate();
  ASSERT_TRUE(FramesUntil([this] { return log.Contains("[Login] the login screen is up"); }));
  EXPECT_TRUE(log.Contains("[ResUpdate] found a patch of 4 bundle(s)"));
  for (const std::string& b : kChanged) EXPECT_TRUE(fs::is_regular_file(DownloadFolder() / b)) << b;
  EXPECT_TRUE(FramesUntil([this] { return log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"); },
                          600));
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

// The dialogue table of a patch fetched at the return to the update check
// plays in the session that follows: the table and the stage rows the
// session before read go with the resource tables.
TEST_F(UpdateBoot, ADialogueTableThatAPatchBroughtPlaysInTheSessionAfterIt) {
  Prepare(0, "DEMO_PATCH_DIALOGUE=1");
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(BootTheShippedPackageToLogin());
  // The actions stage 1001 opens with; it ends again at once.
  auto openingActions = [] {
    lua::State* L = script::LuaManager::Find()->state();
    EXPECT_TRUE(L->DoString("local mgr = ClientFramework.LuaHelper.GetDialogueMgr() mgr:PlayStage(1001) "
                            "__n = mgr:GetCurStepActionCount() mgr:OnReset()",
                            "test"));
    return L->GetGlobal("__n").AsNumber();
  };
  EXPECT_EQ(openingActions(), 2);  // the shipped stage: the entrance and its first line

  ASSERT_NO_FATAL_FAILURE(ReturnForThePatch());
  EXPECT_EQ(openingActions(), 1) << "the session before's dialogue rows played after the patch";
}

// The panel table of a patch fetched at the return to the update check
// places the panels' nested canvases in the session that follows: the
// sorting controllers read the table again after the return.
TEST_F(UpdateBoot, APanelTableThatAPatchBroughtSortsTheCanvasesOfTheSessionAfterIt) {
  Prepare(0, "DEMO_PATCH_UI_TABLES=1");
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(BootTheShippedPackageToLogin());
  // The order a nested canvas of panel 2 takes when its controller starts.
  auto panelTwoOrder = [this] {
    engine::GameObject* go = engine::GameObject::Create("Probe_Sorting", true);
    go->SetLayer(ui::UIManager::kUILayer);
    go->transform()->SetParent(ui::UIManager::GUIRoot()->transform(), false);
    auto* canvas = go->AddComponent<engine::Canvas>();
    go->AddComponent<ui::SortingLayerController>()->fixedPanelId = 2;
    FramesUntil([] { return false; }, 2);
    const int order = canvas->sortingOrder;
    engine::Object::Destroy(go);
    return order;
  };
  EXPECT_EQ(panelTwoOrder(), 200);  // the shipped table

  ASSERT_NO_FATAL_FAILURE(ReturnForThePatch());
  EXPECT_EQ(panelTwoOrder(), 250) << "the session before's panel table sorted the canvas after the patch";
}

// The emoji table of a patch fetched at the return to the update check
// draws its emoji in the session that follows: the index is built again
// after the return.
TEST_F(UpdateBoot, AnEmojiThatAPatchBroughtIsDrawnInTheSessionAfterIt) {
  Prepare(0, "DEMO_PATCH_UI_TABLES=1");
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(BootTheShippedPackageToLogin());
  // Whether a text of the name alone draws it as one emoji quad.
  auto drawnAsEmoji = [this](const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create("Probe_Emoji", true);
    go->SetLayer(ui::UIManager::kUILayer);
    go->transform()->SetParent(ui::UIManager::GUIRoot()->transform(), false);
    go->rectTransform()->SetSizeDelta({400.0f, 60.0f});
    auto* text = go->AddComponent<ui::EmojiText>();
    text->fontSize = 20;
    text->set_text(name);
    FramesUntil([] { return false; }, 2);
    const bool emoji = text->quadCount() == 1 && text->IsEmojiQuad(0);
    engine::Object::Destroy(go);
    return emoji;
  };
  EXPECT_TRUE(drawnAsEmoji("[gem]"));
  EXPECT_FALSE(drawnAsEmoji("[new]"));  // not in the shipped table

  ASSERT_NO_FATAL_FAILURE(ReturnForThePatch());
  EXPECT_TRUE(drawnAsEmoji("[gem]"));
  EXPECT_TRUE(drawnAsEmoji("[new]")) << "the session before's emoji index drew the text after the patch";
}

// The sound effects of a patch fetched at the return to the update check
// sound in the session that follows: the clips the session before played
// are not kept past the return.
TEST_F(UpdateBoot, ASoundThatAPatchChangedSoundsInTheSessionAfterIt) {
  Prepare(0, "DEMO_PATCH_SOUND=1");
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(BootTheShippedPackageToLogin());
  // The length of the clip the click (201) plays, as the scripts' audio
  // manager plays it.
  auto clickLength = [] {
    auto* audio = dynamic_cast<audio::AudioManager*>(script::LuaHelper::GetAudioManager());
    if (!audio) return -1.0f;
    engine::AudioSource* source = audio->Play(audio::SoundType::SE, 201);
    const float length = source && source->clip ? source->clip->length : -1.0f;
    if (source) audio->Stop(source);
    return length;
  };
  const float shipped = clickLength();
  ASSERT_GT(shipped, 0.0f);

  ASSERT_NO_FATAL_FAILURE(ReturnForThePatch());
  ASSERT_TRUE(fs::is_regular_file(DownloadFolder() / "audiose"));  // the patch's sounds were fetched
  const float patched = clickLength();
  EXPECT_GT(patched, shipped) << "the session before's click sounded after the patch";
}

// An audio id whose row a patch removed plays nothing in the session after
// the patch, as any id the table lacks: the warning names it. The session
// before read the old table, which had the row.
TEST_F(UpdateBoot, ASoundIdWhoseRowAPatchRemovedPlaysNothingInTheSessionAfterIt) {
  Prepare(0, "DEMO_PATCH_AUDIO_ROW=202");
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(BootTheShippedPackageToLogin());
  auto plays = [] {
    auto* audio = dynamic_cast<audio::AudioManager*>(script::LuaHelper::GetAudioManager());
    engine::AudioSource* source = audio ? audio->Play(audio::SoundType::SE, 202) : nullptr;
    if (source) audio->Stop(source);
    return source != nullptr;
  };
  ASSERT_TRUE(plays());

  ASSERT_NO_FATAL_FAILURE(ReturnForThePatch());
  log.Clear();
  EXPECT_FALSE(plays()) << "the row the patch removed played in the session after it";
  EXPECT_TRUE(log.Contains("Can't play audio for id=202"));
  // The rows the patch kept play on.
  auto* audio = dynamic_cast<audio::AudioManager*>(script::LuaHelper::GetAudioManager());
  ASSERT_NE(audio, nullptr);
  EXPECT_NE(audio->Play(audio::SoundType::SE, 201), nullptr);
}

// The login screen releases the update module when it comes up; the cache
// reset the player confirms there still deletes the cached files and the
// update's preferences before the launch goes back to the update check,
// which then runs the update again.
TEST_F(UpdateBoot, TheCacheResetOfTheLoginScreenDeletesTheCacheAfterTheModuleWasReleased) {
  Prepare();
  if (HasFatalFailure()) return;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  FramesUntil([] { return launch::ResourceUpdateModule::GetInst() == nullptr; }, 5);
  ASSERT_EQ(launch::ResourceUpdateModule::GetInst(), nullptr);
  auto filesInFolder = [this] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(DownloadFolder()))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    return names;
  };
  ASSERT_FALSE(filesInFolder().empty());
  engine::PlayerPrefs::SetInt("ThisisMiniClient", 1);
  ASSERT_TRUE(engine::PlayerPrefs::HasKey("VersionCodeOrBuildNumber"));

  login::UI_Login_Panel_Update* screen = login::UI_Login_Panel_Update::Current();
  ASSERT_NE(screen, nullptr);
  screen->OnResetCache();
  ASSERT_NE(BoxText(), "<no box>");  // the question first
  PressOk();
  EXPECT_TRUE(filesInFolder().empty());
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("VersionCodeOrBuildNumber"));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("ThisisMiniClient"));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("decrypt_to_dpath_finish"));
  EXPECT_TRUE(login::LoginManager::Instance()->IsReturning());

  // The way back goes through the update check: with the cache gone the
  // patch is found and fetched again, and the scripts run on it.
  log.Clear();
  ASSERT_TRUE(FramesUntil([this] { return log.Contains("[Login] the login screen is up"); }));
  EXPECT_TRUE(log.Contains("[ResUpdate] Connecting..."));
  EXPECT_TRUE(log.Contains("[ResUpdate] found a patch of 4 bundle(s)"));
  for (const std::string& b : kChanged) {
    EXPECT_EQ(server->RequestCount(kAssets + b), 2u) << b;
    EXPECT_TRUE(fs::is_regular_file(DownloadFolder() / b)) << b;
  }
  ASSERT_TRUE(FramesUntil([this] { return log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"); },
                          600));
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

// The player clears the cache on the update screen while the patch
// downloads. The update that starts over asks the file server for the
// client version file again, and goes on only once it has it: its patch
// check and its closing steps work from that file. Here the file answers
// errors for a while, then comes; the update then goes through to the login
// scene and leaves the new client version in the cleared folder.
TEST_F(UpdateBoot, TheUpdateAClearedCacheStartsAgainWaitsForTheClientVersionFileItAsksFor) {
  Prepare();
  if (HasFatalFailure()) return;
  // The script bundle's first request gets a server error: the patch's
  // download stands a second (the downloads' wait before another attempt).
  server->FailNext(kAssets + "lua_base", 500);
  Boot();
  ASSERT_TRUE(FramesUntil([] {
    const assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst();
    return bundles && bundles->downloadTasks() > 0;
  }));
  launch::ResourceUpdateModule* module = launch::ResourceUpdateModule::GetInst();
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(module->isClientFileDown());
  launch::UI_ResUpdate_Panel_Update* screen = module->UpdatePanel();
  ASSERT_TRUE(screen && screen->Button_ResetCache);
  ASSERT_TRUE(engine::Input::InjectTapOn(screen->Button_ResetCache->gameObject()));
  FramesUntil([] { return BoxText() != "<no box>"; }, 5);
  const std::string* question = config::StringConst::GetText(110);
  ASSERT_NE(question, nullptr);
  ASSERT_EQ(BoxText(), *question);

  const std::string versionFile = kAssets + "lua_config_client";
  server->FailNext(versionFile, 500, 5);
  const std::size_t asked = server->RequestCount(versionFile);
  log.Clear();
  PressOk();
  ASSERT_TRUE(FramesUntil([&] { return server->RequestCount(versionFile) > asked; }));
  // Without the file the update does not go on.
  EXPECT_FALSE(FramesUntil([this] { return log.Contains("DownloadClientVersionFile OK"); }, 60));
  EXPECT_FALSE(log.Contains("[ResUpdate] found a patch"));
  EXPECT_EQ(assets::AssetBundleModule::GetInst() ? assets::AssetBundleModule::GetInst()->downloadTasks() : 0u, 0u);

  server->ClearMisbehaviour();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  EXPECT_LT(LineIndex("DownloadClientVersionFile OK"), LineIndex("[ResUpdate] found a patch of 4 bundle(s)"));
  EXPECT_EQ(BoxText(), "<no box>");
  ASSERT_TRUE(FramesUntil([this] { return log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"); },
                          600));
  std::ifstream in(DownloadFolder() / "client.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("1.0.0.2"), std::string::npos) << text;
}

// The crash reporter is woken with the group the client holds before the
// start sequence, and then takes the group that sequence computes: reports
// of this run carry the recomputed group.
TEST_F(UpdateBoot, TheCrashReporterCarriesTheChannelGroupTheStartSequenceComputes) {
  Prepare();
  if (HasFatalFailure()) return;
  config::Client::groupSuffix = 3;
  Boot();
  const launch::CrashReporter& reporter = launch::CrashReporter::Instance();
  ASSERT_TRUE(FramesUntil([&reporter] {
    const auto& calls = reporter.Calls();
    return std::find(calls.begin(), calls.end(), "SetChannel chan-50300") != calls.end();
  }));
  EXPECT_EQ(config::Client::ChannelToLocateGroup(), 50300);
  const std::vector<std::string> expected = {
      "SetDebugMode off",
      "SetDefaults chan-0 " + engine::Application::version() + " unknown 0",
      "Init 5e3b9a1c07",
      "SetExceptionHandler on",
      "SetChannel chan-50300",
  };
  EXPECT_EQ(reporter.Calls(), expected);
  EXPECT_EQ(reporter.Channel(), "chan-50300");
  EXPECT_EQ(reporter.Version(), engine::Application::version());
  EXPECT_FALSE(reporter.Version().empty());
  EXPECT_EQ(reporter.User(), "unknown");
  EXPECT_EQ(reporter.Delay(), 0);
  EXPECT_EQ(reporter.AppId(), config::Client::CrashReportAppID());
  EXPECT_TRUE(reporter.Initialized());
  EXPECT_TRUE(reporter.ExceptionHandler());
  EXPECT_FALSE(reporter.DebugMode());
  // The same wake started the platform SDK (its native initialisation) and
  // sent the launch's lines to the log files, all before the framework's
  // start-up.
  EXPECT_FALSE(FrameworkUp());
  const auto calls = sdk::NativeSdkStandIn::ActivityCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "InitSDK"), calls.end());
  EXPECT_TRUE(fs::is_directory(tmp.path() / "p" / "log"));
}

TEST_F(UpdateBoot, AForcedUpdateStopsTheLaunchBeforeTheManagersComeUp) {
  Prepare();
  if (HasFatalFailure()) return;
  Serve("demo/server_list.json", R"({"id":1,"name":"demo","version_min":"2.0.0","version_max":"3.0.0","servers":[]})");
  Boot();
  ASSERT_TRUE(FramesUntil([] {
    auto* m = launch::ResourceUpdateModule::GetInst();
    return m && m->UIState() == launch::UIResUpdateStateEnum::ForceUpdate;
  }));
  FramesUntil([] { return false; }, 300);
  EXPECT_FALSE(FrameworkUp());
  EXPECT_FALSE(log.Contains("===========> GameManager Awake"));
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), 0u);
}

TEST_F(UpdateBoot, AClosedServerStopsTheLaunchBeforeTheManagersComeUp) {
  Prepare();
  if (HasFatalFailure()) return;
  Serve("demo/notice.json",
        R"([{"type":1,"show":1,"messagebox":1,"stringconst":1,"content":"The servers are closed for maintenance."}])");
  Boot();
  ASSERT_TRUE(FramesUntil([] { return BoxText() == "The servers are closed for maintenance."; }));
  FramesUntil([] { return false; }, 300);
  EXPECT_TRUE(launch::LaunchManager::Instance().IsShowCloseServerNotice());
  EXPECT_FALSE(FrameworkUp());
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), 0u);
}

// The close-server notice confirmed, the launch files are fetched again and
// the notice file now holds no list (the operator emptied it when the servers
// opened): no notice is present, and the launch goes on to the login screen.
// The notice of the earlier file was still taken as present, could not be
// found, and every OK asked for the notice file again.
TEST_F(UpdateBoot, ANoticeFileWithoutAListAfterAClosedServerLetsTheLaunchGoOn) {
  Prepare();
  if (HasFatalFailure()) return;
  server->Override("demo/notice.json",
                   R"([{"type":1,"show":1,"messagebox":1,"stringconst":1,"content":"The servers are closed."}])");
  Boot();
  ASSERT_TRUE(FramesUntil([] { return BoxText() == "The servers are closed."; }));
  server->ClearMisbehaviour();
  server->Override("demo/notice.json", "{}");
  PressOk();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); })) << BoxText();
  EXPECT_FALSE(launch::LaunchManager::Instance().IsShowCloseServerNotice());
  EXPECT_FALSE(launch::NoticeManager::Instance().CheckNoticeExist(launch::NoticeInfoType::CloseServerNotice));
}

// A close-server notice in its window whose file names no button text: the
// launch stops on it, and its button is the player's only way on. The window
// hid the button, which left the client on the notice for good. It now
// carries the built-in OK caption, and its press fetches the launch files
// again.
TEST_F(UpdateBoot, AClosedServerNoticeWithoutAButtonTextStillHasItsButton) {
  Prepare();
  if (HasFatalFailure()) return;
  server->Override("demo/notice.json",
                   R"([{"type":1,"show":1,"stringconst":1,"title":"Closed","content":"The servers are closed."}])");
  Boot();
  ASSERT_TRUE(FramesUntil([] { return NoticeWindow() != nullptr; }));
  FramesUntil([] { return false; }, 30);
  EXPECT_TRUE(launch::LaunchManager::Instance().IsShowCloseServerNotice());
  EXPECT_FALSE(FrameworkUp());
  login::UI_LoginNotice_Panel_Update* w = NoticeWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->Title(), "Closed");
  engine::GameObject* button = w->ButtonObject();
  ASSERT_TRUE(button);
  ASSERT_TRUE(button->activeInHierarchy()) << "the notice's only way on";
  EXPECT_EQ(w->ButtonText(), "CONFIRM");
  const std::size_t fetched = server->RequestCount("package.json");

  // The servers open again: the player presses the button.
  server->Override("demo/notice.json", "[]");
  ASSERT_TRUE(engine::Input::InjectTapOn(button));
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); })) << BoxText();
  EXPECT_GT(server->RequestCount("package.json"), fetched);
  EXPECT_FALSE(launch::LaunchManager::Instance().IsShowCloseServerNotice());
}

// The same for a forced-update notice in the server's own words without a
// button text: its button, which opens the update address, was hidden.
TEST_F(UpdateBoot, AForcedUpdateNoticeWithoutAButtonTextStillOpensTheUpdateAddress) {
  Prepare();
  if (HasFatalFailure()) return;
  Serve("demo/server_list.json", R"({"id":1,"name":"demo","version_min":"2.0.0","version_max":"3.0.0","servers":[]})");
  server->Override("demo/notice.json",
                   R"([{"type":4,"show":1,"stringconst":1,"title":"Update","content":"Install the new client."}])");
  Boot();
  ASSERT_TRUE(FramesUntil([] { return NoticeWindow() != nullptr; }));
  FramesUntil([] { return false; }, 10);
  login::UI_LoginNotice_Panel_Update* w = NoticeWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->Title(), "Update");
  engine::GameObject* button = w->ButtonObject();
  ASSERT_TRUE(button);
  ASSERT_TRUE(button->activeInHierarchy()) << "the way to the new client";
  EXPECT_EQ(w->ButtonText(), "CONFIRM");
  ASSERT_TRUE(engine::Input::InjectTapOn(button));
  FramesUntil([] { return false; }, 3);
  EXPECT_EQ(engine::Application::lastOpenedURL(), "https://store.example/zq");
  EXPECT_FALSE(FrameworkUp());
}

// The update screen's built-in template missing or damaged (it loads, but
// carries no update screen): the launch, which runs on that screen, is told.
// The player gets the launcher's box for a file that failed, and its OK asks
// for the screen again; an empty panel is closed as it comes, so none piles
// up. The launch stood on the logo for good with nothing to press.
struct BrokenScreenRow {
  const char* name;
  const char* template_;  // the template's text; null: taken out
  const char* logged;     // the error line of each try
};

class UpdateScreenBroken : public UpdateBoot, public ::testing::WithParamInterface<BrokenScreenRow> {};

TEST_P(UpdateScreenBroken, TheLaunchTellsThePlayerAndEachOKAsksAgain) {
  const BrokenScreenRow& row = GetParam();
  Prepare();
  if (HasFatalFailure()) return;
  const fs::path screen = fs::path(DemoData()) / "Resources" / "UIPrefab" / "UI_ResUpdate_Panel.prefab.json";
  ASSERT_TRUE(fs::exists(screen));
  if (row.template_) {
    tmp.Write("demo/data/Resources/UIPrefab/UI_ResUpdate_Panel.prefab.json", row.template_);
  } else {
    fs::remove(screen);
  }
  Boot();
  if (HasFatalFailure()) return;
  const std::string failed = launch::ResourceUpdateModule::LoadFailedText("UI_ResUpdate_Panel");
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(FramesUntil([&] { return BoxText() == failed; }));
    EXPECT_FALSE(script::PanelManager::IsOpen(launch::UI_ResUpdate_Panel_Update::kTemplatePath));
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const auto& l) { return l.text.find(row.logged) != std::string::npos; }),
              attempt);
    EXPECT_FALSE(FrameworkUp());
    PressOk();
    FramesUntil([] { return false; }, 5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    UpdateBoot, UpdateScreenBroken,
    ::testing::Values(BrokenScreenRow{"Missing", nullptr,
                                      "PanelManager::LoadPrefab::InvalidPrefab, path=UIPrefab/UI_ResUpdate_Panel"},
                      BrokenScreenRow{"Damaged", R"({"name": "UI_ResUpdate_Panel", "rect": true})",
                                      "UI_ResUpdate_Panel carries no update screen"}),
    [](const auto& info) { return std::string(info.param.name); });

// A launch file the file server sends damaged (one field of the wrong kind,
// no object where one is due): the player is told in the launcher's words
// for a file that failed, and the OK fetches the launch files again, so a
// mended file lets the launch through. The launch stood on the logo for good
// with nothing to press.
struct DamagedLaunchFileRow {
  const char* name;
  const char* path;     // below the file server's folder
  const char* damaged;  // what the server sends in its place
  const char* shown;    // the file the box names
};

class DamagedLaunchFile : public UpdateBoot, public ::testing::WithParamInterface<DamagedLaunchFileRow> {};

TEST_P(DamagedLaunchFile, IsToldAndTheOKFetchesTheLaunchFilesAgain) {
  const DamagedLaunchFileRow& row = GetParam();
  Prepare();
  if (HasFatalFailure()) return;
  server->Override(row.path, row.damaged);
  Boot();
  if (HasFatalFailure()) return;
  const std::string failed = launch::ResourceUpdateModule::LoadFailedText(row.shown);
  ASSERT_TRUE(FramesUntil([&] { return BoxText() == failed; })) << BoxText();
  EXPECT_FALSE(launch::LaunchManager::Instance().IsGetGroupOk);
  EXPECT_FALSE(FrameworkUp());
  const std::size_t fetched = server->RequestCount(row.path);
  server->ClearMisbehaviour();
  PressOk();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  EXPECT_EQ(server->RequestCount(row.path), fetched + 1);
  EXPECT_TRUE(launch::LaunchManager::Instance().IsGetGroupOk);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateBoot, DamagedLaunchFile,
    ::testing::Values(
        DamagedLaunchFileRow{"PackageIdOfNoNumber", "package.json", R"([{"id":"one","packages":[]}])", "package.json"},
        DamagedLaunchFileRow{"ChannelsOfNoList", "group.json",
                             R"([{"id":1,"version":"9.9","group":"demo","channels":{}}])", "group.json"},
        DamagedLaunchFileRow{"ServerStateOfNoNumber", "demo/server_list.json",
                             R"({"id":1,"name":"demo","version_min":"1.0.0","version_max":"3.0.0",)"
                             R"("servers":[{"id":1,"state":"hot","urls_login":[],"urls_game":[]}]})",
                             "server_list.json"},
        DamagedLaunchFileRow{"NoticeKindOfNoNumber", "demo/notice.json", R"([{"type":"three","show":1}])",
                             "notice.json"},
        DamagedLaunchFileRow{"DebugSwitchesOfNoObject", "demo/debug.json", "[1]", "debug.json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateBoot, ACorruptedServedBundleIsRefusedByItsMD5AndFetchedAgainAfterTheRetry) {
  Prepare();
  if (HasFatalFailure()) return;
  const std::string path = kAssets + "lua_base";
  std::string good;
  {
    std::ifstream in(tmp.path() / "demo" / "server" / path, std::ios::binary);
    good.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string bad = good;
  bad[bad.size() / 2] ^= 0x5a;  // same size, other digest
  server->Override(path, bad);
  Boot();
  const std::string retryText = *config::StringConst::GetText(108);
  ASSERT_TRUE(FramesUntil([&] { return BoxText() == retryText; }));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[BundleDownloadTask]lua_base rejected: md5 mismatch"));
  EXPECT_FALSE(fs::exists(DownloadFolder() / "lua_base"));
  EXPECT_FALSE(FrameworkUp());
  // The server serves the right bytes again; the player retries.
  server->ClearMisbehaviour();
  PressOk();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  EXPECT_EQ(server->RequestCount(path), 2u);
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  ExpectCleanInstall();
}

// The same corrupted bundle with the message box's built-in template damaged
// (it loads, but carries no box): no box can ask the player to retry, so the
// failed downloads are tried again by themselves after a pause, where the
// update stood still for good waiting on an OK nobody can press.
TEST_F(UpdateBoot, ACorruptedServedBundleThatNoBoxCanAskAboutIsFetchedAgainAfterAPause) {
  Prepare();
  if (HasFatalFailure()) return;
  test_support::DamageBoxTemplate(tmp, "demo/data/");
  const std::string path = kAssets + "lua_base";
  std::string bad = tmp.Read("demo/server/" + path);
  ASSERT_FALSE(bad.empty());
  bad[bad.size() / 2] ^= 0x5a;  // same size, other digest
  server->Override(path, bad);
  Boot();
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("[BundleDownloadTask]lua_base rejected: md5 mismatch"); }));
  ASSERT_TRUE(FramesUntil([&] {
    return log.Contains(engine::LogType::Error, "UI_MessageBox_Local carries no UI_MessageBox_Update");
  }));
  EXPECT_EQ(BoxText(), "<no box>");
  FramesUntil([] { return false; }, 60);  // within the pause: nothing fetched again
  EXPECT_EQ(server->RequestCount(path), 1u);
  EXPECT_FALSE(FrameworkUp());
  server->ClearMisbehaviour();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); })) << "the update waits on a box nobody sees";
  EXPECT_TRUE(log.Contains(engine::LogType::Error,
                           "[UpdateDownloads]no box can ask the player to retry; the downloads are tried again in 5 s"));
  EXPECT_EQ(server->RequestCount(path), 2u);
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  ExpectCleanInstall();
}

// A patch whose script bundle carries a large script: the client's preload
// opens the script bundles over frames (a few a frame), the file work after
// the downloads runs off the frame, and the patched bundle read from the
// download folder gives the whole script as the patch packed it.
TEST_F(UpdateBoot, ALargePatchsScriptBundlesAreOpenedOverFramesAndReadWhole) {
  acceptPatch = true;
  Prepare(8000000);
  if (HasFatalFailure()) return;
  Boot();
  const std::vector<std::string> scripts = {"lua", "lua_base", "lua_demo", "lua_story", "lua_ui"};
  // The script bundles opened so far: a request opens its bundle at once.
  auto opened = [&] {
    int n = 0;
    if (assets::AssetBundleModule* m = assets::AssetBundleModule::GetInst())
      for (const std::string& b : scripts) n += m->loadedBundles().count(b) || m->bundleLoadPending(b) ? 1 : 0;
    return n;
  };
  int before = opened(), mostInAFrame = 0, framesOpening = 0;
  ASSERT_TRUE(FramesUntil([&] {
    const int now = opened();
    if (now > before) {
      mostInAFrame = std::max(mostInAFrame, now - before);
      ++framesOpening;
    }
    before = now;
    return AtLogin();
  }));
  EXPECT_EQ(before, static_cast<int>(scripts.size()));
  EXPECT_LE(mostInAFrame, assets::AssetBundleModule::kPreloadBundlesPerFrame);
  EXPECT_GE(framesOpening, 2);
  ExpectCleanInstall();
  // The script as packed, from the bundle in the download folder.
  std::string packed;
  {
    std::ifstream in(tmp.path() / "demo" / "patch-src" / "lua" / "Base" / "Filler.lua", std::ios::binary);
    packed.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(packed.size(), 8000000u);
  std::optional<std::string> read = assets::AssetBundleModule::GetInst()->LoadLua("Base/Filler");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), packed.size());
  EXPECT_TRUE(*read == packed);
  // The verification list is the downloaded file list: the lines written off
  // the frame for each bundle came before the copy, none after it.
  EXPECT_EQ(tmp.Read("p/zqprj/assets/Android/files_verify.txt"), tmp.Read("p/zqprj/assets/Android/files.txt"));
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

// The client version bundle fetched before the patch is stored at its place
// off the frame; a store that fails (a folder stands at the bundle's place)
// is a clear error and a failed download: the retry box shows, nothing runs
// the patch, and the retry after the place is free finishes the update.
TEST_F(UpdateBoot, AFetchedBundleThatCannotBeStoredIsAClearErrorAndTheRetryStoresIt) {
  Prepare();
  if (HasFatalFailure()) return;
  Boot();
  // Once the version file is in (the start's clean-up of the folder is over).
  ASSERT_TRUE(FramesUntil([this] { return log.Contains("DownloadClientVersionFile OK"); }));
  const fs::path blocker = DownloadFolder() / "lua_config_client";
  fs::create_directories(blocker / "in_the_way");
  const std::string retryText = *config::StringConst::GetText(108);
  ASSERT_TRUE(FramesUntil([&] { return BoxText() == retryText; }));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[BundleDownloadTask]cannot save lua_config_client: "));
  EXPECT_FALSE(FrameworkUp());
  EXPECT_FALSE(log.Contains("lua_config_client downloaded"));
  EXPECT_TRUE(fs::is_directory(blocker));
  fs::remove_all(blocker);
  PressOk();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  ExpectCleanInstall();
}

// A file list whose signature does not verify with the client's key is never
// trusted: no bundle of the patch is fetched, the framework stays down and the
// player is asked after the automatic re-fetches; the right signature then lets
// the update through.
TEST_F(UpdateBoot, ABadSignatureOfTheFileListStopsTheUpdate) {
  Prepare();
  if (HasFatalFailure()) return;
  const std::string path = kAssets + "files.txt.sig";
  std::string sig;
  {
    std::ifstream in(tmp.path() / "demo" / "server" / path, std::ios::binary);
    sig.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  ASSERT_GE(sig.size(), 128u);
  std::string bad = sig;
  bad[5] = bad[5] == '0' ? '1' : '0';
  server->Override(path, bad);
  Boot();
  ASSERT_TRUE(FramesUntil([&] { return BoxText() == "Failed to load CheckFileTxtMD5Ok. Please try again!"; }));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "is refused: the signature does not match the list"));
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), 0u);
  EXPECT_FALSE(fs::exists(DownloadFolder() / "lua_base"));
  EXPECT_FALSE(FrameworkUp());
  server->ClearMisbehaviour();
  PressOk();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  ExpectCleanInstall();
}

// The same refused file list with the message box's built-in template
// damaged (it loads, but carries no box): no box can ask the player, so the
// check is tried again by itself after a pause, where the update stood still
// for good waiting on an OK nobody can press. The right signature then lets
// the update through.
TEST_F(UpdateBoot, ARefusedFileListThatNoBoxCanAskAboutIsCheckedAgainAfterAPause) {
  Prepare();
  if (HasFatalFailure()) return;
  test_support::DamageBoxTemplate(tmp, "demo/data/");
  const std::string path = kAssets + "files.txt.sig";
  const std::string sig = tmp.Read("demo/server/" + path);
  ASSERT_GE(sig.size(), 128u);
  std::string bad = sig;
  bad[5] = bad[5] == '0' ? '1' : '0';
  server->Override(path, bad);
  Boot();
  const std::string unasked =
      "[ResUpdate] no box can tell the player that CheckFileTxtMD5Ok failed; it is asked for again in 5 s";
  ASSERT_TRUE(FramesUntil([&] {
    return log.Contains(engine::LogType::Error, "UI_MessageBox_Local carries no UI_MessageBox_Update");
  }));
  EXPECT_EQ(BoxText(), "<no box>");
  const std::size_t fetched = server->RequestCount(path);
  FramesUntil([] { return false; }, 60);  // within the pause: nothing fetched again
  EXPECT_EQ(server->RequestCount(path), fetched);
  EXPECT_FALSE(FrameworkUp());
  server->ClearMisbehaviour();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); })) << "the update waits on a box nobody sees";
  EXPECT_TRUE(log.Contains(engine::LogType::Error, unasked));
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  ExpectCleanInstall();
}

// A server list whose versions cannot be compared, while the message box's
// built-in template is damaged: the question no box could show is asked
// again by itself after a pause. Once the template is whole again the next
// ask shows its box, as the question no box could show leaves nothing
// behind; the server's fixed list then lets the player's OK through.
TEST_F(UpdateBoot, AQuestionNoBoxCouldShowIsAskedInABoxOnceTheTemplateIsWholeAgain) {
  Prepare();
  if (HasFatalFailure()) return;
  const std::string templateFile = "demo/data/Resources/UIPrefab/UI_MessageBox_Local.prefab.json";
  const std::string whole = tmp.Read(templateFile);
  ASSERT_FALSE(whole.empty());
  test_support::DamageBoxTemplate(tmp, "demo/data/");
  const std::string list = tmp.Read("demo/server/demo/server_list.json");
  Serve("demo/server_list.json", R"({"id":1,"name":"demo","version_min":"one","version_max":"1.0.1","servers":[]})");
  Boot();
  const std::string unasked = "[ResUpdate] no box can tell the player that server_list.json failed";
  ASSERT_TRUE(FramesUntil([&] { return log.Contains(engine::LogType::Error, unasked); }));
  EXPECT_EQ(BoxText(), "<no box>");
  // The template is whole again; the damaged one, which nothing holds,
  // leaves the cache.
  tmp.Write(templateFile, whole);
  engine::Resources::UnloadUnusedAssets();
  const std::string failed = launch::ResourceUpdateModule::LoadFailedText("server_list.json");
  ASSERT_TRUE(FramesUntil([&] { return BoxText() == failed; }))
      << "the question no box could show kept the next one of its text from showing";
  EXPECT_FALSE(FrameworkUp());
  Serve("demo/server_list.json", list);
  PressOk();
  EXPECT_TRUE(FramesUntil([this] { return AtLogin(); }));
}

// A start that meets a file list with a bad signature after an update keeps
// the installed list, its digest and its signature as they were: the start
// after it still proves them, takes the installed version and fetches no
// bundle again.
TEST_F(UpdateBoot, ARefusedFileListLeavesTheInstalledOneAndTheNextStartDoesNotUpdateAgain) {
  Prepare();
  if (HasFatalFailure()) return;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  std::map<std::string, std::string> installed;
  for (const char* name : {"files.txt", "files.md5", "files.txt.sig"}) {
    std::ifstream in(DownloadFolder() / name, std::ios::binary);
    installed[name].assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(installed[name].empty()) << name;
  }

  ResetUpdateProcess();
  log.Clear();
  std::string bad = installed["files.txt.sig"];
  bad[5] = bad[5] == '0' ? '1' : '0';
  server->Override(kAssets + "files.txt.sig", bad);
  Boot();
  ASSERT_TRUE(FramesUntil([] { return BoxText() == "Failed to load CheckFileTxtMD5Ok. Please try again!"; }));
  for (const auto& [name, bytes] : installed) {
    std::ifstream in(DownloadFolder() / name, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bytes) << name;
  }

  ResetUpdateProcess();
  log.Clear();
  server->ClearMisbehaviour();
  const std::size_t fetched = server->RequestCount(kAssets + "lua_base");
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  EXPECT_TRUE(log.Contains("ClientVer(DPathNew)[1.0.0.2]"));
  EXPECT_FALSE(log.Contains("[ResUpdate] found a patch"));
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), fetched);
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  ExpectCleanInstall();
}

// A bundle the verification list vouches for, damaged on the disk before the
// update that was left half done goes on: the list's line gives a size
// the file no longer has, so the bundle is hashed, found damaged and fetched
// again, never taken as verified.
TEST_F(UpdateBoot, ABundleWhoseSizeIsNotTheVerificationListsIsFetchedAgainWhenTheUpdateResumes) {
  Prepare();
  if (HasFatalFailure()) return;
  // One bundle of the patch stalls on its way: the others come in and are
  // recorded while the update waits for it.
  server->StallAfter(kAssets + "lua_config_ui", 16);
  Boot();
  const fs::path record = DownloadFolder() / "files_verify.txt";
  const auto served = ReadList(tmp.path() / "demo" / "server" / kAssets / "files.txt");
  ASSERT_TRUE(FramesUntil([&] {
    const auto recorded = ReadList(record);
    for (const char* name : {"lua_base", "lua_config_client", "lua_config_normal"})
      if (!recorded.count(name) || recorded.at(name) != served.at(name)) return false;
    return true;
  }));
  // The player leaves; the disk then cuts the script bundle short.
  ResetUpdateProcess();
  const fs::path bundle = DownloadFolder() / "lua_base";
  const auto size = fs::file_size(bundle);
  fs::resize_file(bundle, size / 2);

  server->ClearMisbehaviour();
  log.Clear();
  const std::size_t fetched = server->RequestCount(kAssets + "lua_base");
  Boot();
  auto errors = [this] {
    std::string out;
    for (const auto& l : log.lines())
      if (l.type == engine::LogType::Error) out += l.text + "\n";
    return out;
  };
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); })) << errors();
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), fetched + 1);
  EXPECT_EQ(fs::file_size(bundle), size);
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  ExpectCleanInstall();
}

// A verification list line that gives no size the client can read (its size
// damaged, or past what a size of the list holds, as the line of a bundle
// over 2 GiB is) vouches for no file: the bundle it names, cut short on the
// disk before the update that was left half done goes on, is hashed, found
// damaged and fetched again, never taken as verified by its digest alone.
TEST_F(UpdateBoot, ABundleWhoseVerificationLineGivesNoReadableSizeIsFetchedAgainWhenTheUpdateResumes) {
  struct Case {
    const char* what;
    const char* size;
  } cases[] = {
      {"a damaged size", "12ab"},
      {"a size past the list's range", "4294967396"},
      {"no size", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh install and patch.
    server.reset();
    fs::remove_all(tmp.path() / "p");
    fs::remove_all(tmp.path() / "demo");
    Prepare();
    if (HasFatalFailure()) return;
    server->StallAfter(kAssets + "lua_config_ui", 16);
    Boot();
    const fs::path record = DownloadFolder() / "files_verify.txt";
    const auto served = ReadList(tmp.path() / "demo" / "server" / kAssets / "files.txt");
    ASSERT_TRUE(FramesUntil([&] {
      const auto recorded = ReadList(record);
      for (const char* name : {"lua_base", "lua_config_client", "lua_config_normal"})
        if (!recorded.count(name) || recorded.at(name) != served.at(name)) return false;
      return true;
    }));
    ResetUpdateProcess();
    // The list's line of the script bundle loses its size; the disk then cuts
    // the bundle short.
    std::string lines;
    {
      std::ifstream in(record, std::ios::binary);
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("lua_base|", 0) == 0) line = std::string("lua_base|") + c.size + "|" + served.at("lua_base");
        lines += line + "\n";
      }
    }
    tmp.Write(fs::relative(record, tmp.path()).string(), lines);
    const fs::path bundle = DownloadFolder() / "lua_base";
    const auto size = fs::file_size(bundle);
    fs::resize_file(bundle, size / 2);

    server->ClearMisbehaviour();
    log.Clear();
    const std::size_t fetched = server->RequestCount(kAssets + "lua_base");
    Boot();
    ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
    EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), fetched + 1);
    EXPECT_EQ(fs::file_size(bundle), size);
    EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
    ExpectCleanInstall();
    ResetUpdateProcess();
  }
}

// A verification list damaged on the disk (lines of no use, and far more of
// them than any list holds) is read within bounds at the next start: a list
// larger than any the update writes is refused whole with one warning, a
// smaller one is read with a few of its bad lines named and the rest counted,
// never a line of the log for each; the start takes the installed version as
// before and fetches nothing again.
TEST_F(UpdateBoot, ADamagedVerificationListIsReadWithinBoundsAtTheNextStart) {
  Prepare();
  if (HasFatalFailure()) return;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  const fs::path record = DownloadFolder() / "files_verify.txt";
  struct Case {
    const char* what;
    std::size_t lines;
    const char* said;
  } cases[] = {
      {"larger than any list", 1800000, "files_verify.txt is refused: it holds"},
      {"within the size of a list", 90000, "more malformed lines of files_verify.txt are skipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream out(record, std::ios::binary | std::ios::trunc);
      for (std::size_t i = 0; i < c.lines; ++i) out << "damaged line\n";
    }
    ResetUpdateProcess();
    log.Clear();
    const std::size_t fetched = server->RequestCount(kAssets + "lua_base");
    Boot();
    ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
    std::size_t aboutTheList = 0;
    for (const auto& l : log.lines()) aboutTheList += l.text.find("files_verify.txt") != std::string::npos ? 1 : 0;
    EXPECT_LE(aboutTheList, 12u);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, c.said));
    EXPECT_TRUE(log.Contains("ClientVer(DPathNew)[1.0.0.2]"));
    EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), fetched);
    EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
    for (const auto& l : log.lines())
      if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
  }
}

// The size the folder gives of the verification list is not what a read of
// it gives: a list another program is still writing grows after its size
// was taken, and a link to a system file that gives its size as 0 holds far
// more (here the process's page map, whose reading gives 8 bytes for every
// page of its address space). The start reads it no further than a list of
// the update may hold, refuses it with a warning and hashes the bundles
// instead, and reaches the patch without fetching anything again.
TEST_F(UpdateBoot, AVerificationListHoldingMoreThanItsSizeSaysIsReadWithinBoundsAtTheNextStart) {
  Prepare();
  if (HasFatalFailure()) return;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  const fs::path record = DownloadFolder() / "files_verify.txt";
  ASSERT_TRUE(fs::is_regular_file(record));
  const fs::path endless = "/proc/self/pagemap";
  ASSERT_TRUE(fs::is_regular_file(endless));
  ASSERT_EQ(fs::file_size(endless), 0u);
  fs::remove(record);
  fs::create_symlink(endless, record);
  ResetUpdateProcess();
  log.Clear();
  const std::size_t fetched = server->RequestCount(kAssets + "lua_base");
  t_largestAllocationMade = 0;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  EXPECT_LT(t_largestAllocationMade, std::size_t{64} << 20);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "files_verify.txt is refused: it holds more than 16777216 bytes"));
  EXPECT_TRUE(log.Contains("ClientVer(DPathNew)[1.0.0.2]"));
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), fetched);
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

// The lists and the client version the update left in the download folder
// are read whole at the next start. One far larger than the update ever
// takes from the server (damaged, or planted: a sparse gigabyte) is refused
// without being read past the most the download takes, with a line that
// names it and that bound; the start goes on as for a list it cannot trust
// (the server's is fetched again) and reaches the patch. A digest file of
// just that bound still counts.
TEST_F(UpdateBoot, ACachedListOrClientVersionLargerThanAnyDownloadIsRefusedUnreadAtTheNextStart) {
  Prepare();
  if (HasFatalFailure()) return;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  const std::uint64_t gigabyte = std::uint64_t{1} << 30;
  struct Case {
    const char* file;
    std::uint64_t size;
    const char* said;  // empty: the file is read and counts
  } cases[] = {
      {"files.txt", gigabyte, "files.txt is refused: files.txt holds more than 8388608 bytes"},
      {"files.md5", gigabyte, "files.txt is refused: files.md5 holds more than 4096 bytes"},
      {"files.txt.sig", gigabyte, "files.txt is refused: files.txt.sig holds more than 4096 bytes"},
      {"client.json", gigabyte, "client.json holds more than 1048576 bytes"},
      {"files.md5", 4096, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(c.size) + " bytes");
    const fs::path file = DownloadFolder() / c.file;
    ASSERT_TRUE(fs::is_regular_file(file));
    std::string kept;
    {
      std::ifstream in(file, std::ios::binary);
      kept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_LT(kept.size(), c.size);
    // A sparse tail of zero bytes, or for a digest file the blanks its reader
    // passes over after the digest's line.
    if (c.size > gigabyte / 2) {
      fs::resize_file(file, c.size);
    } else {
      std::ofstream out(file, std::ios::binary | std::ios::app);
      out << std::string(static_cast<std::size_t>(c.size - kept.size()), ' ');
    }
    ASSERT_EQ(fs::file_size(file), c.size);
    ResetUpdateProcess();
    log.Clear();
    const std::size_t fetched = server->RequestCount(kAssets + "lua_base");
    Boot();
    ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
    EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
    if (*c.said) {
      EXPECT_TRUE(log.Contains(c.said));
    } else {
      // The cached lists prove the install that the update left: the start
      // takes its version, and fetches none of its bundles again.
      EXPECT_FALSE(log.Contains("holds more than"));
      EXPECT_FALSE(log.Contains("is refused"));
      EXPECT_TRUE(log.Contains("ClientVer(DPathNew)[1.0.0.2]"));
      EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), fetched);
    }
    // Whatever the start did with it, the file is as the update writes it
    // again for the next row.
    fs::resize_file(file, 0);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << kept;
  }
}

// When the update brings the server's bundle manifest, the one an earlier
// update put in place in the download folder is compared with it. One far
// larger than the server's copy (damaged, or planted: a sparse gigabyte)
// cannot be that copy: it is read no further than the server's copy, so no
// allocation of its size is made, the server's copy is stored and put in its
// place, and the next start reaches the patch.
TEST_F(UpdateBoot, AManifestInPlaceLargerThanTheServersCopyIsNotReadWholeWhenTheUpdateBringsOne) {
  Prepare();
  if (HasFatalFailure()) return;
  const fs::path manifest = DownloadFolder() / "Android";
  const fs::path served = tmp.path() / "demo" / "server" / kAssets / "Android";
  ASSERT_TRUE(fs::is_regular_file(served));
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  ASSERT_TRUE(fs::is_regular_file(manifest));
  fs::resize_file(manifest, std::uint64_t{1} << 30);
  ResetUpdateProcess();
  log.Clear();
  t_largestAllocationMade = 0;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
  EXPECT_LT(t_largestAllocationMade, std::size_t{64} << 20);
  EXPECT_EQ(fs::file_size(manifest), fs::file_size(served));
  auto bytesOf = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_TRUE(bytesOf(manifest) == bytesOf(served));
  EXPECT_FALSE(fs::exists(DownloadFolder() / "AndroidNew"));
}

}  // namespace

namespace {

constexpr const char* kUpdateNotice =
    R"([{"type":2,"show":1,"messagebox":1,"stringconst":1,"onceoneday":1,"content":"Download {0} MB of new resources?"}])";

// A patch past 1 MB is put to the player first: until the answer nothing is
// fetched and the framework stays down; the answer lets the download go on.
// The question comes even when its once-a-day mark says it was seen today.
TEST_F(UpdateBoot, ALargePatchWaitsForThePlayersAnswerEvenWhenSeenToday) {
  for (bool seenToday : {false, true}) {
    SCOPED_TRACE(seenToday ? "seen today" : "first today");
    TearDown();
    SetUp();
    log.Clear();
    fs::remove_all(tmp.path() / "p");
    Prepare(1600000);
    if (HasFatalFailure()) return;
    Serve("demo/notice.json", kUpdateNotice);
    if (seenToday) {
      fs::create_directories(tmp.path() / "p");
      engine::PlayerPrefs::Open(tmp.path() / "p" / "prefs.json");
      config::TypedPrefs::SaveNowTickByKey("LoginNoticeDataTimeTick");
      engine::PlayerPrefs::Save();
      engine::PlayerPrefs::Close();
    }
    Boot();
    ASSERT_TRUE(FramesUntil([] { return BoxText().rfind("Download ", 0) == 0; }));
    EXPECT_NE(BoxText().find(" MB of new resources?"), std::string::npos) << BoxText();
    // Declined (no answer): the gate stays shut.
    FramesUntil([] { return false; }, 600);
    EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), 0u);
    EXPECT_FALSE(FrameworkUp());
    auto* m = launch::ResourceUpdateModule::GetInst();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->IsContinueDownloadABFile);
    EXPECT_GE(m->NeedDownLoadAllSize(), 1024 * 1024);
    // Accepted: the update goes on to the login scene.
    PressOk();
    EXPECT_TRUE(m->IsContinueDownloadABFile);
    EXPECT_EQ(m->UIState(), launch::UIResUpdateStateEnum::ResUpdating);
    ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
    EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), 1u);
    EXPECT_TRUE(log.Contains("[ResUpdate] Updating resource file..."));
    ExpectCleanInstall();
  }
}

// A large patch whose question no box can show (the message box's template
// is damaged, so neither the update notice's box nor the built-in one
// comes): nothing is downloaded, and the question is put again by itself
// after a pause, so that once the template is whole again the player sees
// it and the OK downloads the patch.
TEST_F(UpdateBoot, ALargePatchsQuestionNoBoxCouldShowIsAskedAgainOnceABoxCanShowIt) {
  Prepare(1600000);
  if (HasFatalFailure()) return;
  const std::string templateFile = "demo/data/Resources/UIPrefab/UI_MessageBox_Local.prefab.json";
  const std::string whole = tmp.Read(templateFile);
  ASSERT_FALSE(whole.empty());
  test_support::DamageBoxTemplate(tmp, "demo/data/");
  Serve("demo/notice.json", kUpdateNotice);
  Boot();
  ASSERT_TRUE(FramesUntil([] {
    auto* m = launch::ResourceUpdateModule::GetInst();
    return m && m->IsAskingPatchQuestion();
  }));
  EXPECT_EQ(BoxText(), "<no box>");
  tmp.Write(templateFile, whole);
  engine::Resources::UnloadUnusedAssets();
  ASSERT_TRUE(FramesUntil([] { return BoxText().rfind("Download ", 0) == 0; }))
      << "the update waits on a question nobody sees";
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[ResUpdate] no box can ask the player to download the patch of"));
  EXPECT_NE(BoxText().find(" MB of new resources?"), std::string::npos) << BoxText();
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), 0u);
  PressOk();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), 1u);
}

// With --accept-patch the question is answered as a player answers it: a
// tap through the injected input on the button of the box once it is on
// show, in either form of the update notice (a message box, or the notice
// panel with its size button). The tap lands where the button stands.
TEST_F(UpdateBoot, WithAcceptPatchTheQuestionsButtonIsTappedOnceTheQuestionShows) {
  struct Case {
    const char* form;
    const char* notice;
  } cases[] = {
      {"message box", kUpdateNotice},
      {"notice panel",
       R"([{"type":2,"show":1,"messagebox":0,"stringconst":1,"skip":1,"title":"Update","content":"A new patch is ready."}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TearDown();
    SetUp();
    log.Clear();
    fs::remove_all(tmp.path() / "p");
    Prepare(1600000);
    if (HasFatalFailure()) return;
    Serve("demo/notice.json", c.notice);
    acceptPatch = true;
    Boot();
    // The question on show: its button's place on the screen.
    engine::Vector2 at{-1.0f, -1.0f};
    ASSERT_TRUE(FramesUntil([&at] {
      auto* m = launch::ResourceUpdateModule::GetInst();
      if (!m || !m->IsAskingPatchQuestion()) return false;
      auto* panel = NoticeWindow();
      engine::GameObject* button = panel && panel->ButtonObject() && panel->ButtonObject()->activeInHierarchy()
                                       ? panel->ButtonObject()
                                       : (Box() && Box()->gameObject()->activeInHierarchy() ? Box()->Resolve(Box()->btn_ok)
                                                                                            : nullptr);
      if (!button) return false;
      at = engine::RectTransformUtility::ScreenCentreOf(button);
      return true;
    }));
    ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
    EXPECT_LT(LineIndex("[ResUpdate] asking the player to download the patch of"),
              LineIndex("--accept-patch: a tap on the patch question's button, answered yes"));
    EXPECT_LT(LineIndex("answered yes"), LineIndex("lua_base downloaded"));
    const engine::PointerEventData* tap = engine::Input::GetPointerEventData(0);
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(tap->pressPosition, at);
    EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), 1u);
    EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
    acceptPatch = false;
  }
}

}  // namespace

namespace {

// The built executable as run.sh runs it: the patch past 1 MB is asked
// about, answered by --accept-patch, downloaded, and the client quits by
// itself at the login scene.
TEST_F(UpdateBoot, TheExecutableUpdatesAndQuitsAtTheLoginScene) {
  Prepare(1600000);
  if (HasFatalFailure()) return;
  const std::string client = kBuild + "/src/client/client";
  const std::string cmd = "'" + client + "' --data '" + DemoData() + "' --persistent '" + tmp.str("p") + "' --bundles '" +
                          tmp.str("demo/shipped") + "' --file-server '" + server->BaseUrl() +
                          "' --exit-at-login --accept-patch --frames 36000 --dt 0.016666668 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  const std::vector<std::string> inOrder = {"[ResUpdate] Connecting...", "[ResUpdate] found a patch of 4 bundle(s)",
                                            "[ResUpdate] asking the player to download the patch of",
                                            "answered yes", "lua_base downloaded", "size and MD5 verified",
                                            "===========> GameManager Awake", "(patch 1.0.0.2)",
                                            "[Login] the login screen is up", "the client quits"};
  std::size_t at = 0;
  for (const std::string& line : inOrder) {
    const std::size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << out;
    at = found;
  }
  EXPECT_EQ(out.find("[Error]"), std::string::npos) << out;
  ExpectCleanInstall();
}

// A fully installed client whose persistent folder cannot be written (here
// the process may not write a byte to any file) still reaches the login
// scene: each cache it cannot store (the launch files, the server's client
// version, the file list) is a warning, and the launch goes on with what it
// fetched.
TEST_F(UpdateBoot, AFullyInstalledClientWhoseFolderCannotBeWrittenStillReachesTheLoginScene) {
  Prepare();
  if (HasFatalFailure()) return;
  Boot();
  ASSERT_TRUE(FramesUntil([this] { return AtLogin(); }));
  ResetUpdateProcess();
  const std::size_t fetched = server->RequestCount(kAssets + "lua_base");
  const std::string client = kBuild + "/src/client/client";
  const std::string cmd = "ulimit -f 0; trap '' XFSZ; exec '" + client + "' --data '" + DemoData() +
                          "' --persistent '" + tmp.str("p") + "' --bundles '" + tmp.str("demo/shipped") +
                          "' --file-server '" + server->BaseUrl() +
                          "' --exit-at-login --frames 36000 --dt 0.016666668 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("ClientVer(DPathNew)[1.0.0.2]"), std::string::npos) << out;
  EXPECT_NE(out.find("[LaunchManager] package.json cannot be stored"), std::string::npos) << out;
  EXPECT_NE(out.find("the proven file list cannot be stored"), std::string::npos) << out;
  EXPECT_NE(out.find("(patch 1.0.0.2)"), std::string::npos) << out;
  EXPECT_NE(out.find("[Login] the login screen is up"), std::string::npos) << out;
  EXPECT_EQ(out.find("[Error]"), std::string::npos) << out;
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), fetched);
  ExpectCleanInstall();
}

}  // namespace
