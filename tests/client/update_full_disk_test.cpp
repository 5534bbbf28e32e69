// The resource update on a full disk: the built client runs against the real
// file server serving the demo patch, with its persistent folder on a tmpfs
// of 400 KiB in a mount namespace of its own (util-linux's unshare), too
// small for the patch's 1.2 MB script bundle. The write that finds no room
// stops the download at once with one line naming the folder and the room
// the rest of the patch needs; the next start, once the tmpfs has room,
// finishes the update.
//
// The same in-process, in a child with a user and mount namespace of its
// own: the update screen's retry box says the disk is full, with the same
// folder and room, and its OK, once there is room, finishes the update; for a
// patch past 2 GiB the room is the whole rest of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "client_test_support.h"
#include "assets/asset_bundle_module.h"
#include "assets/asset_load.h"
#include "assets/file_list_signature.h"
#include "config/string_const.h"
#include "devtools/fileserver.h"
#include "launch/ui_res_update_panel.h"
#include "launch/resource_update_module.h"
#include "engine/input/input.h"
#include "support/message_box.h"
#include "support/process.h"
#include "update_fixture.h"
#include "util/md5.h"

namespace {

const std::string kClient = std::string(ZQ_BINARY_DIR) + "/src/client/client";

using test_support::CountLines;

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
  test_support::Process shell(test_support::ShellInOwnMounts(script));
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
  EXPECT_EQ(CountLines(first, "first run: 0"), 1u);
  // One line, naming the folder and the room; no attempt after it, no other
  // failure line of the download.
  const std::string folder = persistent + "/zqprj/assets/Android";
  EXPECT_EQ(CountLines(first, "[UpdateDownloads]the download stopped: the disk is full; the rest of the patch needs "), 1u)
      << errors;
  EXPECT_EQ(CountLines(first, " MB in " + folder + ", where "), 1u) << errors;
  EXPECT_EQ(CountLines(first, "[HttpDownloader]"), 0u);
  EXPECT_EQ(CountLines(first, "[ResUpdate] Loading"), 0u);
  // The script bundle was asked for once by each start: the full disk made
  // no second attempt.
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(CountLines(requests, "/lua_base "), 2u) << errors;
  }
  // With room the update goes through.
  EXPECT_EQ(CountLines(after, "[ResUpdate] Loading"), 1u) << errors;
  EXPECT_EQ(CountLines(after, "the disk is full"), 0u);
  EXPECT_EQ(CountLines(after, "second run: 0"), 1u);
}

// ---- the retry box of the update screen ----

// The child's report: "key=value" lines, a value's line breaks as "\n".
using Report = std::map<std::string, std::string>;

// A key's value in the child's report ("<not reported>" when it gave none).
std::string At(const Report& report, const std::string& key) {
  const auto it = report.find(key);
  return it == report.end() ? std::string("<not reported>") : it->second;
}

// The child had its tmpfs, prepared its client and got to its end.
void ExpectTheChildRan(const Report& report) {
  ASSERT_EQ(report.count("namespace"), 0u)
      << "no tmpfs in a user and mount namespace of its own here: " << At(report, "namespace");
  ASSERT_EQ(report.count("child"), 0u) << At(report, "child");
  ASSERT_EQ(report.count("prepare"), 0u) << At(report, "prepare");
  ASSERT_EQ(At(report, "end"), "");
}

void Put(int fd, const std::string& key, std::string value) {
  for (std::size_t i = 0; (i = value.find('\n', i)) != std::string::npos; i += 2) value.replace(i, 1, "\\n");
  const std::string line = key + "=" + value + "\n";
  (void)!::write(fd, line.data(), line.size());
}

