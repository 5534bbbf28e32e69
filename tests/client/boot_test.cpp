// The client's boot end to end: the shipped data folder, the bundles this
// build packed from it, every layer wired. Run in-process to look at the
// managers and modules, and as the built executable for its exit codes.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "assets/bundle_load_manager.h"
#include "assets/resource_manager.h"
#include "camera/camera_module.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "config/language_service.h"
#include "config/string_const.h"
#include "config/typed_prefs.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/names.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "gestures/gesture_kit.h"
#include "login/login_manager.h"
#include "net/message_manager.h"
#include "support/refused_port.h"
#include "net/net.h"
#include "net/upper_layers.h"
#include "state/server_time.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "ui/tween/tween_settings.h"
#include "engine/core/time.h"

namespace {

using client_test::TempDir;

const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";
const std::string kBundles = std::string(ZQ_BINARY_DIR) + "/data";
const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";

// The script and panel lines of one start, in the order they must come.
// The demo panel comes from its bundle, a frame after it was asked for, so
// the event hub's script has run by then.
const std::vector<std::string> kStartLines = {
    "[Main] script layer up", "[Game] OnInitOK", "[EventManager] ready", "[UI_Demo_Panel] Awake: bound Btn_Start",
    "[Game] panel UI_Demo_Panel is open", "[UI_Demo_Panel] Start", "[UI_Demo_Panel] Btn_Start clicked (1)",
    "[EventManager] DemoStart #1",
    // The click then shows the UI services: a picture from the icon table,
    // the waiting overlay revealed after its delay and hidden, a fade.
    "[UI_Demo_Panel] icon set: Icon_Gem", "[EventManager] waiting overlay visible: true",
    "[EventManager] waiting overlay visible: false", "[UI_Demo_Panel] faded to black", "[UI_Demo_Panel] faded back"};

// The marks of kStartLines found in the text, in the order they appear.
std::vector<std::string> MarksInOrder(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const auto& l : lines)
    for (const auto& m : kStartLines)
      if (l.find(m) != std::string::npos) found.push_back(m);
  return found;
}

void ResetProcess() {
  if (auto* lm = script::LuaManager::Find()) lm->Close();
  engine::ResetWorld();
}

class ClientBoot : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcess(); }
  void TearDown() override { ResetProcess(); }
  // The shipped data with the packed bundles and a fresh persistent folder.
  void ApplyShippedSettings() {
    client::BootSettings st;
    st.dataDir = kData;
    st.persistentDir = persist.str("p");
    st.bundleDir = kBundles;
    st.resourceUpdate = false;  // no file server: the framework boots at once
    std::string error;
    ASSERT_TRUE(client::ApplySettings(st, error)) << error;
  }
  TempDir persist;
};

