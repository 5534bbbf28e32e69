// The acceptance probes of the client's frame (tools/probes) run through the
// client executable as a check from outside would: delayed callbacks,
// 10,000 rigid bodies made by a script, the UI root's canvas and camera
// across 400 frames, deferred destruction before the end-of-frame routines,
// sprite requests, the lists and pagers made by a script from the shipped
// templates and driven by injected input, the bundle module's scene object
// found by name and kept across a scene load, the layout readout panel
// opened from its shipped template, a preferences file holding a
// number beyond double range, and the probes of the lists, the screen
// transitions, nested sorting and the tweens.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/offline_client.h"
#include "support/temp_dir.h"

namespace {

using test_support::TempDir;

const std::string kProbes = std::string(ZQ_SOURCE_DIR) + "/tools/probes/";

using ClientRun = test_support::OfflineRun;

ClientRun RunProbe(const TempDir& tmp, const std::string& probe, int frames,
                   const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"--frames", std::to_string(frames), "--lua", kProbes + probe};
  args.insert(args.end(), options.begin(), options.end());
  return test_support::RunOffline(tmp, args);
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
      {"bundle_module_object.lua",
       300,
       {"bundle module object at start\tAssetBundleModule",
        "bundle module object after the town loaded\tthe same\ttown true"}},
      // The shipped template's close button stands at (560, 300) from the
      // panel's centre, so its local and anchored positions are those.
      {"test_full_panel.lua",
       120,
       {"test full panel lines\t5", "test full panel line 1\tname[Button_Close]", "test full panel line 2\tp[",
        "test full panel line 3\tlp[560,300,0]", "test full panel line 4\tap[560,300]",
        "test full panel line 5\tsize[", "test full panel world position\tthe button's",
        "test full panel camera size\tthe UI camera's",
        "test full panel after a rename and a move\tname[Button_Moved]\tlp[570,320,0]\tap[570,320]",
        "test full panel after its close button\tclosed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe);
    TempDir tmp;
    const ClientRun r = RunProbe(tmp, c.probe, c.frames);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& l : c.lines) EXPECT_FALSE(LineStarting(r.out, l).empty()) << l;
  }
}

// The probes of the lists, the screen transitions, the sorting of nested
// canvases and effects, and the tweens print what they saw: each line as
// the running client gives it.
TEST(FrameProbes, TheWidgetProbesPrintTheirLines) {
  struct Case {
    const char* probe;
    int frames;
    std::vector<std::string> options;
    std::vector<std::string> lines;  // each the start of a printed line
    // The error a probe causes on purpose, which fails its run and is named
    // in its last line; empty: none.
    std::string scriptError = {};
  } cases[] = {
      {"lists_warp.lua",
       120,
       {},
       {"live cells at most 21 (viewCount x 3 = 21); fills of cells already in view: 21; first line 15",
        "after the jump to item 9,999 in the same frame: shown true",
        "ScrollToOffset with as many items as visible ones: 0 (a number)",
        "AngleBounds: center[10],extents[5],min[5],max[15]"}},
      {"lists_widgets.lua",
       400,
       {},
       {"grouped: the first list shows 6 objects before and 6 after the second is destroyed",
        "variable-size: 0 overlapping neighbours over four drags", "DungeonMapPect.AreaPect -1",
        "paged scroll of zero pages: lowest page reported 0",
        "tabs: first strip's tab 1 still selected after the second strip's tab 1 was selected"}},
      {"sorting_nested.lua",
       60,
       {},
       {"child canvas order 12 (override true)", "InheritEffect particles order 13", "Effect particles order 11"}},
      {"switch_overlap.lua",
       500,
       {},
       {"overlap: first 1, second 1", "after ReleaseAll: host false", "released transition's completion runs 0"}},
      {"switch_timing.lua",
       200,
       {"--screen", "1920x1080"},
       {"capture 568x320 depth 24", "fn runs 1 at 2.0000 s (120 frames of 0.016667 s)"}},
      {"transitions_bindings.lua",
       60,
       {},
       {"mask: Step 0.00, texture 1x1", "adapter: placed; nil target raises true", "scrollbar: size 0.25, value 0.50",
        "mask: callback runs 1"}},
      {"tween_finish.lua",
       200,
       {},
       {"finish order: listener,action1,action3,message", "zero-duration finishes: 1", "easeOutBounce finishes: 1",
        "same-frame finishes: 1 1 1", "destroyed tween: finishes 0, updates after destroy 0"},
       // Its middle action raises, to show that the others still run.
       kProbes + "tween_finish.lua:14: middle action fails"},
      {"tween_values.lua",
       60,
       {},
       {"easeOutBack(0.5) = 1.0877", "easeOutQuad(0.5) = 0.7500", "bezier(0.5) = (0.5000, 0.7500, 0.0000)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe);
    TempDir tmp;
    const ClientRun r = RunProbe(tmp, c.probe, c.frames, c.options);
    EXPECT_EQ(r.code, c.scriptError.empty() ? 0 : 1) << r.err;
    for (const std::string& l : c.lines) EXPECT_FALSE(LineStarting(r.out, l).empty()) << l;
    if (!c.scriptError.empty()) {
      EXPECT_NE(r.err.find("client: the first script error (of 1): " + c.scriptError + "\n"), std::string::npos) << r.err;
    }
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
