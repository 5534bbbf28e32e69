// The preferences written by the client's background writer, through the
// client executable and a probe (tools/probes/prefs_saves.lua) that sets
// values in a frame: they read back at once, the file holds the newest once
// the client has quit, and a write that finds no room (the persistent folder
// on a full tmpfs in a mount namespace of its own) is logged once while the
// file keeps its last complete content.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include "client/wiring.h"
#include "engine/core/debug.h"
#include "engine/resources/durable_writer.h"
#include "engine/resources/prefs.h"
#include "support/booted_client.h"
#include "support/offline_client.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using test_support::TempDir;

const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";
const std::string kProbe = std::string(ZQ_SOURCE_DIR) + "/tools/probes/prefs_saves.lua";

using test_support::CountLines;

// The entry's stored text, or "none".
std::string EntryOf(const std::string& file, const std::string& key) {
  const auto j = nlohmann::json::parse(file, nullptr, false);
  if (!j.is_object() || !j.contains("entries") || !j["entries"].contains(key)) return "none";
  const auto& v = j["entries"][key]["value"];
  return v.is_string() ? v.get<std::string>() : "none";
}

TEST(PrefsWrites, ValuesReadBackAtOnceAndTheFileHoldsTheNewestOnceTheClientQuit) {
  TempDir tmp;
  const auto r = test_support::RunOffline(tmp, {"--frames", "1", "--lua", kProbe});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(CountLines(r.out, "prefs\tread value 1\tvalue 20\tSaved newest"), 1u) << r.err;
  const std::string file = tmp.Read("p/prefs.json");
  EXPECT_EQ(EntryOf(file, "Saved"), "\"newest\"");
  EXPECT_EQ(EntryOf(file, "Big"), "\"" + std::string(200000, 'x') + "\"");
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "p" / "prefs.json.tmp"));
  EXPECT_EQ(r.err.find("PlayerPrefs: saving failed"), std::string::npos) << r.err;
}

TEST(PrefsWrites, AWriteWithoutRoomIsLoggedOnceAndTheFileKeepsItsLastWholeContent) {
  TempDir tmp;
  const std::string persistent = tmp.str("p");
  const std::string old = R"({"entries":{"Old":{"type":"string","value":"\"kept\""}},"format":1})";
  tmp.Write("old.json", old);
  const std::string run = "'" + kClient + "' --offline --data '" + ZQ_SOURCE_DIR + "/data' --persistent '" + persistent +
                          "' --dt 0.016666668 --frames 20 --lua '" + kProbe + "'";
  // The tmpfs goes with the namespace: what it held is copied out first.
  const std::string script = "exec 2>&1\nmkdir -p '" + persistent + "' && mount -t tmpfs -o size=64k tmpfs '" +
                             persistent + "' || exit 77\ncp '" + tmp.str("old.json") + "' '" + persistent +
                             "/prefs.json'\n" + run + "\necho \"client: $?\"\ncp '" + persistent + "/prefs.json' '" +
                             tmp.str("after.json") + "'\nls -a '" + persistent + "' > '" + tmp.str("after.list") +
                             "'\n";
  test_support::Process shell(test_support::ShellInOwnMounts(script));
  ASSERT_TRUE(shell.started());
  const std::vector<std::string> lines = shell.RestOfOutput();
  const int status = shell.Wait();
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  ASSERT_NE(status, 77) << "no tmpfs in a mount namespace of its own here: " << all;
  ASSERT_EQ(status, 0) << all;
  EXPECT_EQ(CountLines(lines, "client: 0"), 1u) << all;
  // The probe's values read back all the same.
  EXPECT_EQ(CountLines(lines, "prefs\tread value 1\tvalue 20\tSaved newest"), 1u) << all;
  // Tried again in every frame, said once.
  EXPECT_EQ(CountLines(lines, "PlayerPrefs: saving failed, cannot write "), 1u) << all;
  const std::string after = tmp.Read("after.json");
  EXPECT_EQ(EntryOf(after, "Old"), "\"kept\"") << after.substr(0, 200);
  EXPECT_EQ(EntryOf(after, "Big"), "none");
  EXPECT_EQ(tmp.Read("after.list").find("prefs.json.tmp"), std::string::npos) << tmp.Read("after.list");
}

