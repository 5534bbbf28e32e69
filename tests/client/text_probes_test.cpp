// The text widgets' acceptance probes (tools/probes) run through the client
// executable as a check from outside would: each prints what it found, and
// the expected lines are the issue's own examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/offline_client.h"
#include "support/temp_dir.h"

namespace {

using test_support::TempDir;

// Ends in a slash because the tests append a bare script name to it.
const std::string kProbes = std::string(ZQ_SOURCE_DIR) + "/tools/probes/";

using ClientRun = test_support::OfflineRun;

// The caller's arguments go after the shared frame count, so each run has the same --frames 20.
ClientRun RunClient(const TempDir& tmp, std::vector<std::string> extra) {
  std::vector<std::string> args = {"--frames", "20"};
  args.insert(args.end(), extra.begin(), extra.end());
  return test_support::RunOffline(tmp, args);
}

// Matches a whole line, tabs included: "limited\tabc" would not pass for "limited\tab". Order and
// extra lines are ignored.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(TextProbes, EachProbePrintsTheExpectedLines) {
  struct Case {
    const char* probe;
    // Fields are split by tabs: box9.5 must give 5 rows of 9,9,9,9,4, the same total of 40 as
    // box10's 4 rows of 10.
    std::vector<std::string> lines;
  } cases[] = {
      {"countdown.lua",
       {"SecondHour\t0:00:45 0:02:05 1:02:05 25:01:01", "SecondDay\t1:01:01:01", "progress\t1"}},
      {"re_input_field.lua", {"backspace\tab\t2", "delete\tacd\t1"}},
      {"char_limit.lua", {"limited\tab"}},
      {"ui_timer.lua", {"timer\t00 : 00"}},
      {"shrink_text.lua", {"shrinkBefore\t0", "shrinkShown\ttrue"}},
      {"text_layout.lua",
       {"box10\t4\t10,10,10,10", "box9.5\t5\t9,9,9,9,4", "latin\tbreaks at spaces\twrapped", "bestfit\t40\t2",
        "punctuation\tno bad line ends"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe);
    // Made anew for each probe, so no run starts with files left by the one before.
    TempDir tmp;
    const ClientRun r = RunClient(tmp, {"--lua", kProbes + c.probe});
    // Does not end the case on failure, so the missing lines are reported as well.
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& l : c.lines) EXPECT_TRUE(Has(r.out, l)) << l;
  }
}

TEST(TextProbes, AMissingFontStopsTheClientNamingItsPath) {
  TempDir tmp;
  const std::string font = tmp.str("no/such/font.ttc");
  const ClientRun r = RunClient(tmp, {"--font", font});
  EXPECT_NE(r.code, 0);
  // A non-zero exit alone could come from another failure; the path in the error output ties it to
  // the font.
  EXPECT_NE(r.err.find(font), std::string::npos) << r.err;
}

}  // namespace
