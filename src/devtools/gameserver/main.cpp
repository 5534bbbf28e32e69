// gameserver: the development game server on 127.0.0.1.
//   gameserver [--port N] [--key HEX16] [--queue N] [--no-zip] [--quiet]
// Prints "listening on 127.0.0.1:PORT" as its first line and serves until
// it is stopped (SIGINT or SIGTERM).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devtools/gameserver/game_server.h"

namespace {

int Usage(const char* msg) {
  std::fprintf(stderr, "gameserver: %s\nusage: gameserver [--port N] [--key HEX16] [--queue N] [--no-zip] [--quiet]\n",
               msg);
  return 2;
}

bool ParseInt(const std::string& s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::stoi(s);
  return out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  devtools::GameServerOptions options;
  int queue = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "gameserver: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--port") {
      if (!ParseInt(value("--port"), 0, 65535, options.port)) return Usage("--port takes 0 to 65535");
    } else if (a == "--key") {
      auto key = net::NetConfig::ParseSessionKey(value("--key"));
      if (!key) return Usage("--key takes 16 hex digits (8 bytes)");
      options.sessionKey = *key;
    } else if (a == "--queue") {
      if (!ParseInt(value("--queue"), 0, 100000, queue)) return Usage("--queue takes a count");
    } else if (a == "--no-zip") {
      options.zipEnabled = false;
    } else if (a == "--quiet") {
      options.logPackets = false;
    } else {
      return Usage(("unknown argument " + a).c_str());
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Block before the server's thread starts, so that only sigwait sees them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  devtools::GameServer server(options);
  server.SetQueueLength(queue);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "gameserver: cannot listen: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening on 127.0.0.1:%d\n", server.port());
  std::fflush(stdout);

  int sig = 0;
  sigwait(&signals, &sig);
  server.Stop();
  return 0;
}
