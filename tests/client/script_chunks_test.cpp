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
  ASSERT_NO_FATAL_FAILURE(client_test::PackScriptsWithShippedData(persist));
  ASSERT_NO_FATAL_FAILURE(Boot(persist.str("packed")));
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

// The loaders the scripts call themselves, each given a compiled chunk: a
// text, a reader function, a file in the download folder, with or without
// the mode that asks for compiled chunks. Each refuses it, naming it, and
// runs nothing; the same loaders still take text.
TEST_F(ScriptChunks, TheScriptsOwnLoadersRefuseACompiledChunk) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  const std::string chunk = CompiledChunk("script");
  fs::create_directories(persist.str("p/downloaded"));
  persist.Write("p/downloaded/compiled.lua", chunk);
  persist.Write("p/downloaded/text.lua", "return 'text file'");
  s->SetGlobal("CHUNK", chunk);
  s->SetGlobal("FILE", persist.str("p/downloaded/compiled.lua"));
  s->SetGlobal("TEXT_FILE", persist.str("p/downloaded/text.lua"));
  ASSERT_TRUE(s->DoString(R"(
    local function reader(text)
      local given = false
      return function() if given then return nil end given = true return text end
    end
    local function refusal(f, why)
      if f ~= nil then return 'loaded' end
      return tostring(why)
    end
    GOT = {
      refusal(loadstring(CHUNK)),
      refusal(loadstring(CHUNK, 'named')),
      refusal(load(CHUNK)),
      refusal(load(CHUNK, 'named', 'b')),
      refusal(load(CHUNK, 'named', 'bt', {})),
      refusal(load(reader(CHUNK))),
      refusal(load(reader(CHUNK), 'named', 'b')),
      refusal(loadfile(FILE)),
      refusal(loadfile(FILE, 'b')),
      (function() local ok, e = pcall(dofile, FILE) return ok and 'ran' or tostring(e) end)(),
    }
    for i = 1, 10 do _G['GOT' .. i] = GOT[i] end
    TEXTS = table.concat({
      loadstring('return 1 + 1')(),
      load('return ...', 'named', 'bt')('args'),
      load(reader('return "read"'))(),
      load('return X', 'env', 't', { X = 'env' })(),
      loadfile(TEXT_FILE)(),
      dofile(TEXT_FILE),
    }, ' ')
  )",
                          "loaders"));
  EXPECT_TRUE(s->GetGlobal("RAN").IsNil());
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    const std::string why = s->GetGlobal("GOT" + std::to_string(i)).AsString();
    EXPECT_NE(why.find("compiled chunk"), std::string::npos) << why;
  }
  EXPECT_NE(s->GetGlobal("GOT8").AsString().find("compiled.lua"), std::string::npos);
  EXPECT_NE(s->GetGlobal("GOT10").AsString().find("compiled.lua"), std::string::npos);
  EXPECT_EQ(s->GetGlobal("TEXTS").AsString(), "2 args read env text file text file");
}

}  // namespace
