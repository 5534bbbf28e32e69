// fileserver: serves a folder over HTTP on 127.0.0.1 for the demo and for
// developers.  fileserver ROOT [PORT]  (port 0 or none: the OS picks).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "devtools/fileserver.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fileserver ROOT [PORT]\n");
    return 2;
  }
  devtools::FileServer server(argv[1]);
  int port = server.Start("127.0.0.1", argc > 2 ? std::atoi(argv[2]) : 0);
  if (port < 0) return 1;
  std::printf("fileserver: serving %s at %s\n", argv[1], server.BaseUrl().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.Stop();
  return 0;
}
