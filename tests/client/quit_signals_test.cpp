// SIGTERM and SIGINT end the built client through the game's quit path:
// the frame loop sees the signal between frames, Application.Quit runs, the
// behaviours get their quit call, nothing of a frame's work is logged after
// it, and the process exits with the status of an interrupted run (128 plus
// the signal's number).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "devtools/fileserver.h"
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
    // A probe's routine prints in every frame: work that no quit may follow.
    persist.Write("p.lua", "coroutine.start(function()\n"
                           "  local n = 0\n"
                           "  while true do n = n + 1 print('frame work', n) coroutine.step() end\n"
                           "end)\n");
    // No --frames: only a quit ends it. No file server: the boot without the launch.
    test_support::Process client(
        {kClient, "--offline", "--data", kData, "--persistent", persist.str("p"), "--lua", persist.str("p.lua")});
    ASSERT_TRUE(client.started());
    // Signalled once the probe's routine runs, that is while the frame loop runs.
    std::vector<std::string> lines;
    for (int i = 0; i < 5000 && IndexOf(lines, "frame work\t3") == lines.size(); ++i) lines.push_back(client.Line());
    ASSERT_LT(IndexOf(lines, "frame work\t3"), lines.size());

    EXPECT_EQ(client.Stop(sig), 128 + sig);
    for (auto& l : client.RestOfOutput()) lines.push_back(l);
    const std::size_t seen = IndexOf(lines, "client: " + name + " received, quitting");
    const std::size_t quit = IndexOf(lines, "Application.Quit 0");
    ASSERT_LT(seen, lines.size());
    ASSERT_LT(quit, lines.size());
    EXPECT_LT(seen, quit);
    EXPECT_EQ(IndexOf(lines, "Application.Quit", quit + 1), lines.size()) << "quit once";
    EXPECT_EQ(IndexOf(lines, "frame work", quit + 1), lines.size()) << "no frame after the quit";
    EXPECT_EQ(client.Errors().find("[Error]"), std::string::npos) << client.Errors();
  }
}

// Ctrl-C while the resource update downloads the patch: the quit's line is
// the last of the run's work, however many downloads are in flight.
TEST(ClientExecutable, ASignalDuringTheUpdatesDownloadsLogsNoWorkAfterTheQuit) {
  client_test::TempDir tmp;
  const std::string cmd = "'" + std::string(ZQ_SOURCE_DIR) + "/tools/demo_patch.sh' '" + ZQ_BINARY_DIR + "' '" +
                          tmp.str("demo") + "' 1600000 >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  devtools::FileServer server(tmp.path() / "demo" / "server");
  ASSERT_GT(server.Start(), 0);
  // Each answer late, so that the bundles are still on their way.
  server.DelayAnswers(0.5);
  test_support::Process client({kClient, "--data", tmp.str("demo/data"), "--persistent", tmp.str("p"), "--bundles",
                                tmp.str("demo/shipped"), "--file-server", server.BaseUrl(), "--accept-patch",
                                "--dt", "0.016666668"});
  ASSERT_TRUE(client.started());
  std::vector<std::string> lines = client.LinesUntil("[ResUpdate] Updating resource file", 60);
  ASSERT_LT(IndexOf(lines, "[ResUpdate] Updating resource file"), lines.size());
  EXPECT_EQ(client.Stop(SIGINT), 128 + SIGINT);
  for (auto& l : client.RestOfOutput()) lines.push_back(l);
  const std::size_t quit = IndexOf(lines, "Application.Quit 0");
  ASSERT_LT(quit, lines.size());
  EXPECT_LT(IndexOf(lines, "client: SIGINT received, quitting"), quit);
  // The downloads were under way: the update never got to loading.
  EXPECT_EQ(IndexOf(lines, "[ResUpdate] Loading"), lines.size());
  for (std::size_t i = quit + 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find("[launch]"), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].find("[assets]"), std::string::npos) << lines[i];
  }
  // Nor did a download fail for the quit (standard error has no order
  // against standard output, so what it holds of the run's start is left).
  const std::string errors = client.Errors();
  for (const char* work : {"[HttpDownloader]", "[BundleDownloadTask]", "[DownloadAndWriteToFile]", "[SaveBytesToFile]"})
    EXPECT_EQ(errors.find(work), std::string::npos) << errors;
}

}  // namespace