// A write that never ends (the preferences' temporary file is a pipe no one
// reads, as a disk that stopped answering) is named once at the quit's
// deadline and the client ends without it, with its status.
TEST(PrefsWrites, AQuitThatGaveUpOnAWriteEndsWithoutIt) {
  TempDir tmp;
  const std::string pipe = tmp.str("p") + "/prefs.json.tmp";
  // The client's own write of the start-up may still hold the temporary
  // file's name when the probe runs (on a loaded machine): the pipe is made
  // once that write has renamed it away.
  tmp.Write("stuck.lua", "for _ = 1, 500 do\n"
                         "  if os.execute(\"mkfifo '" + pipe + "' 2>/dev/null\") == 0 then break end\n"
                         "  os.execute('sleep 0.01')\n"
                         "end\n"
                         "TypedPrefs.Set('Saved', 'at the quit')\n");
  test_support::Process p({kClient, "--offline", "--data", std::string(ZQ_SOURCE_DIR) + "/data", "--persistent",
                           tmp.str("p"), "--dt", "0.016666668", "--frames", "3", "--lua", tmp.str("stuck.lua")},
                          tmp.str());
  ASSERT_TRUE(p.started());
  p.RestOfOutput();  // read, so that the client never waits on a full pipe
  // The quit waits 3 s for the writer; the bound only keeps a client that
  // hangs from holding the test.
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    siginfo_t info{};
    ended = ::waitid(P_PID, static_cast<id_t>(p.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(ended) << "the client did not end 20 s after its last frame";
  EXPECT_EQ(p.Wait(), 0);
  const std::string err = p.Errors();
  const std::string said = "file writes not ended at the quit's deadline, the first of " + tmp.str("p") + "/prefs.json";
  std::size_t times = 0;
  for (auto at = err.find(said); at != std::string::npos; at = err.find(said, at + 1)) ++times;
  EXPECT_EQ(times, 1u) << err;
}

// The client's shut-down waits for the writer: with it held busy by a write
// of another file for a while, the preferences a script set in the last
// frame are in the file once the shut-down has returned.
class PrefsWritesBooted : public test_support::BootedClient {};

TEST_F(PrefsWritesBooted, TheShutDownLandsWhatTheLastFrameHandedOver) {
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  engine::DurableWriter::Get().Write(dir.path() / "held", "x",
                                     [](const std::filesystem::path&, const std::string&, std::string&) {
                                       std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                       return true;
                                     });
  DoString("TypedPrefs.Set('Saved', 'at the quit')");
  engine::Engine::Get().Step(1.0f / 60);  // its end hands the file over
  client::Shutdown();
  EXPECT_EQ(EntryOf(dir.Read("p/prefs.json"), "Saved"), "\"at the quit\"");
}

// A write the shut-down gave up on stays with the writer that is making it:
// it is made once, and what is handed over after the quit (the process's
// end lands what is left, a test's reset does) waits behind it and lands
// once it has ended, the preferences the last frame set among it.
TEST_F(PrefsWritesBooted, AWriteTheShutDownGaveUpOnIsMadeOnceAndWhatFollowsLandsBehindIt) {
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  struct Held {
    std::mutex mu;
    std::condition_variable cv;
    bool go = false;
    int calls = 0;
  };
  auto held = std::make_shared<Held>();
  engine::DurableWriter::Get().Write(dir.path() / "held", "x",
                                     [held](const std::filesystem::path&, const std::string&, std::string&) {
                                       std::unique_lock<std::mutex> lock(held->mu);
                                       ++held->calls;
                                       held->cv.notify_all();
                                       held->cv.wait_for(lock, std::chrono::seconds(30), [&] { return held->go; });
                                       return true;
                                     });
  DoString("TypedPrefs.Set('Saved', 'at the quit')");
  engine::Engine::Get().Step(1.0f / 60);  // its end hands both over
  {
    std::unique_lock<std::mutex> lock(held->mu);
    ASSERT_TRUE(held->cv.wait_for(lock, std::chrono::seconds(10), [&] { return held->calls == 1; }));
  }
  {
    engine::LogCapture log;
    client::Shutdown();
    EXPECT_TRUE(log.Contains("file writes not ended at the quit's deadline"));
  }
  engine::PlayerPrefs::SetString("After", "the quit");
  engine::PlayerPrefs::Save();
  EXPECT_FALSE(engine::DurableWriter::Get().Flush(std::chrono::steady_clock::now() + std::chrono::milliseconds(200)));
  {
    std::lock_guard<std::mutex> lock(held->mu);
    held->go = true;
  }
  held->cv.notify_all();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  {
    std::lock_guard<std::mutex> lock(held->mu);
    EXPECT_EQ(held->calls, 1);
  }
  const std::string prefs = dir.Read("p/prefs.json");
  EXPECT_EQ(EntryOf(prefs, "Saved"), "\"at the quit\"");
  EXPECT_EQ(EntryOf(prefs, "After"), "the quit");
}

}  // namespace
