// The client's own scripts in data/lua, started by the game manager through
// the real boot: Main, PreLoad, Base/Game_C, Game.OnInitOK, Base/EventManager,
// the demo panel opened by name with its Awake, and its bound button.
#include <cctype>
#include <fstream>
#include <sstream>

#include "core/boot.h"
#include "core/game_manager.h"
#include "core/manager_types.h"
#include "core/services.h"
#include "support/core_layers.h"
#include "support/temp_dir.h"
#include "engine/core/application.h"
#include "engine/objects/object.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "script/install.h"
#include "script_fixture.h"

namespace script_test {
namespace {

class ReadyResources : public core::IResourceManager {
 public:
  bool ResourceLoadOk() const override { return true; }
  void LoadResource(std::function<void()> done) override { done(); }
};

// The shipped panels travel in bundles; below the asset layer they are read
// straight from their bundle folders (data/bundles/<lower-case name>/).
class BundleFolderPanels final : public script::PanelResources {
 public:
  void LoadPrefabAsync(const std::string& name, std::function<void(engine::GameObject*)> done) override {
    std::string folder = name;
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/bundles/" + folder + "/" + name + ".prefab.json");
    std::stringstream text;
    text << in.rdbuf();
    engine::GameObject* proto = nullptr;
    if (auto t = engine::Template::Parse(text.str(), name)) {
      proto = engine::Object::Instantiate(*t);
      proto->SetActive(false);
    }
    if (done) done(proto);
  }
  engine::GameObject* LoadFromLocalRes(const std::string&) override { return nullptr; }
  void ReleaseResource(const std::string&) override {}
};

TEST(ClientScripts, BootRunsTheShippedScriptsInOrder) {
  engine::ResetWorld();
  engine::Application::SetDataPath(std::string(ZQ_SOURCE_DIR) + "/data");
  // Main switches the file logs on under the persistent folder: a test one.
  test_support::TempDir dir;
  engine::Application::SetPersistentDataPath(dir.str("persist"));
  ReadyResources res;
  test_support::ResourcesOnlyLayer assets(&res);
  core::GetLayers().assets = &assets;
  script::InstallScriptBridge();
  BundleFolderPanels panels;
  script::PanelManager::SetResources(&panels);

  engine::LogCapture log;
  core::Boot();
  for (int i = 0; i < 120; ++i) engine::Engine::Get().Step(0.016666668f);

  std::vector<std::string> order;
  for (const auto& l : log.lines()) {
    for (const char* mark : {"[Main] script layer up", "[Game] OnInitOK", "[EventManager] ready",
                             "[UI_Demo_Panel] Awake: bound Btn_Start", "[Game] panel UI_Demo_Panel is open",
                             "[UI_Demo_Panel] Start", "[UI_Demo_Panel] Btn_Start clicked (1)",
                             "[EventManager] DemoStart #1"})
      if (l.text.find(mark) != std::string::npos) order.push_back(mark);
  }
  const std::vector<std::string> expected = {
      "[Main] script layer up", "[Game] OnInitOK", "[UI_Demo_Panel] Awake: bound Btn_Start",
      "[Game] panel UI_Demo_Panel is open", "[EventManager] ready", "[UI_Demo_Panel] Start",
      "[UI_Demo_Panel] Btn_Start clicked (1)", "[EventManager] DemoStart #1"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;

  if (auto* lm = script::LuaManager::Find()) lm->Close();
  engine::ResetWorld();
}

// The shipped event hub, run as the game manager runs it: an error in one
// listener, whatever its error object, leaves the later listeners their event.
class ClientEventHub : public ScriptFixture {
 protected:
  // The script state started with the shipped event hub loaded.
  void StartWithTheShippedHub() {
    std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/lua/Base/EventManager.lua");
    std::stringstream text;
    text << in.rdbuf();
    files_["Base/EventManager.lua"] = text.str();
    Start();
    ASSERT_TRUE(manager_->DoFile("Base/EventManager"));
  }
};

TEST_F(ClientEventHub, AListenersErrorLeavesTheLaterListenersTheirEvent) {
  StartWithTheShippedHub();
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    const char* error_object;
  };
  const Case cases[] = {
      {"a text", "'listener broke'"},
      {"a table", "{}"},
      {"__tostring raises", "setmetatable({}, { __tostring = function() error('no words') end })"},
      {"__tostring gives a table", "setmetatable({}, { __tostring = function() return {} end })"},
  };
  int round = 0;
  for (const Case& c : cases) {
    engine::LogCapture log;
    const std::string event = "HubTest" + std::to_string(++round);
    ASSERT_TRUE(Run("got = nil\n"
                    "EventManager.AddListener('" + event + "', function() error(" + c.error_object + ") end)\n"
                    "EventManager.AddListener('" + event + "', function(n) got = n end)\n"
                    "EventManager.OnGlobalEvent('" + event + "', 7)"))
        << c.name;
    EXPECT_EQ(Num("got"), 7) << c.name;
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "[EventManager] " + event + ": ")) << c.name;
  }
}

// Listeners that add or remove listeners of the event while it is dispatched:
// each listener that stood when the dispatch began is called once unless it
// was removed before its turn, and one added is first called by the next
// dispatch. Each row: what the first listener does at the first dispatch,
// and the calls heard (as letters) over two dispatches.
TEST_F(ClientEventHub, ListenersChangedDuringADispatchAreHeardFromTheNextOne) {
  StartWithTheShippedHub();
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    const char* first_does;  // script run by the first listener at its first call
    const char* heard;
  };
  const Case cases[] = {
      {"removes itself", "EventManager.RemoveListener(event, A)", "ABC" "BC"},
      {"removes the next", "EventManager.RemoveListener(event, B)", "AC" "AC"},
      {"removes the last", "EventManager.RemoveListener(event, C)", "AB" "AB"},
      {"removes every other", "EventManager.RemoveListener(event, B) EventManager.RemoveListener(event, C)", "A" "A"},
      {"adds one", "EventManager.AddListener(event, D)", "ABC" "ABCD"},
      {"removes the next and adds it again", "EventManager.RemoveListener(event, B) EventManager.AddListener(event, B)",
       "AC" "ACB"},
  };
  int round = 0;
  for (const Case& c : cases) {
    const std::string event = "HubChange" + std::to_string(++round);
    ASSERT_TRUE(Run("heard = '' event = '" + event + "' local first = true\n"
                    "function A() heard = heard .. 'A' if first then first = false " + c.first_does + " end end\n"
                    "function B() heard = heard .. 'B' end\n"
                    "function C() heard = heard .. 'C' end\n"
                    "function D() heard = heard .. 'D' end\n"
                    "EventManager.AddListener(event, A) EventManager.AddListener(event, B)\n"
                    "EventManager.AddListener(event, C)\n"
                    "EventManager.OnGlobalEvent(event) EventManager.OnGlobalEvent(event)"))
        << c.name;
    EXPECT_EQ(Str("heard"), c.heard) << c.name;
  }
}

}  // namespace
}  // namespace script_test
