// The game manager starting, clearing and closing a real script state: the
// entry scripts run from a folder, Game.OnInitOK sees the core's bindings,
// and the reset routine calls Game.Clear and closes the state.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core_fixture.h"
#include "core/base.h"
#include "core/lua_bindings.h"
#include "lua/state.h"
#include "support/core_layers.h"

namespace core::testing {
namespace {

namespace fs = std::filesystem;

// A script-state manager over the runtime, as the script bridge makes one.
struct FolderLuaManager : Manager, ILuaManager {
  // Static because AddManager creates the manager without taking a path; it must be set before
  // that call, as InitStart reads it.
  static inline std::string folder;
  std::unique_ptr<lua::State> state;
  int clears = 0;
  bool InitStart() override {
    state = std::make_unique<lua::State>();
    // Must come before any script runs: Game.OnInitOK reads ClientFramework.AppConst from these
    // bindings.
    RegisterCoreBindings(state->L());
    // Captures this, so the manager has to outlive the state. The count is kept outside Lua and
    // can be read after the close.
    lua::Function(state->L(), "NoteCleared", [this] { ++clears; });
    state->AddSearchPath(folder);
    return true;
  }
  // May be called repeatedly. Once the pointer is null, DoFile returns false and the other calls
  // do nothing.
  void Close() override {
    if (state) state->Close();
    state.reset();
  }
  bool DoFile(std::string_view f) override { return state && state->DoFile(std::string(f)); }
  void DoString(std::string_view s) override {
    if (state) state->DoString(s);
  }
  void CallMethod(std::string_view m, std::string_view f) override {
    if (state) state->Call(std::string(m) + "." + std::string(f));
  }
};

struct Loaded : IResourceManager {
  bool ResourceLoadOk() const override { return true; }
  // Runs the callback inside the call, so startup has no load to wait for.
  void LoadResource(std::function<void()> cb) override { cb(); }
};

class ScriptStart : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The process id keeps test processes running side by side out of each other's folders.
    dir = fs::temp_directory_path() / ("zq_core_scripts_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Base");
    // Creates the table the other scripts append to, so it has to run first; their inserts would
    // fail on a nil value.
    Write("PreLoad.lua", "order = { 'PreLoad' }\n");
    Write("Base/Game_C.lua",
          "Game = {}\n"
          "function Game.OnInitOK() table.insert(order, 'OnInitOK'); bundleMode = ClientFramework.AppConst.LuaBundleMode end\n"
          "function Game.Clear() NoteCleared() end\n");
    Write("Base/EventManager.lua", "table.insert(order, 'EventManager')\n");
    FolderLuaManager::folder = dir.string();
    GetLayers().assets = &assets;
    engine::GameObject::Create("GameManager");
    lua = AppFacade::Instance().AddManager<FolderLuaManager>("LuaManager");
  }
  void TearDown() override {
    fs::remove_all(dir);
    CoreTest::TearDown();
  }
  // Does not create folders, so Base must exist already. The temporary stream closes with the
  // statement, leaving the file complete.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

  fs::path dir;
  Loaded loaded;
  test_support::ResourcesOnlyLayer assets{&loaded};
  FolderLuaManager* lua = nullptr;
};

// An empty behaviour that serves only to host the reset routine.
struct Runner : engine::Behaviour {};

TEST_F(ScriptStart, EntryScriptsRunInOrderAndTheResetClosesTheState) {
  engine::LogCapture log;
  GameManager* gm = AppFacade::Instance().AddManager<GameManager>("GameManager");
  Frames(1);
  ASSERT_TRUE(GameManager::initialize);
  ASSERT_NE(lua->state, nullptr);
  EXPECT_TRUE(lua->state->DoString("assert(table.concat(order, ',') == 'PreLoad,OnInitOK,EventManager')"));
  EXPECT_EQ(lua->state->GetGlobal("bundleMode").AsNumber(), 0.0);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);

  // Held across the reset to check that a reference outliving its state reports itself dead.
  lua::LuaFunction kept = lua->state->GetFunction("Game.Clear");
  engine::GameObject::Create("runner")->AddComponent<Runner>()->StartRoutine(gm->Reset());
  // The routine advances with the frames, so the results are checked only after several have
  // passed.
  Frames(5);
  EXPECT_FALSE(GameManager::initialize);
  EXPECT_EQ(lua->clears, 1);
  EXPECT_EQ(lua->state, nullptr);
  EXPECT_FALSE(kept.IsAlive());  // references read released once the state is closed
}

}  // namespace
}  // namespace core::testing
