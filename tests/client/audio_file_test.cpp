// The mixed sound that the built client writes to a file (--audio-wav): a
// WAV file as long as the run's game time, on a tmpfs of its own in a mount
// namespace of its own (util-linux's unshare). A disk without room for the
// whole run, or a run longer than a WAV file holds, fails the run: one error
// line names the file and why, and the file keeps a readable WAV of what was
// written, its header counting what it holds. A run killed leaves a file
// whose header counts what it holds but its last second.
#include <gtest/gtest.h>

#include <signal.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "engine/audio/audio_device.h"
#include "support/process.h"

namespace {

const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";
const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";

using test_support::CountLines;

TEST(AudioFile, HoldsTheRunsGameTimeAndAFileThatCannotTakeItAllFailsTheRunInOneLine) {
  // A run of 300 frames of 1/60 s is 5 s: 240000 frames of 4 bytes, some
  // 960 kB; one of 2300 frames of 10 s passes the 4 GiB that a WAV file
  // counts in its header (the most it holds: 1073741814 frames).
  constexpr std::int64_t kShortRun = 5 * engine::AudioDevice::kFrequency;
  constexpr std::int64_t kMostFrames = 1073741814;
  struct Case {
    const char* room;  // the tmpfs the file is written on; none: the test's own folder
    const char* frames;
    const char* dt;
    int status;
    const char* why;  // the error line's reason; none: no error line
    std::int64_t holds;  // the frames the file holds; -1: fewer than the run's
  };
  for (const Case& c : {Case{"16m", "300", "0.016666668", 0, nullptr, kShortRun},
                        Case{"200k", "300", "0.016666668", 1, "System error : No space left on device", -1},
                        Case{nullptr, "2300", "10", 1, "a WAV file holds at most 4 GiB", kMostFrames}}) {
    SCOPED_TRACE(c.room ? c.room : "the test's folder");
    client_test::TempDir tmp;
    if (!c.room) {
      ASSERT_GT(std::filesystem::space(tmp.path()).available, std::uintmax_t{5} << 30)
          << "the file of 4 GiB needs room in " << tmp.path();
    }
    const std::string disk = tmp.str("disk");
    const std::string wav = disk + "/mix.wav";
    // The client's standard error alone, then its status, in a report read
    // once the run has ended (a long run says nothing for seconds); a file on
    // a tmpfs is kept out of the namespace, whose tmpfs goes with it.
    const std::string mount = c.room ? "mount -t tmpfs -o size=" + std::string(c.room) + " tmpfs '" + disk + "' || exit 77\n" : "";
    const std::string kept = c.room ? tmp.str("kept.wav") : wav;
    const std::string script = "exec >'" + tmp.str("report") + "' 2>&1\nmkdir -p '" + disk + "' || exit 76\n" + mount +
                               "'" + kClient + "' --offline --data '" + kData + "' --persistent '" + tmp.str("p") +
                               "' --frames " + c.frames + " --dt " + c.dt + " --audio-wav '" + wav +
                               "' 2>&1 >/dev/null\necho \"status: $?\"\n" +
                               (c.room ? "cp '" + wav + "' '" + kept + "'\n" : "");
    const test_support::ShellReport run = test_support::RunShellInOwnMounts(script, tmp.str("report"));
    ASSERT_TRUE(run.started);
    const int status = run.status;
    const std::vector<std::string>& lines = run.lines;
    const std::string& output = run.text;
    ASSERT_NE(status, 77) << "no tmpfs in a mount namespace of its own here: " << output;
    EXPECT_EQ(CountLines(lines, "status: " + std::to_string(c.status)), 1u) << output;
    EXPECT_EQ(CountLines(lines, "[Error]"), c.why ? 1u : 0u) << output;
    if (c.why) {
      EXPECT_EQ(CountLines(lines, "[Audio] the audio file '" + wav + "' could not be written on: " + c.why), 1u) << output;
    }

    // What was written reads as a WAV file whose header counts the frames it holds.
    SF_INFO info{};
    SNDFILE* f = sf_open(kept.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_close(f);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(kept)), 44 + info.frames * 4);
    if (c.holds < 0) {
      EXPECT_GT(info.frames, 0);
      EXPECT_LT(info.frames, kShortRun);
    } else {
      EXPECT_NEAR(static_cast<double>(info.frames), static_cast<double>(c.holds), 2.0);
    }
    // The test's folder goes at once: a file of 4 GiB is no leftover.
    std::filesystem::remove(wav);
  }
}

// A run ended by a signal that the client cannot answer (SIGKILL), or does
// not (SIGHUP, the terminal closed), never completes the file: its header
// still counts what the file holds, but for the last second at most.
TEST(AudioFile, ARunEndedByASignalItDoesNotAnswerLeavesAFileWhoseHeaderCountsWhatItHolds) {
  constexpr std::int64_t kSecond = engine::AudioDevice::kFrequency;
  for (int sig : {SIGKILL, SIGHUP}) {
    SCOPED_TRACE(sig == SIGKILL ? "SIGKILL" : "SIGHUP");
    client_test::TempDir tmp;
    // A probe's routine prints in every frame: the run's progress.
    tmp.Write("p.lua", "coroutine.start(function()\n"
                       "  local n = 0\n"
                       "  while true do n = n + 1 print('frame work', n) coroutine.step() end\n"
                       "end)\n");
    const std::string wav = tmp.str("mix.wav");
    test_support::Process client({kClient, "--offline", "--data", kData, "--persistent", tmp.str("p"), "--lua",
                                  tmp.str("p.lua"), "--dt", "0.016666668", "--audio-wav", wav});
    ASSERT_TRUE(client.started());
    // Past 5 s of the run's time: 300 frames of 1/60 s.
    const std::vector<std::string> lines = client.LinesUntil("frame work\t300", 60);
    ASSERT_FALSE(lines.empty());
    ASSERT_NE(lines.back().find("frame work\t300"), std::string::npos) << client.Errors();
    EXPECT_EQ(client.Stop(sig), -1);  // killed, not ended by itself

    // The header's own counts, as a reader of the file takes them: the RIFF
    // chunk's size (all that follows it) and the samples' chunk's size.
    // (libsndfile reads on past a samples' chunk of size 0; readers that
    // keep to the counts find an empty file or none.)
    std::ifstream in(wav, std::ios::binary);
    unsigned char header[44] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header));
    auto count = [&](int at) {
      return static_cast<std::int64_t>(header[at]) | static_cast<std::int64_t>(header[at + 1]) << 8 |
             static_cast<std::int64_t>(header[at + 2]) << 16 | static_cast<std::int64_t>(header[at + 3]) << 24;
    };
    ASSERT_EQ(std::string(reinterpret_cast<char*>(header) + 36, 4), "data");
    const std::int64_t samples = count(40);
    const auto held = static_cast<std::int64_t>(std::filesystem::file_size(wav)) - 44;
    EXPECT_EQ(count(4), 36 + samples);
    EXPECT_GE(samples, 4 * kSecond * 4);
    EXPECT_LE(samples, held);
    // Not counted: less than a second and a frame's part.
    EXPECT_LT(held - samples, (kSecond + kSecond / 60) * 4);
  }
}

}  // namespace