TEST_F(ClientBoot, StartsTheManagersModulesAndScriptsAndQuitsCleanly) {
  ApplyShippedSettings();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(std::filesystem::is_directory(persist.str("p")));

  engine::LogCapture log;
  client::WireLayers();
  client::StartGame();
  EXPECT_EQ(engine::Engine::Get().Run(180, 0.016666668f), 0);

  // Every framework manager is registered and lives on "GameManager", in
  // the start-up command's order.
  auto& facade = core::AppFacade::Instance();
  engine::GameObject* host = engine::GameObject::Find("GameManager");
  ASSERT_NE(host, nullptr);
  std::vector<engine::Component*> onHost;
  for (std::size_t i = 0; i < host->componentCount(); ++i) onHost.push_back(host->GetComponentAt(i));
  std::size_t last = 0;
  for (std::string_view name : core::ManagerName::StartUpOrder) {
    engine::Object* m = facade.GetManagerObject(name);
    ASSERT_NE(m, nullptr) << name;
    auto at = std::find(onHost.begin(), onHost.end(), dynamic_cast<engine::Component*>(m));
    ASSERT_NE(at, onHost.end()) << name << " is not on GameManager";
    std::size_t pos = static_cast<std::size_t>(at - onHost.begin());
    EXPECT_GT(pos, last) << name << " out of order";
    last = pos;
  }

  // The seven modules, ticked on both clocks.
  auto* gm = facade.GetManager<core::GameManager>(core::ManagerName::Game);
  ASSERT_NE(gm, nullptr);
  const std::vector<std::string> modules = {"PoolModule",     "MessageManager",      "RoleController",
                                            "CameraModule",   "TimelineModule",      "ScalableScriptTimer",
                                            "NormalScriptTimer"};
  ASSERT_EQ(gm->ModuleCount(), modules.size());
  for (std::size_t i = 0; i < modules.size(); ++i) EXPECT_EQ(gm->ModuleNameAt(i), modules[i]);
  EXPECT_GE(gm->unscaledLogicFrame(), 118u);
  EXPECT_GE(gm->scaledLogicFrame(), 118u);
  EXPECT_TRUE(core::GameManager::initialize);

  std::vector<std::string> lines;
  for (const auto& l : log.lines()) lines.push_back(l.text);
  EXPECT_TRUE(log.Contains("===========> GameManager Awake"));
  EXPECT_FALSE(log.Contains("no manager class installed"));
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
  EXPECT_EQ(MarksInOrder(lines), kStartLines);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Login");
  EXPECT_TRUE(script::PanelManager::IsOpen("UI_Demo_Panel"));
  // Preparing the game set the tween defaults, the frame rate and the screen sleep.
  EXPECT_EQ(ui::TweenSettings::defaultEaseType, ui::Ease::Linear);
  EXPECT_TRUE(ui::TweenSettings::useSafeMode);
  EXPECT_EQ(engine::Time::targetFrameRate(), 60);

  // Server messages reach the scripts and the server clock through their layers.
  ASSERT_NE(net::GetUpperLayers().script, nullptr);
  ASSERT_NE(net::GetUpperLayers().state, nullptr);
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  lua->DoString("Rpc = { OnCallScript = function(b) Debug.Log('[Rpc] got ' .. #b .. ' bytes') end }");
  const std::uint8_t bytes[] = {1, 0, 2};
  net::GetUpperLayers().state->OnRemoteScriptCall(bytes);
  EXPECT_TRUE(log.Contains("[Rpc] got 3 bytes"));

  // Touch gestures: the input manager's tap and pan stand in the gesture
  // hub, and the scripts have the tap bridge.
  ASSERT_NE(gestures::GestureKit::existing(), nullptr);
  EXPECT_EQ(gestures::GestureKit::existing()->recognizers().size(), 2u);
  lua->DoString("Debug.Log('[Gestures] ' .. type(GestureKitForLua.AddClick) .. ' ' .. type(GestureKitForLua.New()))");
  EXPECT_TRUE(log.Contains("[Gestures] function userdata"));

  // The camera layer's module stands under its name; scripts reach it and the
  // cameras' classes.
  auto* cameraModule = dynamic_cast<camera::CameraModule*>(gm->FindGameModule("CameraModule"));
  ASSERT_NE(cameraModule, nullptr);
  lua->DoString(
      "local m = ClientFramework.LuaHelper.GetGameManager():GetGameModule('CameraModule')\n"
      "m.FovOffset = 0.5\n"
      "Debug.Log('[Camera] ' .. tostring(m.Enable) .. ' ' .. m.FovOffset .. ' ' .. RTCameraCtrl.OneOffset .. ' ' ..\n"
      "          HeadLookCameraConfig.New().m_CameraFOV)");
  EXPECT_TRUE(log.Contains("[Camera] true 0.5 10 45"));
  EXPECT_FLOAT_EQ(cameraModule->FovOffset(), 0.5f);

  // The word filter reads the shipped "normal/BadWords" and "normal/CodeRanges".
  lua->DoString(
      "local H = ClientFramework.LuaHelper\n"
      "Debug.Log('[Names] ' .. tostring(H.IsValidName('玩家One')) .. ' ' .. tostring(H.IsValidName('a scam')) ..\n"
      "          ' ' .. tostring(H.IsValidName('tab\\there')) .. ' ' .. H.FilterWord('no cheat', '*'))");
  EXPECT_TRUE(log.Contains("[Names] true false false no *****"));

  // Scripts clear the zone's name and preload a pool from a shipped bundle.
  log.Clear();
  lua->DoString(
      "Client.ZoneName = 'East'; Client.ZoneName = nil\n"
      "Debug.Log('[Zone] ' .. tostring(Client.ZoneName))\n"
      "local rm = ClientFramework.LuaHelper.GetResManager()\n"
      "rm:PreloadPrefabListAsync({UI_FadeInOut_Panel = 7}, function(p) Debug.Log('[Pool] ' .. type(p)) end)");
  EXPECT_EQ(engine::Engine::Get().Run(5, 0.016666668f), 0);
  EXPECT_TRUE(log.Contains("[Zone] nil"));
  EXPECT_TRUE(log.Contains("[Pool] userdata"));
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
  {
    // A server 60 s ahead on a UTC+8 clock, seen from a client on UTC+1.
    engine::ManualClock clock(0.0, 1'767'225'600'000, 3600);
    engine::ScopedClock scoped(clock);
    net::GetUpperLayers().state->InitServerTime(1'767'225'660'000.0, 1'767'225'660'000.0 + 8 * 3'600'000.0);
    EXPECT_EQ(state::ServerTime::GetCurTime(), 1'767'225'660'000u);
    EXPECT_EQ(state::ServerTime::GetCurLocalTime(), 1'767'225'660'000u + 8 * 3'600'000u);
  }
  state::ServerTime::ResetForTests();
}

