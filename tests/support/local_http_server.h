#pragma once
// Serving a test's httplib server on 127.0.0.1, at a port the OS picks, on a
// thread of its own.
#include <httplib.h>

#include <thread>

namespace test_support {

// Binds the server and serves it on `thread`; returns the port (a value of 0
// or less, and no thread, where nothing could be bound). The server is
// listening when it returns: a stop that came before the listen began would
// be lost, and the join in StopServing would wait for ever.
inline int ServeOnAnyPort(httplib::Server& server, std::thread& thread) {
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return port;
  thread = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();
  return port;
}

// Stops a server that ServeOnAnyPort started and waits for its thread.
inline void StopServing(httplib::Server& server, std::thread& thread) {
  server.stop();
  if (thread.joinable()) thread.join();
}

}  // namespace test_support
