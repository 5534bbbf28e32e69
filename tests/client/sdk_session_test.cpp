// A whole platform SDK session played headless by the client executable:
// the demo's scenario of native callbacks (--sdk-scenario) with its probe,
// and the checks made from outside on the sign-in, the pay result, the
// share and the push token.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/gpu.h"

namespace {

using test_support::Process;
using test_support::TempDir;

const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";
const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data";

// What one finished client run left behind. The code stays -1 until the process has been waited
// for, and the output is kept as lines in the order printed, so positions in it can be compared as
// points in time.
struct ClientRun {
  int code = -1;
  std::vector<std::string> out;
  std::string err;
  // Gives the index of the first line holding the text, or -1 for none. As -1 is less than any
  // real index, an order check on two positions means something only once the earlier one is known
  // to be 0 or more.
  long At(const std::string& text) const {
    auto it = std::find_if(out.begin(), out.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    return it == out.end() ? -1 : static_cast<long>(it - out.begin());
  }
  // Counts lines, not occurrences: a line holding the text twice adds one.
  std::size_t Count(const std::string& text) const {
    return static_cast<std::size_t>(
        std::count_if(out.begin(), out.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
  bool Anywhere(const std::string& text) const { return At(text) >= 0 || err.find(text) != std::string::npos; }
};

// Plays one scenario and one probe script to the end and returns once the client has exited. The
// data folder lies under the caller's TempDir, so runs share saved state only if they share that.
ClientRun Client(const TempDir& tmp, const std::string& scenario, const std::string& probe, int frames) {
  // The fixed step of 1/60 s makes the frame count a length of game time: 300 frames are 5
  // seconds.
  Process p({kClient, "--offline", "--data", kData, "--persistent", tmp.str("p"), "--dt", "0.016666668", "--frames",
             std::to_string(frames), "--sdk-scenario", scenario, "--lua", probe});
  ClientRun r;
  // The output is read before the wait, since a child stuck writing to a full pipe would never
  // exit.
  r.out = p.RestOfOutput();
  r.code = p.Wait();
  r.err = p.Errors();
  return r;
}

// Binary mode keeps a PNG's bytes as they are. A file that cannot be opened reads as an empty
// string, so callers check the size first.
std::string Read(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Needs four bytes from `at` on. Bytes 00 00 07 80 give 7 * 256 + 128 = 1920. The step through
// unsigned char matters where char is signed: 0x80 would otherwise widen to 0xFFFFFF80 and swamp
// the higher bytes.
std::uint32_t Be32(const std::string& s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

TEST(SdkSession, TheDemoSessionRunsFromSignInToTheSignOutInOrder) {
  ZQ_REQUIRE_GPU();
  TempDir tmp;
  const ClientRun r = Client(tmp, kData + "/Demo/sdk_session.json", kData + "/Demo/sdk_session.lua", 400);
  ASSERT_EQ(r.code, 0) << r.err;
  const long signedIn = r.At("[SdkDemo] signed in on the SDK as demo-sdk-user");
  const long paid = r.At("[SdkDemo] the payment ended with 0");
  const long written = r.At("[SdkDemo] ScreenShot.png is written");
  const long shared = r.At("[Share] the share menu is asked for with");
  const long token = r.At("[SdkDemo] the push token reached the scripts (20 characters)");
  const long logout = r.At("eventType:Logout");
  // Only the first position needs this check: each later one must be greater than the one before,
  // so a missing line (-1) fails its own comparison.
  ASSERT_GE(signedIn, 0);
  EXPECT_LT(signedIn, paid);
  EXPECT_LT(paid, written);
  EXPECT_LT(written, shared);
  EXPECT_LT(shared, token);
  EXPECT_LT(token, logout);
  // The order checks see just the first match, so a repeated sign-in would show up only here.
  EXPECT_EQ(r.Count("[SdkDemo] signed in"), 1u);
  // The sign-in's session token and the device token stay out of the log.
  EXPECT_FALSE(r.Anywhere("demo-session-7f3a"));
  EXPECT_FALSE(r.Anywhere("demo-push-token-91c2"));
}

// The acceptance checks, as a person runs them (tools/probes/).
TEST(SdkSession, TheProbesOfTheSignInThePayResultTheShareAndThePushToken) {
  const std::string probes = std::string(ZQ_SOURCE_DIR) + "/tools/probes/";
  {
    TempDir tmp;
    const ClientRun r = Client(tmp, probes + "sdk_login.json", probes + "sdk_login.lua", 300);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.Count("[probe] login completion run"), 1u);
    EXPECT_GE(r.At("[probe] login completion run 1: id=probe-user-42 token=probe-session-9z"), 0);
  }
  {
    TempDir tmp;
    const ClientRun r = Client(tmp, probes + "sdk_pay.json", probes + "sdk_pay.lua", 300);
    ASSERT_EQ(r.code, 0) << r.err;
    // The count takes any result and the next check asks for 2, so together they say that the
    // single callback carried 2.
    EXPECT_EQ(r.Count("[probe] pay callback received"), 1u);
    EXPECT_GE(r.At("[probe] pay callback received 2"), 0);
  }
  {
    TempDir tmp;
    const ClientRun r = Client(tmp, probes + "sdk_pay_bills.json", probes + "sdk_pay_bills.lua", 300);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_GE(r.At("[probe] pay results by bill: pass (A=1,A=0)"), 0);
    EXPECT_EQ(r.Count("[probe] pay callback B"), 0u);
  }
  {
    TempDir tmp;
    const ClientRun r = Client(tmp, probes + "sdk_push.json", probes + "sdk_push.lua", 300);
    ASSERT_EQ(r.code, 0) << r.err;
    // The length shows that the whole token arrived, while its text must appear in neither stream.
    EXPECT_GE(r.At("[probe] the scripts got a token of 28 characters"), 0);
    EXPECT_FALSE(r.Anywhere("PROBE-SECRET-PUSH-TOKEN-5f1e"));
  }
  // The share's screenshot needs pixels.
  if (test_support::GpuForPixels()) {
    TempDir tmp;
    // An empty list of callbacks, because Client() always passes a scenario.
    tmp.Write("s.json", "[]");
    // The override stands in front of the probe's text so that it is in force when the probe runs:
    // whatever variable it asks for, it gets this run's own data folder.
    tmp.Write("share.lua", "os.getenv = function() return '" + tmp.str("p") + "' end\n" +
                               Read(probes + "sdk_share.lua"));
    const ClientRun r = Client(tmp, tmp.str("s.json"), tmp.str("share.lua"), 60);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_GE(r.At("[probe] before the capture: file absent"), 0);
    const long after = r.At("[probe] after the capture: ");
    // The text stops at the bracket to match whatever state follows; the check for "(missing)"
    // below then rules that one out.
    const long menu = r.At("[Share] the share menu is asked for with " + tmp.str("p") + "/ScreenShot.png (");
    ASSERT_GE(after, 0);
    EXPECT_LT(after, menu);
    EXPECT_EQ(r.At("[Share] the share menu is asked for with " + tmp.str("p") + "/ScreenShot.png (missing)"), -1);
    EXPECT_GE(r.At("1920x1080, screen 1920x1080"), 0);
    const std::string png = Read(tmp.path() / "p" / "ScreenShot.png");
    // A PNG opens with an 8-byte signature, then the IHDR chunk's length and type (4 bytes each),
    // which puts the width at 16 and the height at 20, ending at byte 24.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(Be32(png, 16), 1920u);
    EXPECT_EQ(Be32(png, 20), 1080u);
  }
  // The share's screenshot needs pixels.
  if (test_support::GpuForPixels()) {
    TempDir tmp;
    tmp.Write("s.json", "[]");
    const ClientRun r = Client(tmp, tmp.str("s.json"), probes + "sdk_receiver.lua", 5);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_GE(r.At("[probe] same manager: true; a second sdk_receiver: false; the first survives: true"), 0);
  }
}

// A plain run, without a scenario: no script reaches the stand-in platform.
TEST(SdkSession, NoScriptOfAPlainRunReachesTheStandInPlatform) {
  TempDir tmp;
  // Started directly, as Client() would add a scenario.
  Process p({kClient, "--offline", "--data", kData, "--persistent", tmp.str("p"), "--frames", "5", "--lua",
             std::string(ZQ_SOURCE_DIR) + "/tools/probes/sdk_stand_in.lua"});
  ClientRun r;
  r.out = p.RestOfOutput();
  r.code = p.Wait();
  ASSERT_EQ(r.code, 0) << p.Errors();
  EXPECT_GE(r.At("[probe] no stand-in: pass"), 0);
}

// The publisher server refuses the first TLS handshake; the client's SDK
// tries its /init again and starts in the same run.
TEST(SdkSession, ThePublisherSdkStartsAfterARefusedFirstHandshake) {
  TempDir tmp;
  // Declared before the client's process, so it is destroyed after it and outlives the client's
  // run.
  Process publisher({std::string(ZQ_BINARY_DIR) + "/src/devtools/publisher", "--quiet", "--refuse-handshakes", "1",
                     "--app-config", kData + "/Resources/PublisherConfig.json"});
  const std::string listening = publisher.Line();
  const std::string certificate = publisher.Line();
  const std::string prefix = "listening on 127.0.0.1:";
  ASSERT_EQ(listening.rfind(prefix, 0), 0u) << listening;
  ASSERT_EQ(certificate.rfind("certificate ", 0), 0u) << certificate;
  // The port runs from the prefix to the next space: "4433 x" after the prefix gives "4433". With
  // no space the count is huge and substr stops at the line's end.
  const std::string port = listening.substr(prefix.size(), listening.find(' ', prefix.size()) - prefix.size());
  // 1800 frames are 30 seconds of game time, room for the second attempt. The 12 skipped
  // characters are "certificate " with its space.
  Process p({kClient, "--offline", "--data", kData, "--persistent", tmp.str("p"), "--frames", "1800", "--dt",
             "0.016666668", "--publisher", "https://127.0.0.1:" + port, "--publisher-ca", certificate.substr(12),
             "--lua", std::string(ZQ_SOURCE_DIR) + "/tools/probes/publisher_start.lua"});
  ClientRun r;
  r.out = p.RestOfOutput();
  r.code = p.Wait();
  r.err = p.Errors();
  ASSERT_EQ(r.code, 0) << r.err;
  // Shows that the first attempt did fail; a start at the first try would otherwise pass too.
  EXPECT_TRUE(r.Anywhere("the init request had no reply"));
  EXPECT_GE(r.At("[probe] the publisher SDK started: pass"), 0);
}

}  // namespace
