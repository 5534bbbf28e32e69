// A group's switches file read from a path by the game's scripts
// (DebugConfig.Instance:Load) in the booted client: the JSON front reads a
// file whole, so a file far larger than any the launcher takes from the file
// server (a damaged or planted file, a sparse one of gigabytes) is refused
// with an error that names its size, and no more of it than the bound is
// read; a file within the bound reads as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "client_test_support.h"
#include "config/debug_config.h"
#include "config/json_manager.h"
#include "engine/core/debug.h"
#include "launch/launch_manager.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace {

constexpr std::uint64_t kBound = std::uint64_t{4} << 20;

class JsonFileBounds : public client_test::BootedClient {
 protected:
  static lua::State* Lua() {
    auto* lm = script::LuaManager::Find();
    return lm ? lm->state() : nullptr;
  }
  static void DoString(const std::string& chunk) {
    lua::State* lua = Lua();
    ASSERT_NE(lua, nullptr);
    EXPECT_TRUE(lua->DoString(chunk, "test")) << chunk;
  }
};

// A switches file whose size is `size` bytes: its object first, then blanks.
void WriteSwitches(const std::filesystem::path& p, std::uint64_t size, bool sparse) {
  const std::string head = "{\"gm_view_flag\":1}";
  std::ofstream out(p, std::ios::binary);
  out << head;
  if (!sparse) out << std::string(static_cast<std::size_t>(size - head.size()), ' ');
  out.close();
  // A sparse tail reads as zero bytes.
  if (sparse) std::filesystem::resize_file(p, size);
}

TEST_F(JsonFileBounds, ASwitchesFilePastTheBoundIsRefusedWithItsSizeNamedAndOneWithinItReads) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  EXPECT_EQ(config::JsonManager::kMaxFileBytes, kBound);
  EXPECT_LE(launch::LaunchManager::kLaunchFileMaxBytes, config::JsonManager::kMaxFileBytes);
  struct Case {
    const char* name;
    std::uint64_t size;
    bool sparse;
    bool loads;
  };
  for (const Case& c : {Case{"small", 18, false, true}, Case{"at the bound", kBound, false, true},
                        Case{"a byte past it", kBound + 1, false, false},
                        Case{"a sparse gigabyte", std::uint64_t{1} << 30, true, false}}) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = persist.path() / "debug.json";
    WriteSwitches(file, c.size, c.sparse);
    engine::LogCapture log;
    DoString("LOADED = DebugConfig.Instance:Load('" + file.string() + "') FLAG = DebugConfig.Instance:GMViewFlag()");
    lua::State* lua = Lua();
    ASSERT_NE(lua, nullptr);
    EXPECT_EQ(lua->GetGlobal("LOADED").AsBool(), c.loads);
    EXPECT_EQ(lua->GetGlobal("FLAG").AsNumber(), c.loads ? 1.0 : 0.0);
    EXPECT_EQ(log.Contains(engine::LogType::Error, "is larger than 4194304 bytes"), !c.loads);
    std::filesystem::remove(file);
  }
  // A device that never ends is no file and is refused as before.
  engine::LogCapture log;
  DoString("LOADED = DebugConfig.Instance:Load('/dev/zero')");
  EXPECT_FALSE(Lua()->GetGlobal("LOADED").AsBool());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Could not find file '/dev/zero'"));
}

}  // namespace
