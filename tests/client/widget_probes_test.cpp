// The UI widgets' acceptance probes (tools/probes) run through the client
// executable as a check from outside would: every check a probe makes
// prints a line that starts "PASS" or "FAIL"; each must pass, and each
// probe must make all of its checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/offline_client.h"
#include "support/temp_dir.h"

namespace {

using test_support::TempDir;

const std::string kProbes = std::string(ZQ_SOURCE_DIR) + "/tools/probes/";

struct Case {
  const char* probe;
  int frames;
  int checks;
  std::vector<std::string> options;  // beyond the offline run's
  // The error line a probe causes on purpose, which fails its run and is
  // named in its last line; empty: none.
  std::string scriptError = {};
};

// Runs the probe and expects each of its checks to pass.
void ExpectEveryCheckPasses(const Case& c) {
  SCOPED_TRACE(c.probe);
  TempDir tmp;
  std::vector<std::string> args = {"--frames", std::to_string(c.frames), "--lua", kProbes + c.probe};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const test_support::OfflineRun r = test_support::RunOffline(tmp, args);
  EXPECT_EQ(r.code, c.scriptError.empty() ? 0 : 1) << r.err;
  if (!c.scriptError.empty()) {
    EXPECT_NE(r.err.find("client: the first script error (of 1): " + c.scriptError + "\n"), std::string::npos) << r.err;
  }
  int passed = 0;
  std::string all;
  for (const std::string& l : r.out) {
    if (l.rfind("PASS ", 0) == 0) ++passed;
    EXPECT_NE(l.rfind("FAIL ", 0), 0u) << l;
    all += l + "\n";
  }
  EXPECT_EQ(passed, c.checks) << all;
}

TEST(WidgetProbes, EveryCheckOfEachProbePasses) {
  const Case cases[] = {
      {"interaction_widgets.lua", 200, 7, {}},
      {"rich_text_widgets.lua", 80, 9, {}},
      // It shows "é" with the digit set, which has no sprite for it: the
      // client logs the missing row for the script's call.
      {"text_widgets.lua", 120, 6, {}, "dic not ContainsKey type[UIOther],id[185]"},
  };
  for (const Case& c : cases) ExpectEveryCheckPasses(c);
}

// The widgets' own probes: the alpha adapter, speech bubbles, the dropdown,
// emoji and picture texts, a dropped hand card, the joystick, and a panel
// fitted to a wide screen.
TEST(WidgetProbes, EveryCheckOfEachWidgetsOwnProbePasses) {
  const Case cases[] = {
      {"alpha_adapter.lua", 3, 1, {}},
      {"bubbles.lua", 60, 5, {}},
      {"dropdown.lua", 3, 1, {}},
      {"emoji_text.lua", 60, 6, {}},
      {"hand_card_drop.lua", 60, 1, {}},
      {"inline_pictures.lua", 150, 7, {}},
      {"joystick.lua", 120, 2, {}},
      {"wide_screen.lua", 60, 3, {"--screen", "2340x1080"}},
  };
  for (const Case& c : cases) ExpectEveryCheckPasses(c);
}

}  // namespace
