// The resource update killed at random points: the built client runs against
// the real file server serving the demo patch (1.0.0.1 shipped, 1.0.0.2 on the
// server) and is killed (SIGKILL) while it fetches, verifies and promotes,
// then started again on the same persistent folder. After every kill the
// folder must hold an install the client can take as current whole (the
// shipped version, or the new one with every file it names in place), and the
// restarted run must report that same version; the start that follows a
// promoted install takes it as it is, without updating again; the last run
// finishes, the install equals the server's list and the start after it
// updates nothing either.
//
// The kill points come from a seeded generator: ZQ_KILL_SEED picks the seed
// (printed on failure), ZQ_KILL_COUNT the number of kills (at least 20; the
// longer run of tools/kill_test.sh asks for 100).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "client_test_support.h"
#include "devtools/fileserver.h"
#include "util/md5.h"

namespace {

namespace fs = std::filesystem;
using client_test::TempDir;

const std::string kPatchTool = std::string(ZQ_SOURCE_DIR) + "/tools/demo_patch.sh";
const std::string kBuild = ZQ_BINARY_DIR;
const std::string kAssets = "demo/assets/Android/";
constexpr const char* kOldVersion = "1.0.0.1";
constexpr const char* kNewVersion = "1.0.0.2";
// A state from which a sound start may report either version.
constexpr const char* kEitherVersion = "1.0.0.1 or 1.0.0.2";

struct Entry {
  long long size = -1;
  std::string md5;
};

// "name|size|md5" lines of a list file.
std::map<std::string, Entry> ReadList(const fs::path& path) {
  std::map<std::string, Entry> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find('|');
    const auto last = line.rfind('|');
    if (first == std::string::npos || first == last) continue;
    out[line.substr(0, first)] = {std::atoll(line.substr(first + 1, last - first - 1).c_str()), line.substr(last + 1)};
  }
  return out;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Matches(const fs::path& file, const Entry& e) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  if (static_cast<long long>(fs::file_size(file, ec)) != e.size || ec) return false;
  return util::Md5OfFile(file).value_or("") == e.md5;
}

// One run of the client executable with its output read through a pipe.
class ClientRun {
 public:
  explicit ClientRun(const std::vector<std::string>& args) {
    // The arguments are made before the fork (the child of a process with
    // threads does nothing but exec), and the pipe's ends close on exec, so
    // that a process another thread starts meanwhile holds none of them open.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    fd_ = fds[0];
  }
  ~ClientRun() {
    if (pid_ > 0 && !waited_) Kill();
    if (fd_ >= 0) ::close(fd_);
  }
  bool started() const { return pid_ > 0 && fd_ >= 0; }

  // Reads output until the text appears (true) or the output ends (false).
  bool WaitFor(const std::string& text) {
    while (out_.find(text) == std::string::npos)
      if (!ReadSome(-1)) return false;
    return true;
  }
  // Kills the client at once (SIGKILL) and reaps it.
  void Kill() {
    ::kill(pid_, SIGKILL);
    Reap();
  }
  // Reads to the end and reaps; the exit status.
  int Finish() {
    while (ReadSome(-1)) {
    }
    return Reap();
  }
  // What was printed up to now (after Kill: up to the kill).
  const std::string& out() {
    while (ReadSome(0)) {
    }
    return out_;
  }

