#pragma once
// A built executable started by a test: its standard output read line by
// line while it runs, its standard error read once it has ended, its exit
// status and the most memory it held. Standard error goes to a file of its
// own (unlinked, gone with the last descriptor), not a pipe: an executable
// (or one it starts) that writes more than a pipe holds before it ends
// would wait for a reader that waits for its end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

class Process {
 public:
  // Run in the folder cwd when one is given (else the test's own).
  explicit Process(std::vector<std::string> args, const std::string& cwd = "") {
    // The pipes close on exec: a process another thread starts meanwhile
    // must not hold this one's ends open (its reader would wait for it).
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    const int err = ErrorFile();
    if (err < 0) {
      close(out[0]);
      close(out[1]);
      return;
    }
    // The arguments are made before the fork: the child of a process with
    // threads does nothing but exec.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err, 2);
      for (int fd : {out[0], out[1], err}) close(fd);
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    err_ = err;
  }
  ~Process() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The next line of standard output ("" at its end), waiting at most 30 s
  // for each byte (a safety bound, never a measure).
  std::string Line() {
    std::string line;
    char c;
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) return line;
      if (read(out_, &c, 1) != 1 || c == '\n') return line;
      line.push_back(c);
    }
  }
  // The lines of standard output until the executable closes it (each byte
  // waited for at most 30 s, as above: a loaded machine can keep a packing
  // step or a server start silent for more than a few seconds).
  std::vector<std::string> RestOfOutput() {
    std::vector<std::string> lines;
    std::string cur;
    char buf[512];
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) break;
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == '\n') {
          lines.push_back(cur);
          cur.clear();
        } else {
          cur.push_back(buf[i]);
        }
      }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
  }
  // The lines of standard output up to the first that holds `text` (the
  // last one returned), or up to its end, or those that came within
  // `seconds` (a safety bound on the whole wait).
  std::vector<std::string> LinesUntil(const std::string& text, int seconds) {
    std::vector<std::string> lines;
    std::string cur;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      pollfd p{out_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char c;
      if (read(out_, &c, 1) != 1) break;
      if (c != '\n') {
        cur.push_back(c);
        continue;
      }
      lines.push_back(std::move(cur));
      cur.clear();
      if (lines.back().find(text) != std::string::npos) return lines;
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
  }
  // Sends the signal and waits for the end: the exit status, or -1 when the
  // executable did not exit by itself (killed by a signal).
  int Stop(int sig) {
    kill(pid_, sig);
    return Wait();
  }
  int Wait() {
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    exited_ = true;
    maxResidentKiB_ = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The largest resident set of the executable in KiB, once it has ended.
  long maxResidentKiB() const { return maxResidentKiB_; }
  // Standard error, once the executable has ended.
  std::string Errors() {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = pread(err_, buf, sizeof buf, static_cast<off_t>(s.size()))) > 0)
      s.append(buf, static_cast<std::size_t>(n));
    return s;
  }

 private:
  // An anonymous file in the temporary folder, written at its end whatever
  // the offset (the executable and those it starts share the descriptor).
  static int ErrorFile() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = dir + "/zq_stderr.XXXXXX";
    fd = mkostemp(name.data(), O_APPEND | O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool exited_ = false;
  long maxResidentKiB_ = 0;
};

// The arguments of a shell that runs `script` in a mount namespace of its
// own (util-linux's unshare): a tmpfs the script mounts goes with it, and
// the test's machine sees none of it.
inline std::vector<std::string> ShellInOwnMounts(const std::string& script) {
  return {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script};
}

// A shell in a mount namespace of its own that sends its output to a report
// file, run to its end: whether it started, its status, and the report's
// lines (one by one, and as one text for a failure's message).
struct ShellReport {
  bool started = false;
  int status = -1;
  std::vector<std::string> lines;
  std::string text;
};
inline ShellReport RunShellInOwnMounts(const std::string& script, const std::string& reportPath) {
  ShellReport r;
  Process shell(ShellInOwnMounts(script));
  r.started = shell.started();
  if (!r.started) return r;
  r.status = shell.Wait();
  std::ifstream report(reportPath);
  for (std::string l; std::getline(report, l);) {
    r.lines.push_back(l);
    r.text += l + "\n";
  }
  return r;
}

// How many of the lines hold `text`.
inline std::size_t CountLines(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

}  // namespace test_support
