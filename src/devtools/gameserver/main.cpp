// gameserver: the development game server on 127.0.0.1.
// Prints "listening on 127.0.0.1:PORT" (the port it really listens on) as its
// first line, logs each packet in one line unless --quiet, and serves until
// it is stopped (SIGINT or SIGTERM). Bad arguments end it with status 2.
#include <cstdio>
#include <string>

#include "devtools/cli.h"
#include "devtools/gameserver/game_server.h"

namespace {

constexpr const char* kUsage =
    "usage: gameserver [--port N] [--key HEX16] [--queue N] [--no-zip] [--quiet]\n"
    "  --port N     port on 127.0.0.1, 0 to 65535 (0, the default: the OS picks one)\n"
    "  --key HEX16  session key, 16 hex digits (default: the one in NetConfig.json)\n"
    "  --queue N    places ahead of a logging-in client in the login queue\n"
    "  --no-zip     never compress frames\n"
    "  --quiet      do not log each packet\n"
    "  --help       print this and exit\n";

int Usage(const std::string& msg) {
  std::fprintf(stderr, "gameserver: %s\n%s", msg.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  devtools::GameServerOptions options;
  int queue = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool takesValue = a == "--port" || a == "--key" || a == "--queue";
    if (takesValue && i + 1 >= argc) return Usage(a + " needs a value");
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--port") {
      const std::string v = argv[++i];
      if (!devtools::ParsePort(v, options.port)) return Usage("--port takes a number from 0 to 65535, not '" + v + "'");
    } else if (a == "--key") {
      auto key = net::NetConfig::ParseSessionKey(argv[++i]);
      if (!key) return Usage("--key takes 16 hex digits (8 bytes)");
      options.sessionKey = *key;
    } else if (a == "--queue") {
      const std::string v = argv[++i];
      if (!devtools::ParseCount(v, 0, 100000, queue))
        return Usage("--queue takes a count from 0 to 100000, not '" + v + "'");
    } else if (a == "--no-zip") {
      options.zipEnabled = false;
    } else if (a == "--quiet") {
      options.logPackets = false;
    } else {
      return Usage("unknown argument '" + a + "'");
    }
  }

  const devtools::StopSignals signals;  // before the server's threads start

  devtools::GameServer server(options);
  server.SetQueueLength(queue);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "gameserver: cannot listen on 127.0.0.1:%d: %s\n", options.port, error.c_str());
    return 1;
  }
  std::printf("listening on 127.0.0.1:%d\n", server.port());
  std::fflush(stdout);

  signals.Wait();
  server.Stop();
  return 0;
}