 private:
  bool ReadSome(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  int Reap() {
    if (!waited_) {
      ::waitpid(pid_, &status_, 0);
      waited_ = true;
    }
    return status_;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  int status_ = 0;
  bool waited_ = false;
  std::string out_;
};

// How the package carries its resources: plain bundles, or the zip archives
// that "zipinfo.txt" lists, which the first run unpacks into the download
// folder before it updates.
struct PackageForm {
  const char* bundles;  // the --bundles folder below the test's folder
  bool archives;
};
constexpr PackageForm kPlainPackage{"demo/shipped", false};
constexpr PackageForm kArchivePackage{"demo/shipped_zip", true};

class UpdateKill : public ::testing::Test {
 protected:
  void SetUp() override {
    // The patch's script bundle carries about 1.6 MB, so that its download and
    // verification take a while of the run.
    const std::string cmd = "'" + kPatchTool + "' '" + kBuild + "' '" + tmp.str("demo") + "' 1600000 >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    server = std::make_unique<devtools::FileServer>(tmp.path() / "demo" / "server");
    ASSERT_GT(server->Start(), 0);
    served = ReadList(tmp.path() / "demo" / "server" / kAssets / "files.txt");
    shipped = ReadList(Shipped() / "files.txt");
    ASSERT_FALSE(served.empty());
    ASSERT_FALSE(shipped.empty());
  }
  void TearDown() override { server.reset(); }

  // The shipped files as plain bundles (the archives hold the same).
  fs::path Shipped() const { return tmp.path() / "demo" / "shipped" / "Android"; }
  fs::path Persistent() const { return tmp.path() / "p"; }
  fs::path DownloadFolder() const { return Persistent() / "zqprj" / "assets" / "Android"; }

  std::vector<std::string> Args() const {
    return {kBuild + "/src/client/client", "--data", tmp.str("demo/data"), "--persistent", Persistent().string(), "--bundles",
            tmp.str(form.bundles), "--file-server", server->BaseUrl(), "--exit-at-login", "--accept-patch",
            "--frames", "36000", "--dt", "0.016666668"};
  }

  // Every file of a list is there and whole, read from the download folder
  // when it holds the file and from the package otherwise; false with the
  // first that is not.
  bool WholeInstall(const std::map<std::string, Entry>& list, bool downloads, std::string& why) const {
    for (const auto& [name, e] : list) {
      const fs::path d = DownloadFolder() / name;
      std::error_code ec;
      if (downloads && fs::exists(d, ec)) {
        if (!Matches(d, e)) return why = name + " in the download folder does not match the list", false;
      } else if (!Matches(Shipped() / name, e)) {
        return why = name + " is neither downloaded nor shipped whole", false;
      }
    }
    return true;
  }

  // Every file the download folder holds of a list's names is whole, in the
  // shipped or in the served version (the unpacked package with the patch's
  // bundles that have arrived); false with the first that is not.
  bool NoHalfFile(std::string& why) const {
    for (const auto& [name, e] : shipped) {
      const fs::path d = DownloadFolder() / name;
      std::error_code ec;
      if (!fs::exists(d, ec)) continue;
      if (!Matches(d, e) && !(served.count(name) && Matches(d, served.at(name))))
        return why = name + " in the download folder is neither the shipped nor the served file", false;
    }
    return true;
  }

  // The version the folder holds as current: the download folder's version
  // file when it names a version, the package's otherwise. What it names must
  // be there whole: the new version's manifest and every file of the server's
  // list, or the shipped package untouched (for a package of archives, whose
  // unpacked files the update replaces one by one: no file half-written).
  std::string CurrentVersion(std::string& why) const {
    const fs::path json = DownloadFolder() / "client.json";
    std::error_code ec;
    if (fs::is_regular_file(json, ec)) {
      const std::string text = ReadText(json);
      const bool isNew = text.find(std::string("\"") + kNewVersion + "\"") != std::string::npos;
      const bool isOld = text.find(std::string("\"") + kOldVersion + "\"") != std::string::npos;
      if (isNew == isOld) return why = "client.json names no single version: " + text.substr(0, 200), "";
      if (isNew) {
        if (!Matches(DownloadFolder() / "Android", served.at("Android")))
          return why = "client.json names 1.0.0.2 but the current manifest is not the server's", "";
        if (!WholeInstall(served, true, why)) return "";
        return kNewVersion;
      }
    }
    // Every file of the new version in place and proven, before the client
    // version file names it: a start may take either (the new one only once
    // it has proven every file itself).
    std::string unused;
    const bool newWhole =
        Matches(DownloadFolder() / "Android", served.at("Android")) && WholeInstall(served, true, unused);
    if (!WholeInstall(shipped, false, why)) return newWhole ? kEitherVersion : "";
    if (form.archives && !NoHalfFile(why)) return newWhole ? kEitherVersion : "";
    return newWhole ? kEitherVersion : kOldVersion;
  }

  // What a kill left, by the last step of the update that had run.
  std::string StateAfterKill() const {
    std::error_code ec;
    const fs::path d = DownloadFolder();
    if (fs::is_regular_file(d / "client.json", ec)) return "promoted";
    // The first run of a package of archives records its unpack last.
    if (form.archives && !fs::exists(d / "files_verify.txt", ec)) return "unpacking";
    if (form.archives ? Matches(d / "Android", served.at("Android")) : fs::exists(d / "Android", ec))
      return "between-the-renames";
    int changed = 0, fetched = 0;
    for (const auto& [name, e] : served) {
      if (name.rfind("files", 0) == 0 || name == "Android" || (shipped.count(name) && shipped.at(name).md5 == e.md5))
        continue;
      ++changed;
      if (Matches(d / name, e)) ++fetched;
    }
    if (fetched == 0) return "before-the-bundles";
    if (fetched < changed) return "downloading";
    return "all-bundles-in-place";
  }

  // The start that follows a promoted install takes it as it is: it reports
  // the new version, finds no patch, fetches no bundle, loads the new scripts
  // and stands at the login scene; the install is still the server's.
  void CheckStartAfterPromotion() {
    std::map<std::string, std::size_t> before;
    for (const auto& [name, e] : served) before[name] = server->RequestCount(kAssets + name);
    ClientRun run(Args());
    ASSERT_TRUE(run.started());
    const int status = run.Finish();
    const std::string& out = run.out();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(ReportedVersion(out), kNewVersion) << out;
    EXPECT_EQ(out.find("[ResUpdate] found a patch"), std::string::npos) << out;
    EXPECT_NE(out.find("(patch 1.0.0.2)"), std::string::npos) << out;
    EXPECT_NE(out.find("[Login] the login screen is up"), std::string::npos) << out;
    EXPECT_EQ(out.find("[Error]"), std::string::npos) << out;
    for (const auto& [name, e] : served) {
      // The lists, the client version and the platform manifest: what every update check fetches.
      if (name.rfind("files", 0) == 0 || name == "lua_config_client" || name == "Android") continue;
      EXPECT_EQ(server->RequestCount(kAssets + name), before[name]) << name << " fetched again\n" << out;
    }
    std::string why;
    EXPECT_EQ(CurrentVersion(why), kNewVersion) << why;
  }

  // The version a run reported, when it reported one of the forms a sound
  // start can: the package's version, or the download folder's proven one (a
  // package of archives also proves its unpacked shipped version); else the
  // line as printed, or "<none>".
  std::string ReportedVersion(const std::string& out) const {
    std::vector<std::pair<const char*, const char*>> forms = {{"ClientVer(SPathNew)[1.0.0.1]", kOldVersion},
                                                              {"ClientVer(DPathNew)[1.0.0.2]", kNewVersion}};
    if (form.archives) forms.push_back({"ClientVer(DPathNew)[1.0.0.1]", kOldVersion});
    for (const auto& [line, version] : forms)
      if (out.find(line) != std::string::npos) return version;
    const auto at = out.find("ClientVer(");
    return at == std::string::npos ? "<none>" : out.substr(at, out.find('\n', at) - at);
  }

  // The run reported the version the state before it allows.
  void ExpectReported(const std::string& out, const std::string& expected) const {
    const std::string reported = ReportedVersion(out);
    if (expected == kEitherVersion) {
      EXPECT_TRUE(reported == kOldVersion || reported == kNewVersion) << out;
    } else {
      EXPECT_EQ(reported, expected) << out;
    }
  }

  // Kills at random points of the update and starts again, then lets the
  // last run through (the whole case, for the package form in `form`).
  void KillAndRestart();

  PackageForm form = kPlainPackage;

  TempDir tmp;
  std::unique_ptr<devtools::FileServer> server;
  std::map<std::string, Entry> served, shipped;
};

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// The lines after which a kill is aimed, each with the longest delay after it
// (microseconds): the patch found, the downloads begun, each bundle renamed
// into place, the load that precedes the promotion of the version files, and
// the framework's start that follows it.
struct KillPoint {
  const char* line;
  int maxDelayUs;
};
std::vector<KillPoint> KillPoints(const PackageForm& form) {
  std::vector<KillPoint> points = {
    {"[ResUpdate] found a patch of", 4000},    {"[ResUpdate] Updating resource file...", 4000},
    {"lua_config_client downloaded", 3000},    {"lua_config_normal downloaded", 3000},
    {"lua_base downloaded", 3000},             {"lua_config_ui downloaded", 3000},
    {"[ResUpdate] Loading...", 20000},         {"[ResUpdate] Loading...", 20000},
    {"===========> GameManager Awake", 2000},
  };
  // A package of archives is unpacked first: a kill may fall there too, and
  // at the one flush of what it wrote, before the unpack is recorded.
  if (form.archives) {
    points.push_back({"[ResUpdate] First time entering game", 30000});
    points.push_back({"[ResUpdate] the first-run unpack is written; flushing it", 2000});
  }
  return points;
}

TEST_F(UpdateKill, AClientKilledAtRandomPointsOfTheUpdateNeverTakesAMixedInstallAsCurrent) {
  form = kPlainPackage;
  KillAndRestart();
}

// A package of archives, stopped after its unpack, during its first patch,
// resumes that patch as a package of plain bundles does: each restart takes
// the package's version (or the unpacked one it can prove), fetches the file
// list and the rest of the patch, and ends with the server's list installed.
TEST_F(UpdateKill, AnArchivePackageKilledDuringItsFirstPatchResumesIt) {
  form = kArchivePackage;
  KillAndRestart();
}

// A package of archives killed at the flush of its unpack (every file
// written, the unpack not yet recorded): the folder holds the shipped
// version with no half-written file, and the next start unpacks again,
// takes the patch and ends with every file of the server's list verified.
TEST_F(UpdateKill, AnArchivePackageKilledAtTheFlushOfItsUnpackUnpacksAgainAndFinishes) {
  form = kArchivePackage;
  {
    ClientRun run(Args());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.WaitFor("[ResUpdate] the first-run unpack is written; flushing it")) << run.out();
    run.Kill();
    EXPECT_EQ(run.out().find("[Error]"), std::string::npos) << run.out();
  }
  std::string why;
  const std::string left = CurrentVersion(why);
  ASSERT_FALSE(left.empty()) << why;
  EXPECT_TRUE(NoHalfFile(why)) << why;
  RecordProperty("state_after_kill", StateAfterKill());

  ClientRun last(Args());
  ASSERT_TRUE(last.started());
  const int status = last.Finish();
  const std::string& out = last.out();
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  ExpectReported(out, left);
  EXPECT_NE(out.find("(patch 1.0.0.2)"), std::string::npos) << out;
  EXPECT_NE(out.find("[Login] the login screen is up"), std::string::npos) << out;
  EXPECT_EQ(out.find("[Error]"), std::string::npos) << out;
  EXPECT_EQ(CurrentVersion(why), kNewVersion) << why;
  for (const auto& [name, e] : served) {
    if (name == "files.txt" || name == "files.md5") continue;
    const bool changed = !shipped.count(name) || shipped.at(name).md5 != e.md5;
    if (changed) {
      EXPECT_TRUE(Matches(DownloadFolder() / name, e)) << name;
    }
  }
  CheckStartAfterPromotion();
}

void UpdateKill::KillAndRestart() {
  const std::vector<KillPoint> points = KillPoints(form);
  const unsigned seed = static_cast<unsigned>(EnvInt("ZQ_KILL_SEED", 20261230));
  const int kills = std::max(20, EnvInt("ZQ_KILL_COUNT", 20));
  SCOPED_TRACE("ZQ_KILL_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pickPoint(0, points.size() - 1);

  int done = 0, rounds = 0, reportedNew = 0, promotedStarts = 0;
  std::map<std::string, int> states;
  std::string expected = kOldVersion;  // what the fresh folder holds
  while (done < kills) {
    // Once an update is through, the next start takes it as it is and
    // updates nothing; the next round then starts again from the shipped
    // package on an empty persistent folder.
    if (expected == kNewVersion) {
      CheckStartAfterPromotion();
      if (HasFatalFailure()) return;
      ++promotedStarts;
      fs::remove_all(Persistent());
      expected = kOldVersion;
      ++rounds;
    }
    const KillPoint& point = points[pickPoint(rng)];
    const std::string trigger = point.line;
    const int delayUs = std::uniform_int_distribution<int>(0, point.maxDelayUs)(rng);
    SCOPED_TRACE("kill " + std::to_string(done + 1) + " after \"" + trigger + "\" + " + std::to_string(delayUs) +
                 " us");
    ClientRun run(Args());
    ASSERT_TRUE(run.started());
    const bool aimed = run.WaitFor(trigger);
    if (aimed) {
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      run.Kill();
      ++done;
    } else {
      // The run found nothing more to fetch and ended by itself.
      EXPECT_EQ(run.Finish(), 0) << run.out();
    }
    const std::string& out = run.out();
    // The run started from what the previous run left and reported it (a run
    // killed while it unpacked had not come as far).
    if (!aimed || out.find("ClientVer(") != std::string::npos) {
      ExpectReported(out, expected);
    }
    if (ReportedVersion(out) == kNewVersion) ++reportedNew;
    // A run that went on to load the scripts loaded the new ones.
    if (out.find("[Game] OnInitOK") != std::string::npos) {
      EXPECT_NE(out.find("(patch 1.0.0.2)"), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("[Error]"), std::string::npos) << out;

    std::string why;
    expected = CurrentVersion(why);
    ASSERT_FALSE(expected.empty()) << why << "\n" << out;
    if (aimed) ++states[StateAfterKill()];
    if (std::getenv("ZQ_KILL_VERBOSE"))
      std::printf("kill point \"%s\" + %d us: %s\n", trigger.c_str(), delayUs,
                  aimed ? StateAfterKill().c_str() : "ran to its end");
  }

  // The last run is let through to the login scene.
  ClientRun last(Args());
  ASSERT_TRUE(last.started());
  const int status = last.Finish();
  const std::string& out = last.out();
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  ExpectReported(out, expected);
  EXPECT_NE(out.find("(patch 1.0.0.2)"), std::string::npos) << out;
  EXPECT_NE(out.find("[Login] the login screen is up"), std::string::npos) << out;

  // The install equals the server's list: every file by size and MD5, the
  // changed ones downloaded, no temporary or pending copy left.
  std::string why;
  EXPECT_EQ(CurrentVersion(why), kNewVersion) << why;
  // And the start after it takes it as it is.
  CheckStartAfterPromotion();
  for (const auto& [name, e] : served) {
    if (name == "files.txt" || name == "files.md5") continue;
    const fs::path d = DownloadFolder() / name;
    const bool changed = !shipped.count(name) || shipped.at(name).md5 != e.md5;
    if (changed) {
      EXPECT_TRUE(Matches(d, e)) << name;
    }
  }
  for (const auto& f : fs::recursive_directory_iterator(DownloadFolder())) {
    const std::string name = f.path().filename().string();
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(name.find("New"), std::string::npos) << name;
    EXPECT_EQ(name.find("Back"), std::string::npos) << name;
    EXPECT_EQ(name.find(".pending"), std::string::npos) << name;
    if (served.count(name) && name.rfind("files", 0) != 0) {
      EXPECT_TRUE(Matches(f.path(), served.at(name))) << name;
    }
  }
  // Where the kills fell, for the record (the points vary with the machine's speed).
  RecordProperty("kills", done);
  RecordProperty("rounds", rounds + 1);
  RecordProperty("restarts_reporting_new", reportedNew);
  RecordProperty("starts_after_promotion", promotedStarts + 1);
  std::string where;
  for (const auto& [state, n] : states) where += state + "=" + std::to_string(n) + " ";
  RecordProperty("states_after_kill", where);
  std::printf("kills by the state they left: %s\n", where.c_str());
}

}  // namespace
