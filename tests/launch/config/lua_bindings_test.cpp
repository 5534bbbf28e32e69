// What scripts see of the launch configuration, in a real script state
// started by the real script state manager: server names and states of the
// loaded server list, directly and through the script helper.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/facade.h"
#include "core/services.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "launch/config/install_launch_config.h"
#include "launch/config/server_list_config.h"
#include "script/lua_helper.h"
#include "script/lua_loader.h"
#include "script/lua_manager.h"
#include "support/temp_dir.h"

namespace {

// Each test gets its own script state on a reset world, with the launch configuration installed
// before that state starts. The manager pointer comes from the facade and is only borrowed here:
// the fixture closes it but does not delete it.
class LaunchConfigScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    launch::InstallLaunchConfig();
    // The only script served is an empty Main function, so a test sees the bindings without script
    // code around them; every other name yields no source.
    script::LuaLoader::SetSource([](const std::string& name) -> std::optional<std::string> {
      if (name == "Main" || name == "Main.lua") return std::string("function Main() end");
      return std::nullopt;
    });
    engine::GameObject::Create("GameManager");
    lua_ = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
    lua_->InitStart();
    // A fatal failure in SetUp makes gtest skip the test body, so Eval does not run on a state
    // that failed to start. TearDown still runs.
    ASSERT_TRUE(lua_->startOk());
  }
  void TearDown() override {
    // The script state closes while the world still exists; the reset comes after it.
    lua_->Close();
    engine::ResetWorld();
  }

  // Runs a chunk that sets the global R; returns R as text.
  std::string Eval(const std::string& expr) {
    // tostring turns nil, booleans and numbers into text, so one string comparison serves every
    // case.
    EXPECT_TRUE(lua_->state()->DoString("R = tostring(" + expr + ")", "test")) << expr;
    return lua_->state()->GetGlobal("R").AsString();
  }

  test_support::TempDir dir_;
  script::LuaManager* lua_ = nullptr;
};

TEST_F(LaunchConfigScriptTest, ScriptsReadServerNamesAndStates) {
  dir_.Write("server_list.json", R"({"id":1,"name":"cn","version_min":"1.0.0","version_max":"1.0.0","servers":[
      {"id":3,"name":"Alpha","state":2,"urls_login":[],"urls_game":[]},
      {"id":4,"state":4,"urls_login":[],"urls_game":[]}]})");
  ASSERT_TRUE(launch::ServerListConfig::Instance().Load(dir_.str("server_list.json")));

  // Server 3 has a name, server 4 is listed without one and id 9 is not listed, which gives three
  // distinct answers: the name, nil and the text Error. The map runs the cases in the order of
  // their text, which is harmless because each one only reads.
  const std::map<std::string, std::string> cases = {
      {"ServerListConfig.Instance:GetServerNameByID(3)", "Alpha"},
      {"ServerListConfig.Instance:GetServerNameByID(4)", "nil"},
      {"ServerListConfig.Instance:GetServerNameByID(9)", "Error"},
      {"ServerListConfig.Instance:GetServerState(3) == ServerListConfig.ServerState.BURST", "true"},
      {"ServerListConfig.Instance:GetServerState(4) == ServerListConfig.ServerState.MAINTAIN", "true"},
      {"ServerListConfig.Instance:GetServerState(9)", "0"},
      {"ClientFramework.LuaHelper.GetServerNameByID(3)", "Alpha"},
      {"ClientFramework.LuaHelper.GetServerNameByID(9)", "Error"},
  };
  for (const auto& [expr, expected] : cases) EXPECT_EQ(Eval(expr), expected) << expr;
}

}  // namespace
