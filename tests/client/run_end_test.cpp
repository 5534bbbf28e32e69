// The built client whose run ends without a quit (the last of --frames)
// while the resource update is under way: the run's end is the app's end, so
// what the update has done by then is kept as a quit keeps it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/background_write.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "devtools/fileserver.h"
#include "engine/core/engine.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";
const std::string kAssets = "demo/assets/Android/";
// The bundles the demo patch changes.
const std::vector<std::string> kChanged = {"lua_base", "lua_config_client", "lua_config_normal", "lua_config_ui"};

// "name|size|md5" lines of a list, the last line of a name standing (as the
// update reads its verification list).
std::map<std::string, std::string> ListLines(const fs::path& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (const auto bar = line.find('|'); bar != std::string::npos) out[line.substr(0, bar)] = line;
  return out;
}

std::vector<std::string> LeftoverTemporaryFiles(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.find(".tmp") != std::string::npos) out.push_back(it->path().string());
  }
  return out;
}

class RunEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // A script bundle of about 1.6 MB: the patch takes a while of the run.
    const std::string cmd = "'" + std::string(ZQ_SOURCE_DIR) + "/tools/demo_patch.sh' '" + ZQ_BINARY_DIR + "' '" +
                            tmp.str("demo") + "' 1600000 >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    server = std::make_unique<devtools::FileServer>(tmp.path() / "demo" / "server");
    ASSERT_GT(server->Start(), 0);
    served = ListLines(tmp.path() / "demo" / "server" / kAssets / "files.txt");
    ASSERT_EQ(served.count("lua_base"), 1u);
  }
  void TearDown() override { server.reset(); }

  // One run on a fresh persistent folder, ended by its frame count; its output.
  std::string RunFor(int frames, const fs::path& persistent) {
    test_support::Process client({kClient, "--data", tmp.str("demo/data"), "--persistent", persistent.string(),
                                  "--bundles", tmp.str("demo/shipped"), "--file-server", server->BaseUrl(),
                                  "--accept-patch", "--frames", std::to_string(frames), "--dt", "0.016666668"});
    EXPECT_TRUE(client.started());
    std::string out;
    for (const std::string& l : client.RestOfOutput()) out += l + "\n";
    EXPECT_EQ(client.Wait(), 0) << out;
    EXPECT_EQ(client.Errors().find("[Error]"), std::string::npos) << client.Errors();
    return out;
  }

  client_test::TempDir tmp;
  std::unique_ptr<devtools::FileServer> server;
  std::map<std::string, std::string> served;
};

// The frames run out once the patch's bundles are in place, while the client
// goes on to load them (the frames race there, the verification list's
// writes take the disk's time): every bundle the update verified has its
// line in the verification list, and no write of the list is left half-done
// beside it. Before, the behaviours were not told the run ended, so the
// lines still on their way were lost with the process and the write under
// way left its temporary file.
TEST_F(RunEnd, TheLastOfTheFramesDuringTheUpdateKeepsTheVerifiedBundlesLines) {
  int loading = 0;
  for (int frames : {300, 600, 1000, 1500}) {
    SCOPED_TRACE("--frames " + std::to_string(frames));
    const fs::path persistent = tmp.path() / ("p" + std::to_string(frames));
    const std::string out = RunFor(frames, persistent);
    const fs::path folder = persistent / "zqprj" / "assets" / "Android";
    EXPECT_EQ(LeftoverTemporaryFiles(folder, "files_verify.txt"), std::vector<std::string>{});
    // Every bundle of the patch was downloaded and verified before this line.
    if (out.find("[ResUpdate] Loading...") == std::string::npos) continue;
    ++loading;
    const std::map<std::string, std::string> verified = ListLines(folder / "files_verify.txt");
    for (const std::string& name : kChanged) {
      ASSERT_EQ(served.count(name), 1u) << name;
      EXPECT_EQ(verified.count(name) ? verified.at(name) : "<no line>", served.at(name)) << name;
    }
  }
  // The frames ended past the downloads at least once (they take a few
  // seconds of paced frames at most).
  EXPECT_GT(loading, 0);
}

// A file written off the frame (a launch file's copy, a stored bundle, the
// manifest's promotion) whose disk is slow as the client ends: the shut-down
// waits for the write as it waits for the background writer, so the file
// stands under its name and no temporary file is left beside it. Before, the
// process ended with the write's thread cut off: the file was never written
// and its temporary file stayed, for good where no start looks (the launch
// files' folder).
struct Host : engine::Behaviour {};
using RunEndBooted = client_test::BootedClient;

TEST_F(RunEndBooted, TheShutDownLandsAFileStillBeingWrittenOffTheFrame) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  const fs::path file = persist.path() / "p" / "zqprj" / "demo" / "notice.json";
  auto result = std::make_shared<assets::BackgroundWriteResult>();
  auto slowDisk = [file] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    assets::BackgroundWriteResult r;
    r.ok = assets::TryWriteFileAtomic(file, "{\"notice\":1}", r.why);
    return r;
  };
  Host* host = engine::GameObject::Create("Host")->AddComponent<Host>();
  host->StartRoutine(assets::RunFileWorkOffFrame(slowDisk, result));
  engine::Engine::Get().Run(3, 1.0f / 60);  // the frames run out meanwhile
  client::Shutdown();
  EXPECT_EQ(persist.Read("p/zqprj/demo/notice.json"), "{\"notice\":1}");
  EXPECT_EQ(LeftoverTemporaryFiles(file.parent_path(), "notice.json"), std::vector<std::string>{});
}

}  // namespace
