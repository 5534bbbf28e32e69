// What reading a text nested past the JSON front's limit costs: the switches
// file of a server group comes from the file server (up to the launcher's
// 4 MiB), and a text of brackets only is refused however deep it goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/debug_config.h"
#include "config/json_manager.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "support/counted_new.h"

namespace config {
namespace {

std::string SwitchesNested(int depth) {
  return "{\"config_type\":" + std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']') + "}";
}

// A switches file nested a million levels deep is refused as one nested 300
// deep is, and reading it builds no more than that one does: nothing of it
// is kept past the limit while it is read.
TEST(JsonNestingMemory, ASwitchesFileNestedFarPastTheLimitIsRefusedWithoutBuildingItsLevels) {
  engine::ResetWorld();
  const std::string shallow = SwitchesNested(300);
  const std::string deep = SwitchesNested(1000000);
  ASSERT_LE(deep.size(), std::size_t{4} << 20);
  engine::LogCapture log;
  bool shallowLoaded = true, deepLoaded = true;
  const std::uint64_t shallowAllocations =
      test_support::AllocationsOf([&] { shallowLoaded = DebugConfig::Instance().LoadBytes(shallow, "debug.json"); });
  EXPECT_FALSE(shallowLoaded);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "nests deeper than 256 levels"));
  log.Clear();
  const std::uint64_t deepAllocations =
      test_support::AllocationsOf([&] { deepLoaded = DebugConfig::Instance().LoadBytes(deep, "debug.json"); });
  EXPECT_FALSE(deepLoaded);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "nests deeper than 256 levels"));
  EXPECT_LE(deepAllocations, shallowAllocations + 64) << "shallow: " << shallowAllocations;
  // A text at the limit still reads.
  EXPECT_EQ(JsonManager::Serialize(JsonManager::Deserialize(std::string(256, '[') + std::string(256, ']'))),
            std::string(256, '[') + std::string(256, ']'));
  engine::ResetWorld();
}

}  // namespace
}  // namespace config
