// The client executable's --lua probe: a script run once in the game's
// state right after the scripts start, whose print() reaches standard output
// and whose error, or absence, ends the client with a non-zero status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using test_support::Process;
using test_support::TempDir;

const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";
const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";

struct ProbeRun {
  int code = -1;
  std::vector<std::string> out;
  std::string err;
};

ProbeRun RunProbe(const TempDir& tmp, const std::string& probe, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {kClient, "--offline", "--data", kData, "--persistent", tmp.str("p"),
                                   "--dt", "0.016666668", "--lua", probe};
  args.insert(args.end(), extra.begin(), extra.end());
  Process p(args);
  ProbeRun r;
  r.out = p.RestOfOutput();
  r.code = p.Wait();
  r.err = p.Errors();
  return r;
}

long IndexOf(const std::vector<std::string>& lines, const std::string& text) {
  auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
}

TEST(ClientProbe, RunsAfterTheScriptsStartAndPrintsToStandardOutput) {
  TempDir tmp;
  // The probe sees what Game.OnInitOK set, and a routine it starts is
  // stepped by the frames that follow (--frames counts from the probe).
  tmp.Write("p.lua",
            "print('probe', 6*7)\n"
            "print('privacy', GameManager.IsPrivacyOk)\n"
            "coroutine.start(function() coroutine.step() print('a frame later') end)\n");
  ProbeRun r = RunProbe(tmp, tmp.str("p.lua"), {"--frames", "2"});
  EXPECT_EQ(r.code, 0) << r.err;
  const long probe = IndexOf(r.out, "probe\t42");
  ASSERT_GE(probe, 0);
  EXPECT_EQ(r.out[static_cast<std::size_t>(probe)], "probe\t42");
  EXPECT_GT(probe, IndexOf(r.out, "[Game] OnInitOK"));
  EXPECT_GE(IndexOf(r.out, "privacy\ttrue"), 0);
  EXPECT_GT(IndexOf(r.out, "a frame later"), probe);
}

TEST(ClientProbe, FailuresEndTheClientWithAStatusAndTheReason) {
  TempDir tmp;
  tmp.Write("boom.lua", "local function f() error('boom') end\nf()\nprint('not reached')\n");
  tmp.Write("syntax.lua", "print('unclosed'\n");
  std::filesystem::create_directories(tmp.str("folder.lua"));
  struct Case {
    std::string probe;
    int code;
    std::vector<std::string> errTexts;
  };
  const std::vector<Case> cases = {
      {tmp.str("missing.lua"), 2, {"missing.lua", "cannot read"}},
      {tmp.str("folder.lua"), 2, {"folder.lua", "is a folder"}},
      {tmp.str("boom.lua"), 1, {"boom.lua", "boom", "stack traceback"}},
      {tmp.str("syntax.lua"), 1, {"syntax.lua", "expected"}},
  };
  for (const auto& c : cases) {
    ProbeRun r = RunProbe(tmp, c.probe, {"--frames", "2"});
    EXPECT_EQ(r.code, c.code) << c.probe;
    for (const auto& t : c.errTexts) EXPECT_NE(r.err.find(t), std::string::npos) << c.probe << ": " << t << "\n" << r.err;
    EXPECT_LT(IndexOf(r.out, "not reached"), 0);
  }
}

TEST(ClientProbe, AProbeThatNeverRanIsAFailure) {
  TempDir tmp;
  tmp.Write("p.lua", "print('probe ran')\n");
  // Without bundles the script layer cannot start, so the probe never runs.
  std::filesystem::create_directories(tmp.str("no_bundles"));
  ProbeRun r = RunProbe(tmp, tmp.str("p.lua"), {"--bundles", tmp.str("no_bundles"), "--frames", "2"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("did not run"), std::string::npos) << r.err;
  EXPECT_LT(IndexOf(r.out, "probe ran"), 0);
}

}  // namespace
