// The acceptance probes of the client's frame (tools/probes) run through the
// client executable as a check from outside would: delayed callbacks,
// 10,000 rigid bodies made by a script, the UI root's canvas and camera
// across 400 frames, deferred destruction before the end-of-frame routines,
// sprite requests, the lists and pagers made by a script from the shipped
// templates and driven by injected input, and a preferences file holding a
// number beyond double range.
#include <gtest/gtest.h>

#include <algorithm>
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

struct ClientRun {
  int code = -1;
  std::vector<std::string> out;
  std::string err;
};

ClientRun RunProbe(const TempDir& tmp, const std::string& probe, int frames) {
  Process p({kClient, "--offline", "--data", kData, "--persistent", tmp.str("p"), "--dt", "0.016666668", "--frames",
             std::to_string(frames), "--lua", kProbes + probe});
  ClientRun r;
  r.out = p.RestOfOutput();
  r.code = p.Wait();
  r.err = p.Errors();
  return r;
}

// The line that starts with `start`, or an empty text.
std::string LineStarting(const std::vector<std::string>& lines, const std::string& start) {
  auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  return it == lines.end() ? std::string() : *it;
}

TEST(FrameProbes, EachProbePrintsTheExpectedLines) {
  struct Case {
    const char* probe;
    int frames;
    std::vector<std::string> lines;  // each the start of a printed line
  } cases[] = {
      {"delay_callbacks.lua", 60, {"delayed\tplain-a,plain-b,id-second"}},
      {"bodies_first_step.lua",
       8,
       {"bodies: made 10000", "bodies: frame 1 took", "bodies: frame 4 took", "bodies: the first body moved ahead"}},
      {"ui_frame.lua",
       420,
       {"destroyed switch host\tcallback runs 0", "same sprite twice\tfirst\tIcon_Coin", "canvas\tstill\t",
        "camera\tstill\t"}},
      {"lists_frame.lua",
       3000,
       {"warp list after a drag\tbegins 1 stops 1", "warp list after a tap\tbegins 2 stops 2",
        "warp list refills\tUpdateItem 21, Refresh 21 then 21", "group list after a drag\tstops 1",
        "group RefreshAll\theaders 2 of 2 shown, items 8 of 8 shown", "paged scroll after a drag\tvalue 0.500 page 1",
        "paged scroll right arrow from page 3 of 3\tstays", "variable-size list _ScrollRect\tReScrollRect",
        "tabs StripA first tab\tpage shown, tint 1.00 0.85 0.30",
        "tabs StripB first tab\tpage shown, tint 1.00 0.85 0.30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe);
    TempDir tmp;
    const ClientRun r = RunProbe(tmp, c.probe, c.frames);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& l : c.lines) EXPECT_FALSE(LineStarting(r.out, l).empty()) << l;
  }
}

// The issue's reproducer beside an entry that reads: the client starts (it
// used to abort at every start), keeps that entry and keeps the file aside.
TEST(FrameProbes, APreferencesFileWithANumberBeyondRangeKeepsTheOtherEntries) {
  for (const char* number : {"1e400", "-1e400"}) {
    SCOPED_TRACE(number);
    TempDir tmp;
    const std::string prefs = std::string(R"({"entries":{"X":{"type":"float","value":)") + number +
                              R"(},"Kept":{"type":"string","value":"\"kept\""}},"format":1})";
    tmp.Write("p/prefs.json", prefs);
    const ClientRun r = RunProbe(tmp, "prefs_kept.lua", 5);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(LineStarting(r.out, "prefs\t"), "prefs\tKept kept\tX left out");
    EXPECT_EQ(tmp.Read("p/prefs.json.corrupt"), prefs);
  }
}

}  // namespace