TEST_F(ClientBoot, ALogoutGoesBackThroughTheLauncherAndStartsAFreshScriptState) {
  ApplyShippedSettings();
  if (HasFatalFailure()) return;
  engine::LogCapture log;
  client::WireLayers();
  client::StartGame();
  EXPECT_EQ(engine::Engine::Get().Run(60, 0.016666668f), 0);
  ASSERT_TRUE(core::GameManager::initialize);
  auto* lm = login::LoginManager::Instance();
  ASSERT_NE(lm, nullptr);
  log.Clear();
  lm->Logout();
  EXPECT_EQ(engine::Engine::Get().Run(180, 0.016666668f), 0);
  std::vector<std::string> lines;
  for (const auto& l : log.lines()) lines.push_back(l.text);
  EXPECT_TRUE(log.Contains("[Launcher]"));
  EXPECT_EQ(MarksInOrder(lines), kStartLines);  // the whole start once more
  EXPECT_TRUE(core::GameManager::initialize);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Login");
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

// The launcher texts keep the language they settled on until the game's
// reset; a language the player chose meanwhile ("GameSetting", written
// through the typed preferences as scripts do) shows after it.
TEST_F(ClientBoot, ALanguageChosenDuringTheGameShowsInTheLauncherTextsAfterTheReset) {
  ApplyShippedSettings();
  if (HasFatalFailure()) return;
  config::TypedPrefs::Set("GameSetting", std::string(R"({"LanguageType":"Chinese"})"));
  client::WireLayers();
  client::StartGame();
  EXPECT_EQ(engine::Engine::Get().Run(60, 0.016666668f), 0);
  ASSERT_TRUE(core::GameManager::initialize);
  ASSERT_NE(assets::AssetBundleModule::GetInst(), nullptr);
  EXPECT_EQ(config::StringConst::GetNowLanguage(), "Chinese");
  ASSERT_NE(config::StringConst::GetText(108), nullptr);
  EXPECT_EQ(*config::StringConst::GetText(108), "不能更新资源,是否重试?");

  config::TypedPrefs::Set("GameSetting", std::string(R"({"LanguageType":"English"})"));
  EXPECT_EQ(config::StringConst::GetNowLanguage(), "Chinese");  // settled until the reset
  auto* lm = login::LoginManager::Instance();
  ASSERT_NE(lm, nullptr);
  lm->Logout();
  EXPECT_EQ(engine::Engine::Get().Run(180, 0.016666668f), 0);
  EXPECT_TRUE(core::GameManager::initialize);
  EXPECT_EQ(config::StringConst::GetNowLanguage(), "English");
  ASSERT_NE(config::StringConst::GetText(108), nullptr);
  EXPECT_EQ(*config::StringConst::GetText(108), "Can't update, try again please?");
}

// The shipped data packed anew with a "PreLoad" that raises an error while
// the environment asks it to: the start must stop there, and the next
// arrival at the login scene must run the whole sequence again.
TEST_F(ClientBoot, AFailingPreLoadStopsTheStartAndTheNextArrivalStartsAgain) {
  namespace fs = std::filesystem;
  fs::copy(kData + "/lua", persist.str("lua"), fs::copy_options::recursive);
  persist.Write("lua/PreLoad.lua",
                "if os.getenv('ZQ_TEST_PRELOAD_FAILS') == '1' then error('PreLoad refused to run') end\n" +
                    persist.Read("lua/PreLoad.lua"));
  ASSERT_NO_FATAL_FAILURE(client_test::PackScriptsWithShippedData(persist));

  client::BootSettings st;
  st.dataDir = kData;
  st.persistentDir = persist.str("p");
  st.bundleDir = persist.str("packed");
  st.resourceUpdate = false;
  std::string error;
  ASSERT_TRUE(client::ApplySettings(st, error)) << error;

  ::setenv("ZQ_TEST_PRELOAD_FAILS", "1", 1);
  engine::LogCapture log;
  client::WireLayers();
  client::StartGame();
  EXPECT_EQ(engine::Engine::Get().Run(120, 0.016666668f), 0);
  ::unsetenv("ZQ_TEST_PRELOAD_FAILS");
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Login");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "PreLoad refused to run"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "StartScripts failed at PreLoad"));
  EXPECT_TRUE(log.Contains("[Main] script layer up"));
  EXPECT_FALSE(log.Contains("[Game] OnInitOK"));
  EXPECT_FALSE(log.Contains("[EventManager] ready"));
  EXPECT_FALSE(core::GameManager::initialize);

  log.Clear();
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  lua->DoString("STALE_STATE = true");
  engine::SceneManager::LoadScene("Scenes_Login");
  EXPECT_EQ(engine::Engine::Get().Run(180, 0.016666668f), 0);
  std::vector<std::string> lines;
  for (const auto& l : log.lines()) lines.push_back(l.text);
  EXPECT_EQ(MarksInOrder(lines), kStartLines);  // Main, PreLoad, Game_C, OnInitOK, EventManager: all again
  EXPECT_TRUE(core::GameManager::initialize);
  ASSERT_NE(lua->state(), nullptr);
  EXPECT_TRUE(lua->state()->GetGlobal("STALE_STATE").IsNil());  // a new state, not the failed one
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

struct ClientRun {
  int code = -1;
  std::vector<std::string> lines;
};

ClientRun RunClient(const std::string& args) {
  ClientRun r;
  std::string cmd = "'" + kClient + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  std::string partial;
  while (fgets(buf.data(), static_cast<int>(buf.size()), p)) {
    partial += buf.data();
    if (!partial.empty() && partial.back() == '\n') {
      partial.pop_back();
      r.lines.push_back(partial);
      partial.clear();
    }
  }
  if (!partial.empty()) r.lines.push_back(partial);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool AnyLineHas(const ClientRun& r, const std::string& text) {
  for (const auto& l : r.lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(ClientExecutable, RunsTheShippedDataAndExitsZero) {
  TempDir persist;
  ClientRun r = RunClient("--offline --data '" + kData + "' --persistent '" + persist.str("p") +
                    "' --frames 180 --dt 0.016666668");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(MarksInOrder(r.lines), kStartLines);
  EXPECT_TRUE(AnyLineHas(r, "===========> GameManager Awake"));
  EXPECT_FALSE(AnyLineHas(r, "[Error]"));
  // The logging library writes each log type to its file under the persistent folder.
  EXPECT_TRUE(std::filesystem::exists(persist.str("p/log/Log.log")));
}

// With --play the status says whether the demo reached its end: frames that
// run out before it are a failure, with the stage the demo stood at.
TEST(ClientExecutable, ADemoThatRunsOutOfFramesIsAFailureNamingItsStage) {
  TempDir persist;
  const std::string common = "--offline --data '" + kData + "' --persistent '" + persist.str("p") + "' --dt 0.016666668";
  ClientRun played = RunClient(common + " --play --frames 100");
  EXPECT_EQ(played.code, 1);
  // The platform signs the player in at once: the demo stands at the login
  // screen or already at the login.
  EXPECT_TRUE(AnyLineHas(played, "client: the demo did not reach its end before its frames ran out; it stood at "
                                 "the login"));
  ClientRun early = RunClient(common + " --play --frames 2");
  EXPECT_EQ(early.code, 1);
  EXPECT_TRUE(AnyLineHas(early, "it stood at the launch, before the demo's scripts started"));
  // Without --play the same frames are a run like any other.
  ClientRun plain = RunClient(common + " --frames 100");
  EXPECT_EQ(plain.code, 0);
  EXPECT_FALSE(AnyLineHas(plain, "the demo did not reach its end"));
}

// Without --offline and without a file server that answers, the client says
// once what to start or which option to add; the address given on the
// command line is the one it tries, also with an unreadable cached client
// version in the persistent folder.
TEST(ClientExecutable, AFileServerThatDoesNotAnswerIsNamedOnceWithWhatToDo) {
  TempDir persist;
  test_support::RefusedPort refused;
  ASSERT_GT(refused.port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(refused.port()) + "/";
  persist.Write("p/zqprj/assets/Android/client.json", "{ not json");
  ClientRun r = RunClient("--data '" + kData + "' --persistent '" + persist.str("p") + "' --file-server " + url +
                          " --frames 120 --dt 0.016666668");
  EXPECT_EQ(r.code, 0);
  int hints = 0;
  for (const auto& l : r.lines)
    if (l.find("[Launch] no file server answers at " + url + ": start one") != std::string::npos) ++hints;
  EXPECT_EQ(hints, 1);
  EXPECT_TRUE(AnyLineHas(r, "or start the client with --offline"));
  EXPECT_FALSE(AnyLineHas(r, "18080"));  // the shipped default address is never tried
}

TEST(ClientExecutable, StartsWithADamagedPreferencesFile) {
  TempDir persist;
  std::filesystem::create_directories(persist.str("p"));
  {
    // An entry whose type is not text: it used to throw out of the loader at every start.
    std::ofstream out(persist.str("p/prefs.json"), std::ios::binary);
    out << R"({"entries":{"k":{"type":5}}})";
  }
  ClientRun r = RunClient("--offline --data '" + kData + "' --persistent '" + persist.str("p") +
                          "' --frames 180 --dt 0.016666668");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(MarksInOrder(r.lines), kStartLines);
  EXPECT_TRUE(AnyLineHas(r, "skipped entry \"k\""));
  EXPECT_TRUE(std::filesystem::exists(persist.str("p/prefs.json.corrupt")));
}

TEST(ClientExecutable, CommandLineAndFolderErrors) {
  TempDir tmp;
  struct Case {
    std::string args;
    int code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"--help", 0, "usage: client"},
      // The one place that lists the exit statuses.
      {"--help", 0, "exit status:"},
      {"--help", 0, "  2  a bad command line, or a --lua file that cannot be read"},
      {"--bogus", 2, "unknown option --bogus"},
      {"--frames", 2, "needs a value"},
      {"--dt 0", 2, "--dt needs"},
      {"--data '" + tmp.str("missing") + "' --frames 1", 1, "does not exist"},
      // A folder without the client's built-in resources: one clear error.
      {"--data '" + tmp.str("empty") + "' --frames 1", 1, "holds no built-in resources"},
      // The session's settings come with the data: a missing or broken file is one clear error.
      {"--data '" + tmp.str("no_net") + "' --frames 1", 1,
       "cannot read the network settings " + tmp.str("no_net") + "/Resources/NetConfig.json: No such file"},
      {"--data '" + tmp.str("bad_net") + "' --frames 1", 1,
       "the network settings " + tmp.str("bad_net") + "/Resources/NetConfig.json are refused: session_key must be"},
      // No key is built in: settings without one stop the client as well.
      {"--data '" + tmp.str("keyless_net") + "' --frames 1", 1,
       "the network settings " + tmp.str("keyless_net") + "/Resources/NetConfig.json are refused: session_key is missing"},
      {"--offline=1", 2, "takes no value"},
      {"--file-server", 2, "needs a value"},
  };
  std::filesystem::create_directories(tmp.str("empty"));
  for (const char* copy : {"no_net", "bad_net", "keyless_net"}) {
    std::filesystem::create_directories(tmp.str(copy));
    std::filesystem::copy(kData + "/Resources", tmp.str(copy) + "/Resources", std::filesystem::copy_options::recursive);
  }
  std::filesystem::remove(tmp.str("no_net/Resources/NetConfig.json"));
  tmp.Write("bad_net/Resources/NetConfig.json", R"({"session_key": "3A7F"})");
  tmp.Write("keyless_net/Resources/NetConfig.json", "{}");
  for (const auto& c : cases) {
    ClientRun r = RunClient(c.args);
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_TRUE(AnyLineHas(r, c.text)) << c.args;
    if (c.code == 1) {
      EXPECT_EQ(r.lines.size(), 1u) << c.args;  // one message, not a run
    }
    // A bad command line is one line naming the option and where the usage
    // is told, not the usage whole.
    if (c.code == 2) {
      EXPECT_EQ(r.lines.size(), 1u) << c.args;
      EXPECT_TRUE(AnyLineHas(r, "; client --help lists the options")) << c.args;
    }
  }
}

}  // namespace
