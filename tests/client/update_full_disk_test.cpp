// The resource update on a full disk: the built client runs against the real
// file server serving the demo patch, with its persistent folder on a tmpfs
// of 400 KiB in a mount namespace of its own (util-linux's unshare), too
// small for the patch's 1.2 MB script bundle. The write that finds no room
// stops the download at once with one line naming the folder and the room
// the rest of the patch needs; the next start, once the tmpfs has room,
// finishes the update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "devtools/fileserver.h"
#include "support/process.h"

namespace {

const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";

std::size_t Count(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

TEST(UpdateFullDisk, AWriteWithoutRoomStopsTheDownloadInOneLineAndTheNextStartWithRoomFinishes) {
  client_test::TempDir tmp;
  const std::string cmd = "'" + std::string(ZQ_SOURCE_DIR) + "/tools/demo_patch.sh' '" + ZQ_BINARY_DIR + "' '" +
                          tmp.str("demo") + "' 1600000 >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  devtools::FileServer server(tmp.path() / "demo" / "server");
  std::mutex mu;
  std::vector<std::string> requests;
  server.SetRequestLog([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mu);
    requests.push_back(line);
  });
  ASSERT_GT(server.Start(), 0);
  const std::string persistent = tmp.str("p");
  // Two starts in one mount namespace: on a tmpfs without room for the
  // patch, then on the same tmpfs grown to 16 MiB. Each ends at the login
  // screen (or at its frames, waiting on the player's retry).
  const std::string run = "'" + kClient + "' --data '" + tmp.str("demo/data") + "' --persistent '" + persistent +
                          "' --bundles '" + tmp.str("demo/shipped") + "' --file-server '" + server.BaseUrl() +
                          "' --accept-patch --exit-at-login --frames 3000 --dt 0.016666668";
  const std::string script = "exec 2>&1\nmkdir -p '" + persistent + "' && mount -t tmpfs -o size=400k tmpfs '" + persistent +
                             "' || exit 77\n" + run + "\necho \"first run: $?\"\nmount -o remount,size=16m '" +
                             persistent + "' || exit 78\necho second run\n" + run + "\necho \"second run: $?\"\n";
  test_support::Process shell({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script});
  ASSERT_TRUE(shell.started());
  const std::vector<std::string> lines = shell.RestOfOutput();
  const int status = shell.Wait();
  std::string errors;
  for (const auto& l : lines) errors += l + "\n";
  ASSERT_NE(status, 77) << "no tmpfs in a mount namespace of its own here: " << errors;
  ASSERT_EQ(status, 0) << errors;
  const auto second = std::find(lines.begin(), lines.end(), "second run");
  ASSERT_NE(second, lines.end()) << errors;
  const std::vector<std::string> first(lines.begin(), second), after(second, lines.end());
  EXPECT_EQ(Count(first, "first run: 0"), 1u);
  // One line, naming the folder and the room; no attempt after it, no other
  // failure line of the download.
  const std::string folder = persistent + "/zqprj/assets/Android";
  EXPECT_EQ(Count(first, "[UpdateDownloads]the download stopped: the disk is full; the rest of the patch needs "), 1u)
      << errors;
  EXPECT_EQ(Count(first, " MB in " + folder + ", where "), 1u) << errors;
  EXPECT_EQ(Count(first, "[HttpDownloader]"), 0u);
  EXPECT_EQ(Count(first, "[ResUpdate] Loading"), 0u);
  // The script bundle was asked for once by each start: the full disk made
  // no second attempt.
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(Count(requests, "/lua_base "), 2u) << errors;
  }
  // With room the update goes through.
  EXPECT_EQ(Count(after, "[ResUpdate] Loading"), 1u) << errors;
  EXPECT_EQ(Count(after, "the disk is full"), 0u);
  EXPECT_EQ(Count(after, "second run: 0"), 1u);
}

}  // namespace
