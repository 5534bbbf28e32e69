// fileserver: serves a folder over HTTP on 127.0.0.1 for the demo and for
// developers. Prints "listening on 127.0.0.1:PORT" (the port it really
// listens on) as its first line, logs each request in one line unless
// --quiet, and serves until it is stopped (SIGINT or SIGTERM). Bad arguments
// end it with status 2.
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "devtools/cli.h"
#include "devtools/fileserver.h"

namespace {

constexpr const char* kUsage =
    "usage: fileserver [--port N] [--quiet] [--delay S] ROOT [PORT]\n"
    "  ROOT       the folder to serve\n"
    "  --port N   port on 127.0.0.1, 0 to 65535 (0, the default: the OS picks one);\n"
    "             PORT after ROOT is the same\n"
    "  --quiet    do not log each request\n"
    "  --delay S  answer every request S seconds late (0 to 600; a slow server)\n"
    "  --help     print this and exit\n";

// A bad command line or settings file: one line naming the problem and
// where the options are told, not the whole usage.
int Usage(const std::string& msg) {
  std::fprintf(stderr, "fileserver: %s; fileserver --help lists the options\n", msg.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  std::string portText;
  bool portGiven = false;
  bool quiet = false;
  double delay = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--delay") {
      if (i + 1 >= argc) return Usage("--delay needs a value");
      if (!devtools::ParseSeconds(argv[++i], 600, delay))
        return Usage("--delay takes seconds from 0 to 600, not '" + std::string(argv[i]) + "'");
    } else if (a == "--port") {
      if (i + 1 >= argc) return Usage("--port needs a value");
      if (portGiven) return Usage("the port is given twice");
      portText = argv[++i];
      portGiven = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown argument '" + a + "'");
    } else if (root.empty()) {
      root = a;
    } else if (!portGiven) {
      portText = a;
      portGiven = true;
    } else {
      return Usage("unexpected argument '" + a + "'");
    }
  }
  if (root.empty()) return Usage("no folder to serve given");
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return Usage("no such folder: " + root);
  int port = 0;
  if (portGiven && !devtools::ParsePort(portText, port))
    return Usage("the port takes a number from 0 to 65535, not '" + portText + "'");

  const devtools::StopSignals signals;  // before the server's threads start

  devtools::FileServer server(root);
  server.DelayAnswers(delay);
  std::mutex out;
  if (!quiet) {
    server.SetRequestLog([&out](const std::string& line) {
      std::lock_guard<std::mutex> lock(out);
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    });
  }
  const int listening = server.Start("127.0.0.1", port);
  if (listening < 0) {
    std::fprintf(stderr, "fileserver: cannot listen on 127.0.0.1:%d: %s\n", port, server.startError().c_str());
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(out);
    std::printf("listening on 127.0.0.1:%d\nfileserver: serving %s at %s\n", listening, root.c_str(),
                server.BaseUrl().c_str());
    std::fflush(stdout);
  }

  signals.Wait();
  server.Stop();
  return 0;
}
