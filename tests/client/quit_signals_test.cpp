// SIGTERM and SIGINT end the built client through the game's quit path:
// the frame loop sees the signal, Application.Quit runs, the behaviours get
// their quit call, and the process exits 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "client_test_support.h"
#include "support/process.h"

namespace {

const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";
const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";

// The first line at or after `from` holding the text (lines.size() if none).
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return lines.size();
}

TEST(ClientExecutable, EndsThroughTheQuitPathOnSigtermAndSigint) {
  for (int sig : {SIGTERM, SIGINT}) {
    const std::string name = sig == SIGTERM ? "SIGTERM" : "SIGINT";
    SCOPED_TRACE(name);
    client_test::TempDir persist;
    // No --frames: only a quit ends it. No file server: the boot without the launch.
    test_support::Process client({kClient, "--offline", "--data", kData, "--persistent", persist.str("p")});
    ASSERT_TRUE(client.started());
    // Signalled once the scripts are up, that is while the frame loop runs.
    std::vector<std::string> lines;
    for (int i = 0; i < 5000 && IndexOf(lines, "[Game] OnInitOK") == lines.size(); ++i) lines.push_back(client.Line());
    ASSERT_LT(IndexOf(lines, "[Game] OnInitOK"), lines.size());

    EXPECT_EQ(client.Stop(sig), 0);
    for (auto& l : client.RestOfOutput()) lines.push_back(l);
    const std::size_t seen = IndexOf(lines, "client: " + name + " received, quitting");
    const std::size_t quit = IndexOf(lines, "Application.Quit 0");
    ASSERT_LT(seen, lines.size());
    ASSERT_LT(quit, lines.size());
    EXPECT_LT(seen, quit);
    EXPECT_EQ(IndexOf(lines, "Application.Quit", quit + 1), lines.size()) << "quit once";
    EXPECT_EQ(client.Errors().find("[Error]"), std::string::npos) << client.Errors();
  }
}

}  // namespace
