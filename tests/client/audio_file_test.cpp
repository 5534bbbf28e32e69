// The mixed sound that the built client writes to a file (--audio-wav): a
// WAV file as long as the run's game time, on a tmpfs of its own in a mount
// namespace of its own (util-linux's unshare). A disk without room for the
// whole run fails the run: one error line names the file and why, and the
// file keeps a readable WAV of what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "support/process.h"

namespace {

const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";
const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";

std::size_t Count(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

TEST(AudioFile, HoldsTheRunsGameTimeAndADiskWithoutRoomFailsTheRunInOneLine) {
  // 300 frames of 1/60 s: 5 s, 240000 frames of 4 bytes, some 960 kB.
  constexpr std::int64_t kRunFrames = 5 * engine::AudioDevice::kFrequency;
  struct Case {
    const char* room;
    int status;
    bool full;
  };
  for (const Case& c : {Case{"16m", 0, false}, Case{"200k", 1, true}}) {
    SCOPED_TRACE(c.room);
    client_test::TempDir tmp;
    const std::string disk = tmp.str("disk");
    const std::string wav = disk + "/mix.wav";
    // The client's standard error alone, then its status; the file is kept
    // out of the namespace, whose tmpfs goes with it.
    const std::string script = "mkdir -p '" + disk + "' && mount -t tmpfs -o size=" + c.room + " tmpfs '" + disk +
                               "' || exit 77\n'" + kClient + "' --offline --data '" + kData + "' --persistent '" +
                               tmp.str("p") + "' --frames 300 --dt 0.016666668 --audio-wav '" + wav +
                               "' 2>&1 >/dev/null\necho \"status: $?\"\ncp '" + wav + "' '" + tmp.str("kept.wav") +
                               "'\n";
    test_support::Process shell({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script});
    ASSERT_TRUE(shell.started());
    const std::vector<std::string> lines = shell.RestOfOutput();
    const int status = shell.Wait();
    std::string output;
    for (const auto& l : lines) output += l + "\n";
    ASSERT_NE(status, 77) << "no tmpfs in a mount namespace of its own here: " << output;
    EXPECT_EQ(Count(lines, "status: " + std::to_string(c.status)), 1u) << output;
    EXPECT_EQ(Count(lines, "[Error]"), c.full ? 1u : 0u) << output;
    if (c.full) EXPECT_EQ(Count(lines, "[Audio] the audio file '" + wav + "' could not be written on: "), 1u) << output;

    // What was written reads as a WAV file whose header counts the frames it holds.
    std::ifstream in(tmp.str("kept.wav"), std::ios::binary);
    auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    engine::SoundFileReader reader(bytes);
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(reader.channels(), 2);
    EXPECT_EQ(static_cast<std::int64_t>(bytes->size()), 44 + reader.frames() * 4);
    if (c.full) {
      EXPECT_GT(reader.frames(), 0);
      EXPECT_LT(reader.frames(), kRunFrames);
    } else {
      EXPECT_NEAR(static_cast<double>(reader.frames()), static_cast<double>(kRunFrames), 2.0);
    }
  }
}

}  // namespace
