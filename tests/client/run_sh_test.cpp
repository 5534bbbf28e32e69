// ./run.sh, the main job, as a newcomer starts it: with a probe (--lua,
// named from the folder run.sh is started in) that raises as the demo's
// scripts start. The client fails, and the status that comes through the
// pipe to the log's copy is run.sh's own: non-zero, and its last line gives
// the client's status and names the probe's error. The build it runs on is
// the one under test (BUILD_DIR), and its log stays in the test's folder
// (RUN_OUT).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

TEST(RunSh, AProbeThatRaisesFailsTheRunAndTheLastLineNamesItsError) {
  test_support::TempDir tmp;
  tmp.Write("raises.lua", "error('the probe gives up on purpose', 0)\n");
  test_support::Process run({"/usr/bin/env", "BUILD_DIR=" + std::string(ZQ_BINARY_DIR), "RUN_OUT=" + tmp.str("run"),
                             std::string(ZQ_SOURCE_DIR) + "/run.sh", "--lua", "raises.lua"},
                            tmp.str());
  const std::vector<std::string> out = run.RestOfOutput();
  const int code = run.Wait();
  EXPECT_NE(code, 0) << run.Errors();
  ASSERT_FALSE(out.empty()) << run.Errors();
  const std::string& last = out.back();
  const std::string head = "run.sh: client status 1; reached ";
  const std::string tail = "; the first script error: the probe gives up on purpose";
  EXPECT_EQ(last.rfind(head, 0), 0u) << last;
  ASSERT_GE(last.size(), tail.size()) << last;
  EXPECT_EQ(last.substr(last.size() - tail.size()), tail) << last;
  // The client's log is where RUN_OUT says, not in the build's folder.
  EXPECT_TRUE(std::filesystem::is_regular_file(tmp.path() / "run" / "client.log"));
}

}  // namespace
