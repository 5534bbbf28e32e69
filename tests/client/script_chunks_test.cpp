// What the booted client takes as a script. Scripts are text: the runtime
// would also run a compiled chunk (bytes starting with "\x1bLJ"), whose
// instructions it never checks, so a crafted one reads and writes memory
// outside the script state. A compiled chunk is refused with an error naming
// it, wherever it comes from: a script bundle (require, DoFile), native code
// running a text (DoString), and the loaders the scripts call themselves.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <string>

#include "assets/bundle_packer.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "core/game_manager.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";

// A chunk as the runtime compiles it, setting RAN to `mark` when run.
std::string CompiledChunk(const std::string& mark) {
  lua_State* L = luaL_newstate();
  std::string out;
  const std::string code = "RAN = '" + mark + "'";
  if (luaL_loadstring(L, code.c_str()) == 0) {
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* ud) {
          static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
          return 0;
        },
        &out);
  }
  lua_close(L);
  return out;
}

using ScriptChunks = client_test::BootedClient;

// The shipped scripts packed anew with one more script, "Base/Compiled",
// whose bytes are a compiled chunk: the client boots on those bundles, and
// neither a require nor a DoFile of that script runs it.
TEST_F(ScriptChunks, ACompiledScriptInAScriptBundleIsRefused) {
  const std::string chunk = CompiledChunk("bundle");
  ASSERT_EQ(chunk.rfind("\x1bLJ", 0), 0u);
  fs::copy(kData + "/lua", persist.str("lua"), fs::copy_options::recursive);
  persist.Write("lua/Base/Compiled.lua", chunk);
  assets::PackOptions o;
  o.outDir = persist.str("packed");
  o.scriptRoots = {persist.str("lua")};
  o.bundleRoots = {kData + "/bundles", std::string(ZQ_BINARY_DIR) + "/demo_sounds"};
  o.configRoots = {{kData + "/config", ""}};
  assets::PackResult packed = assets::PackBundles(o);
  ASSERT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors[0]);

  client::BootSettings st;
  st.dataDir = kData;
  st.persistentDir = persist.str("p");
  st.bundleDir = persist.str("packed");
  st.resourceUpdate = false;
  std::string error;
  ASSERT_TRUE(client::ApplySettings(st, error)) << error;
  client::WireLayers();
  client::StartGame();
  ASSERT_EQ(engine::Engine::Get().Run(60, 1.0f / 60.0f), 0);
  ASSERT_TRUE(core::GameManager::initialize);
  auto* lm = script::LuaManager::Find();
  ASSERT_NE(lm, nullptr);
  lua::State* s = lm->state();
  ASSERT_NE(s, nullptr);
  // The bundle holds the script's bytes as they were written.
  ASSERT_TRUE(s->DoString("HELD = ClientFramework.ResourceManager.LoadLuaFile('Base/Compiled')", "held"));
  EXPECT_EQ(s->GetGlobal("HELD").AsString(), chunk);

  ASSERT_TRUE(s->DoString("OK, WHY = pcall(require, 'Base/Compiled')", "require"));
  EXPECT_TRUE(s->GetGlobal("RAN").IsNil());
  EXPECT_FALSE(s->GetGlobal("OK").AsBool());
  const std::string why = s->GetGlobal("WHY").AsString();
  EXPECT_NE(why.find("Base/Compiled.lua"), std::string::npos) << why;
  EXPECT_NE(why.find("compiled chunk"), std::string::npos) << why;

  engine::LogCapture log;
  EXPECT_FALSE(lm->DoFile("Base/Compiled"));
  EXPECT_TRUE(s->GetGlobal("RAN").IsNil());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "compiled chunk")) << "DoFile logged no refusal";

  // A text script of the same bundles still runs.
  ASSERT_TRUE(s->DoString("OK2 = pcall(require, 'Base/SceneFlow')", "text"));
  EXPECT_TRUE(s->GetGlobal("OK2").AsBool());
}

// Native code running a text through the script state (the bundle layer's
// script runner, a developer's chunk): a compiled chunk is refused.
TEST_F(ScriptChunks, ACompiledChunkGivenToDoStringIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  auto* lm = script::LuaManager::Find();
  lua::State* s = lm->state();
  engine::LogCapture log;
  EXPECT_FALSE(s->DoString(CompiledChunk("native"), "LuaState"));
  lm->DoString(CompiledChunk("manager"));
  EXPECT_TRUE(s->GetGlobal("RAN").IsNil());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "compiled chunk"));
  // A text runs as before.
  EXPECT_TRUE(s->DoString("RAN = 'text'", "LuaState"));
  EXPECT_EQ(s->GetGlobal("RAN").AsString(), "text");
}

}  // namespace
