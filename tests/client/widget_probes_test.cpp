// The UI widgets' acceptance probes (tools/probes) run through the client
// executable as a check from outside would: every check a probe makes
// prints a line that starts "PASS" or "FAIL"; each must pass, and each
// probe must make all of its checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using test_support::Process;
using test_support::TempDir;

const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";
const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";
const std::string kProbes = std::string(ZQ_SOURCE_DIR) + "/tools/probes/";

TEST(WidgetProbes, EveryCheckOfEachProbePasses) {
  struct Case {
    const char* probe;
    int frames;
    int checks;
  } cases[] = {
      {"interaction_widgets.lua", 200, 7},
      {"rich_text_widgets.lua", 80, 9},
      {"text_widgets.lua", 120, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe);
    TempDir tmp;
    Process p({kClient, "--offline", "--data", kData, "--persistent", tmp.str("p"), "--dt", "0.016666668",
               "--frames", std::to_string(c.frames), "--lua", kProbes + c.probe});
    const std::vector<std::string> out = p.RestOfOutput();
    EXPECT_EQ(p.Wait(), 0) << p.Errors();
    int passed = 0;
    for (const std::string& l : out) {
      if (l.rfind("PASS ", 0) == 0) ++passed;
      EXPECT_NE(l.rfind("FAIL ", 0), 0u) << l;
    }
    EXPECT_EQ(passed, c.checks);
  }
}

}  // namespace
