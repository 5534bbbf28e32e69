// The played demo's captures (--captures) as the built client writes them:
// a capture that cannot be written (a file where the folder would be, a
// folder at the capture's name, a tmpfs of its own too small for it in a
// mount namespace of its own) fails the run with status 1 and one error line
// naming the file and why; every capture written before or after it stays
// whole, and nothing half-written is left beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "support/gpu.h"
#include "support/png_file.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";
const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";

using test_support::CountLines;

TEST(DemoCaptureWrites, ACaptureThatCannotBeWrittenFailsThePlayedRunInOneLineAndTheOthersStayWhole) {
  ZQ_REQUIRE_GPU();  // the client's screen is read back from the GPU's context
  struct Case {
    const char* what;
    const char* room;     // a tmpfs of this size at the folder; none: the test's own folder
    bool fileAtFolder;    // a file stands where the folder would be
    bool folderAtSecond;  // a folder stands at second.png
    int status;
    std::vector<std::string> written;  // the captures that must be there whole
    std::vector<std::string> failed;   // the captures an error line names
    std::vector<std::string> either;   // each one of the two: there whole, or named by an error line
  };
  const Case cases[] = {
      {"a folder with room", nullptr, false, false, 0, {"first", "second", "third"}, {}, {}},
      {"a folder at the second's name", nullptr, false, true, 1, {"first", "third"}, {"second"}, {}},
      {"a file where the folder would be", nullptr, true, false, 1, {}, {"first", "second", "third"}, {}},
      {"a disk without room", "8k", false, false, 1, {}, {"first", "second", "third"}, {}},
      // A capture takes some 11 to 24 kB, by what the screen shows when it is
      // taken (one that waited for pictures at the run's end shows fewer):
      // the first fits, the third finds the disk full, the second either.
      {"a disk that fills", "32k", false, false, 1, {"first"}, {"third"}, {"second"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client_test::TempDir tmp;
    tmp.Write("p.lua",
              "DemoPlay.Capture('first')\n"
              "coroutine.start(function()\n"
              "  coroutine.step(3) DemoPlay.Capture('second')\n"
              "  coroutine.step(3) DemoPlay.Capture('third')\n"
              "  coroutine.step(3) DemoPlay.Finish('the captures are taken')\n"
              "end)\n");
    const std::string folder = c.fileAtFolder ? tmp.str("blocked/captures") : tmp.str("captures");
    if (c.fileAtFolder) tmp.Write("blocked", "not a folder");
    if (c.folderAtSecond) fs::create_directories(fs::path(folder) / "second.png");
    // The client's output, then its status, in a report read once the run
    // has ended; a tmpfs goes with its namespace, so what it holds is copied
    // out first.
    const std::string mount =
        c.room ? "mkdir -p '" + folder + "' && mount -t tmpfs -o size=" + std::string(c.room) + " tmpfs '" + folder +
                     "' || exit 77\n"
               : "";
    const std::string script = "exec >'" + tmp.str("report") + "' 2>&1\n" + mount + "'" + kClient +
                               "' --offline --data '" + kData + "' --persistent '" + tmp.str("p") +
                               "' --dt 0.016666668 --frames 600 --screen 640x360 --play --lua '" + tmp.str("p.lua") +
                               "' --captures '" + folder + "'\necho \"status: $?\"\n" +
                               (c.room ? "cp -r '" + folder + "/.' '" + tmp.str("kept") + "'\n" : "");
    if (c.room) fs::create_directories(tmp.str("kept"));
    const test_support::ShellReport run = test_support::RunShellInOwnMounts(script, tmp.str("report"));
    ASSERT_TRUE(run.started);
    const int status = run.status;
    const std::vector<std::string>& lines = run.lines;
    const std::string& output = run.text;
    ASSERT_NE(status, 77) << "no tmpfs in a mount namespace of its own here: " << output;
    ASSERT_EQ(CountLines(lines, "[Demo] the captures are taken"), 1u) << output;
    EXPECT_EQ(CountLines(lines, "status: " + std::to_string(c.status)), 1u) << output;
    auto failedLines = [&](const std::string& n) {
      return CountLines(lines, "[Capture] the 640x360 screen is not in " + folder + "/" + n + ".png: ");
    };
    for (const std::string& n : c.failed) EXPECT_EQ(failedLines(n), 1u) << output;
    const fs::path kept = c.room ? fs::path(tmp.str("kept")) : fs::path(folder);
    std::vector<std::string> written = c.written;
    std::size_t failures = c.failed.size();
    for (const std::string& n : c.either) {
      const bool lost = failedLines(n) == 1;
      EXPECT_NE(lost, fs::exists(kept / (n + ".png"))) << n << ": there whole or named as lost\n" << output;
      if (lost) ++failures;
      else written.push_back(n);
    }
    EXPECT_EQ(CountLines(lines, "[Error]"), failures) << output;

    for (const std::string& n : written) {
      const test_support::Png png = test_support::ReadPng(kept / (n + ".png"));
      EXPECT_EQ(png.width, 640) << n;
      EXPECT_EQ(png.height, 360) << n;
    }
    // Nothing half-written beside them.
    if (fs::is_directory(kept)) {
      std::size_t files = 0;
      for (const auto& e : fs::directory_iterator(kept)) {
        if (e.is_directory()) continue;
        ++files;
        EXPECT_EQ(e.path().extension(), ".png") << e.path();
      }
      EXPECT_EQ(files, written.size()) << output;
    }
  }
}

}  // namespace