bool WriteFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Makes this (single-threaded) process the root of a user namespace of its
// own with a private mount namespace (a privileged process where user
// namespaces are refused: a mount namespace alone), and mounts a tmpfs of
// `size` at `at`; the reason when it cannot.
std::string MountSmallTmpfs(const std::string& at, const std::string& size) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return std::string("the user namespace's id maps: ") + std::strerror(errno);
  } else {
    const std::string refused = std::strerror(errno);
    if (::unshare(CLONE_NEWNS) != 0)
      return "unshare: a user namespace: " + refused + "; a mount namespace: " + std::strerror(errno);
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + std::strerror(errno);
  std::error_code ec;
  std::filesystem::create_directories(at, ec);
  if (::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
    return std::string("tmpfs: ") + std::strerror(errno);
  return {};
}

class UpdateFullDiskScreen : public client_test::UpdateFixture {
 protected:
  // Runs `body` in a forked child on a tmpfs of 400 KiB at the persistent
  // folder and returns what it reported; "namespace" holds the reason when
  // the child could not have the tmpfs.
  Report OnAFullDisk(const std::function<void(int)>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {{"child", "no pipe"}};
    // What is buffered is printed once, by this process; the child's own
    // output (its failed checks, say) is flushed before it ends.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return {{"child", "no fork"}};
    if (pid == 0) {
      ::close(fds[0]);
      const std::string why = MountSmallTmpfs(tmp.str("p"), "400k");
      if (!why.empty()) {
        Put(fds[1], "namespace", why);
        ::_exit(0);
      }
      body(fds[1]);
      Put(fds[1], "end", "");
      std::fflush(nullptr);
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    // Real time bounds only a hung child; nothing is measured by it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    char buf[4096];
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now()).count();
      pollfd p{fds[0], POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
        ::kill(pid, SIGKILL);
        out += "child=hung\n";
        break;
      }
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Report report;
    std::size_t at = 0;
    for (std::size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
      const std::string line = out.substr(at, nl - at);
      const auto eq = line.find('=');
      if (eq != std::string::npos) report[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      report["child"] += " ended abnormally (status " + std::to_string(status) + ")";
    return report;
  }

  bool AtLogin() const { return log.Contains("[Login] the login screen is up") && core::GameManager::initialize; }

  // Frames until the download has stopped with its line and its box is up.
  void UntilTheBox() {
    FramesUntil([&] {
      const std::string t = test_support::BoxText();
      return t != "<no box>" && t != "<no text>" && log.Contains("[UpdateDownloads]");
    });
  }
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The patch's download stops on the full tmpfs: the update screen's retry box
// says the disk is full, naming the download folder, the room the rest of the
// patch needs and the room free (the values of the log line), where a network
// failure would ask to try again. With the tmpfs grown, its OK downloads again
// and the update reaches the login scene on the new patch.
TEST_F(UpdateFullDiskScreen, TheRetryBoxSaysTheDiskIsFullAndItsOkWithRoomFinishesTheUpdate) {
  const std::string persistent = tmp.str("p");
  const Report report = OnAFullDisk([&](int out) {
    Prepare(1600000);
    if (HasFatalFailure()) return Put(out, "prepare", "the demo patch was not packed and served");
    acceptPatch = true;
    Boot();
    if (HasFatalFailure()) return Put(out, "prepare", "the client did not boot");
    // The box up; the player presses its OK the moment it shows. Every
    // download has ended by then (on the full disk or finished), so that the
    // OK starts all of them again.
    UntilTheBox();
    int running = 0;
    if (const auto* module = assets::AssetBundleModule::GetInst())
      for (const auto& [name, task] : module->downloadTaskTable()) running += task->IsDone() ? 0 : 1;
    Put(out, "running at the box", std::to_string(running));
    Put(out, "box", test_support::BoxText());
    // The launcher texts of the client's language: the full disk's, the network's.
    for (const int id : {111, 108}) {
      const std::string* text = config::StringConst::GetText(id);
      Put(out, "text " + std::to_string(id), text ? *text : "<none>");
    }
    for (const auto& l : log.lines())
      if (l.text.find("[UpdateDownloads]") != std::string::npos) Put(out, "line", l.text);
    Put(out, "login before room", AtLogin() ? "yes" : "no");
    if (::mount(nullptr, persistent.c_str(), nullptr, MS_REMOUNT, "size=16m") != 0)
      return Put(out, "remount", std::strerror(errno));
    test_support::PressOk();
    Put(out, "login", FramesUntil([&] { return AtLogin(); }) ? "yes" : "no");
    Put(out, "box after", test_support::BoxText());
    Put(out, "patch", log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)") ? "1.0.0.2" : "not run");
    Put(out, "full lines", std::to_string(log.CountIf([](const auto& l) {
          return l.text.find("the disk is full") != std::string::npos;
        })));
  });
  auto at = [&](const std::string& key) { return At(report, key); };
  ASSERT_NO_FATAL_FAILURE(ExpectTheChildRan(report));

  // The one line of the log gives the room needed and free.
  const std::string folder = persistent + "/zqprj/assets/Android";
  std::smatch m;
  const std::string line = at("line");
  ASSERT_TRUE(std::regex_search(line, m,
                                std::regex("the download stopped: the disk is full; the rest of the patch needs "
                                           "([0-9]+\\.[0-9]{2} MB) in (.*), where ([0-9]+\\.[0-9]{2} MB) is free$")))
      << line;
  const std::string needed = m[1], freeRoom = m[3];
  EXPECT_EQ(m[2].str(), folder);
  // The tmpfs holds 400 KiB (0.39 MB); the patch's script bundle alone is larger.
  EXPECT_LE(std::stod(freeRoom), 0.39) << line;
  EXPECT_GT(std::stod(needed), 1.0) << line;
  // The box: the full disk's text, in the client's language, with the folder
  // and the two amounts in place.
  const std::string expected = Replaced(Replaced(Replaced(at("text 111"), "{0}", folder), "{1}", needed), "{2}", freeRoom);
  EXPECT_NE(at("text 111"), "<none>");
  EXPECT_EQ(at("box"), expected);
  EXPECT_NE(at("box"), at("text 108"));
  EXPECT_EQ(at("login before room"), "no");
  EXPECT_EQ(at("running at the box"), "0");

  // OK with room: the download again, through to the login scene on the patch.
  ASSERT_EQ(report.count("remount"), 0u) << at("remount");
  EXPECT_EQ(at("login"), "yes");
  EXPECT_EQ(at("box after"), "<no box>");
  EXPECT_EQ(at("patch"), "1.0.0.2");
  EXPECT_EQ(at("full lines"), "1");
}

// The player asks to clear the cache while the patch downloads; the full
// disk stops the script bundle while the question is up and a table bundle
// (held back a second by a server error) still runs, so no retry box has come
// yet. With room made, the player's yes starts the update again from the
// connection: past the patch question it goes through to the login scene
// without a box, the stopped patch's failure gone with its downloads.
TEST_F(UpdateFullDiskScreen, ClearingTheCacheWhileADownloadHasFailedStartsAnUpdateThatAsksNothing) {
  const std::string persistent = tmp.str("p");
  const Report report = OnAFullDisk([&](int out) {
    Prepare(1600000);
    if (HasFatalFailure()) return Put(out, "prepare", "the demo patch was not packed and served");
    server->FailNext(client_test::kAssets + std::string("lua_config_ui"), 500);
    acceptPatch = true;
    Boot();
    if (HasFatalFailure()) return Put(out, "prepare", "the client did not boot");
    auto* bundles = [] { return assets::AssetBundleModule::GetInst(); }();
    FramesUntil([&] {
      bundles = assets::AssetBundleModule::GetInst();
      return bundles && bundles->downloadTasks() > 0 && test_support::BoxText() == "<no box>";
    });
    launch::ResourceUpdateModule* module = launch::ResourceUpdateModule::GetInst();
    launch::UI_ResUpdate_Panel_Update* screen = module ? module->UpdatePanel() : nullptr;
    if (!screen || !screen->Button_ResetCache || !bundles) return Put(out, "prepare", "no update screen");
    Put(out, "tap", engine::Input::InjectTapOn(screen->Button_ResetCache->gameObject()) ? "taken" : "refused");
    FramesUntil([] { return test_support::BoxText() != "<no box>"; }, 5);
    Put(out, "question", test_support::BoxText());
    FramesUntil([&] { return bundles->downloadFailed(); });
    Put(out, "failed", bundles->downloadFailed() ? "yes" : "no");
    Put(out, "question still", test_support::BoxText());
    if (::mount(nullptr, persistent.c_str(), nullptr, MS_REMOUNT, "size=16m") != 0)
      return Put(out, "remount", std::strerror(errno));
    const std::string* question = config::StringConst::GetText(110);
    if (!question || test_support::BoxText() != *question) return;
    test_support::PressOk();
    // The cleared cache asks the patch question again; the player says yes.
    std::vector<std::string> boxes;
    Put(out, "login", FramesUntil([&] {
          const std::string t = test_support::BoxText();
          launch::ResourceUpdateModule* again = launch::ResourceUpdateModule::GetInst();
          if (t != "<no box>" && again && again->IsAskingPatchQuestion()) {
            test_support::PressOk();
            return false;
          }
          if (t != "<no box>" && (boxes.empty() || boxes.back() != t)) boxes.push_back(t);
          return AtLogin();
        }) ? "yes" : "no");
    std::string seen;
    for (const auto& b : boxes) seen += b + ";";
    Put(out, "boxes after", seen);
  });
  auto at = [&](const std::string& key) { return At(report, key); };
  ASSERT_EQ(report.count("namespace"), 0u)
      << "no tmpfs in a user and mount namespace of its own here: " << at("namespace");
  ASSERT_EQ(report.count("child"), 0u) << at("child");
  ASSERT_EQ(report.count("prepare"), 0u) << at("prepare");
  ASSERT_EQ(report.count("remount"), 0u) << at("remount");
  const std::string* question = config::StringConst::GetText(110);
  const std::string asked = question ? *question : "<none>";
  EXPECT_EQ(at("tap"), "taken");
  ASSERT_EQ(at("question"), asked);
  ASSERT_EQ(at("failed"), "yes");
  ASSERT_EQ(at("question still"), asked);
  EXPECT_EQ(at("login"), "yes");
  EXPECT_EQ(at("boxes after"), "");
}

// Two failures in one patch: a small table bundle served short fails its size
// check, and the script bundle stops on the full disk, the one or the other
// first (a server error on its first request holds it back a second, the
// downloads' wait before another attempt). The box waits until both have
// ended and says the disk is full: asked to retry the network, the player
// would retry for good on a disk without room. Its one OK, with room and the
// table served whole, fetches each of the two once more and finishes the
// update.
struct TwoFailures {
  const char* name;
  const char* heldBack;  // the bundle whose first request gets a server error
  int scriptAskedAtTheBox, tableAskedAtTheBox;
};

void PrintTo(const TwoFailures& c, std::ostream* os) { *os << c.name; }

class UpdateTwoFailures : public UpdateFullDiskScreen, public ::testing::WithParamInterface<TwoFailures> {};

TEST_P(UpdateTwoFailures, TheBoxWaitsForBothSaysTheDiskIsFullAndOneOkRetriesBoth) {
  const TwoFailures& c = GetParam();
  const std::string persistent = tmp.str("p");
  const std::string script = client_test::kAssets + std::string("lua_base");
  const std::string table = client_test::kAssets + std::string("lua_config_ui");
  const Report report = OnAFullDisk([&](int out) {
    Prepare(1600000);
    if (HasFatalFailure()) return Put(out, "prepare", "the demo patch was not packed and served");
    server->Override(table, "short");
    server->FailNext(client_test::kAssets + c.heldBack, 500);
    acceptPatch = true;
    Boot();
    if (HasFatalFailure()) return Put(out, "prepare", "the client did not boot");
    auto running = [] {
      int n = 0;
      if (const auto* module = assets::AssetBundleModule::GetInst())
        for (const auto& [name, task] : module->downloadTaskTable()) n += task->IsDone() ? 0 : 1;
      return n;
    };
    // The first box of a failed download (the patch question comes before).
    int runningAtTheBox = -1;
    FramesUntil([&] {
      const std::string t = test_support::BoxText();
      const auto* module = assets::AssetBundleModule::GetInst();
      if (t == "<no box>" || t == "<no text>" || !module || !module->downloadFailed()) return false;
      if (runningAtTheBox < 0) runningAtTheBox = running();
      return running() == 0;
    });
    Put(out, "running at the box", std::to_string(runningAtTheBox));
    Put(out, "box", test_support::BoxText());
    const std::string* network = config::StringConst::GetText(108);
    Put(out, "text 108", network ? *network : "<none>");
    Put(out, "asked at the box",
        std::to_string(server->RequestCount(script)) + " " + std::to_string(server->RequestCount(table)));
    if (::mount(nullptr, persistent.c_str(), nullptr, MS_REMOUNT, "size=16m") != 0)
      return Put(out, "remount", std::strerror(errno));
    server->ClearMisbehaviour();
    test_support::PressOk();
    Put(out, "login", FramesUntil([&] { return AtLogin(); }) ? "yes" : "no");
    Put(out, "box after", test_support::BoxText());
    Put(out, "asked after",
        std::to_string(server->RequestCount(script)) + " " + std::to_string(server->RequestCount(table)));
    Put(out, "mismatch", log.Contains("lua_config_ui rejected: size 5 expected") ? "logged" : "not logged");
  });
  auto at = [&](const std::string& key) { return At(report, key); };
  ASSERT_NO_FATAL_FAILURE(ExpectTheChildRan(report));
  EXPECT_EQ(at("running at the box"), "0");
  EXPECT_NE(at("box"), at("text 108"));
  EXPECT_NE(at("box").find(persistent + "/zqprj/assets/Android"), std::string::npos) << at("box");
  EXPECT_EQ(at("asked at the box"),
            std::to_string(c.scriptAskedAtTheBox) + " " + std::to_string(c.tableAskedAtTheBox));
  ASSERT_EQ(report.count("remount"), 0u) << at("remount");
  EXPECT_EQ(at("login"), "yes");
  EXPECT_EQ(at("box after"), "<no box>");
  EXPECT_EQ(at("asked after"),
            std::to_string(c.scriptAskedAtTheBox + 1) + " " + std::to_string(c.tableAskedAtTheBox + 1));
  EXPECT_EQ(at("mismatch"), "logged");
}

INSTANTIATE_TEST_SUITE_P(
    FirstOneThenTheOther, UpdateTwoFailures,
    ::testing::Values(TwoFailures{"SizeMismatchFirst", "lua_base", 2, 1},
                      TwoFailures{"FullDiskFirst", "lua_config_ui", 1, 2}),
    [](const ::testing::TestParamInfo<TwoFailures>& info) { return std::string(info.param.name); });

// The patch's file list on the server with some bundles' sizes replaced, its
// digest and signature made again with the run's key (the bundles served
// stay as they are); the sum of the sizes of the changed bundles it then
// lists, or -1 when it cannot be written.
long long ResizeListedBundles(const std::filesystem::path& demo, const std::map<std::string, long long>& sizes) {
  const std::filesystem::path folder = demo / "server" / client_test::kAssets;
  std::ifstream in(folder / "files.txt", std::ios::binary);
  std::string line, list;
  long long changed = 0;
  while (std::getline(in, line)) {
    const auto bar = line.find('|');
    const std::string name = line.substr(0, bar);
    if (auto s = sizes.find(name); s != sizes.end() && bar != std::string::npos)
      line = name + "|" + std::to_string(s->second) + line.substr(line.find('|', bar + 1));
    if (std::find(client_test::kChanged.begin(), client_test::kChanged.end(), name) != client_test::kChanged.end())
      changed += std::stoll(line.substr(bar + 1));
    list += line + "\n";
  }
  std::ifstream keyFile(demo / "keys" / "file_list.pem", std::ios::binary);
  const std::string key((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
  const std::optional<std::string> sig = assets::SignDetached(key, list);
  if (!sig) return -1;
  for (const auto& [file, text] : {std::pair<std::string, std::string>{"files.txt", list},
                                   {"files.md5", util::Md5Hex(list) + "\n"},
                                   {std::string(assets::kFileListSignatureName), *sig}}) {
    std::ofstream out(folder / file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return -1;
  }
  return changed;
}

// A patch whose bundles sum past 2 GiB (by the list's sizes: the two large
// bundles served are a few MB, more than the tmpfs holds) stops on the full
// disk before either comes: the room the line and the retry box give is the
// rest of the whole patch, not the part of it that 32 bits can count.
TEST_F(UpdateFullDiskScreen, TheRoomThatAPatchPastTwoGigabytesNeedsIsItsWholeRest) {
  const Report report = OnAFullDisk([&](int out) {
    Prepare(1600000);
    if (HasFatalFailure()) return Put(out, "prepare", "the demo patch was not packed and served");
    // The table bundle served is made larger than the tmpfs too, so that
    // both large bundles end on the full disk.
    {
      std::ofstream body(tmp.path() / "demo" / "server" / client_test::kAssets / "lua_config_normal",
                         std::ios::binary | std::ios::trunc);
      body << std::string(2 << 20, 'x');
    }
    const long long listed =
        ResizeListedBundles(tmp.path() / "demo", {{"lua_base", 2000000000}, {"lua_config_normal", 1000000000}});
    if (listed < 0) return Put(out, "prepare", "the patch's list was not signed again");
    Put(out, "listed", std::to_string(listed));
    acceptPatch = true;
    Boot();
    if (HasFatalFailure()) return Put(out, "prepare", "the client did not boot");
    UntilTheBox();
    Put(out, "box", test_support::BoxText());
    for (const auto& l : log.lines())
      if (l.text.find("[UpdateDownloads]") != std::string::npos) Put(out, "line", l.text);
  });
  auto at = [&](const std::string& key) { return At(report, key); };
  ASSERT_NO_FATAL_FAILURE(ExpectTheChildRan(report));
  std::smatch m;
  const std::string line = at("line");
  ASSERT_TRUE(std::regex_search(line, m, std::regex("the rest of the patch needs ([0-9]+\\.[0-9]{2}) MB in ")))
      << line;
  // The two large bundles never came; the small ones may have.
  const double needed = std::stod(m[1]);
  EXPECT_GE(needed, 3000000000.0 / 1048576.0 - 0.01) << line;
  EXPECT_LE(needed, std::stod(at("listed")) / 1048576.0 + 0.01) << line;
  EXPECT_NE(at("box").find(m[1].str() + " MB"), std::string::npos) << at("box");
}

}  // namespace
