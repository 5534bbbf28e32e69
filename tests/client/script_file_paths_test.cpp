// Paths the scripts hand to the client's file helpers on the booted client.
// A script's text may hold a NUL character (a name built from a message or
// a downloaded list); no file or folder on any disk has one in its path, so
// such a path names nothing: the helpers treat it as a path that is not
// there, never as the shorter path in front of the NUL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client_test_support.h"
#include "engine/core/engine.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace {

namespace fs = std::filesystem;

using ScriptFilePaths = client_test::BootedClient;

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

TEST_F(ScriptFilePaths, APathHoldingANulNamesNoFile) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  const fs::path dir = fs::path(persist.str("files"));
  fs::create_directories(dir);
  WriteText(dir / "keep.txt", "kept");
  WriteText(dir / "note.txt", "secret");
  s->SetGlobal("DIR", dir.string());
  s->SetGlobal("NOTE", (dir / "note.txt").string());
  ASSERT_TRUE(s->DoString(R"(
    local U = ClientFramework.Util
    -- A folder under DIR that is not there: nothing to delete.
    local ok0, err = pcall(U.CheckAndDeleteAllFilesInDir, DIR .. "\0/cache")
    CLEARED = tostring(ok0) .. " " .. tostring(err)
    local ok, text = pcall(U.GetFileText, NOTE .. "\0.json")
    READ = tostring(ok) .. " " .. tostring(text)
    local ok2, digest = pcall(U.md5file, NOTE .. "\0.json")
    DIGEST = tostring(ok2) .. " " .. tostring(digest)
  )",
                          "paths"));
  EXPECT_EQ(s->GetGlobal("CLEARED").AsString(), "true nil");
  EXPECT_TRUE(fs::exists(dir / "keep.txt"));
  EXPECT_TRUE(fs::exists(dir / "note.txt"));
  const std::string read = s->GetGlobal("READ").AsString();
  EXPECT_EQ(read.rfind("false ", 0), 0u) << read;
  EXPECT_NE(read.find("Could not find file"), std::string::npos) << read;
  EXPECT_EQ(read.find("secret"), std::string::npos) << read;
  const std::string digest = s->GetGlobal("DIGEST").AsString();
  EXPECT_EQ(digest.rfind("false ", 0), 0u) << digest;
  EXPECT_NE(digest.find("Could not open file"), std::string::npos) << digest;
  // The same helpers still serve a path without one.
  ASSERT_TRUE(s->DoString("READ = ClientFramework.Util.GetFileText(NOTE)", "paths"));
  EXPECT_EQ(s->GetGlobal("READ").AsString(), "secret");
}

}  // namespace
