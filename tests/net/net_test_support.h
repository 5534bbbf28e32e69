#pragma once
// Shared helpers of the network tests: a thread-safe log capture (the
// receive thread and the test server log from their own threads), bounded
// polls for bytes crossing the loopback, and a test server fixture.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devtools/gameserver/game_server.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "support/shipped_session_key.h"

namespace nettest {

class SafeLog {
 public:
  struct Line {
    engine::LogType type;
    std::string text;
    double monotonic;  // the installed clock's reading when logged
  };
  SafeLog() {
    previous_ = engine::Debug::SetSink([this](engine::LogType t, std::string_view m) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back({t, std::string(m), engine::Clock::Get().Monotonic()});
    });
  }
  ~SafeLog() { engine::Debug::SetSink(std::move(previous_)); }
  std::vector<Line> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  int Count(const std::string& needle) const {
    int n = 0;
    for (const auto& l : Lines())
      if (l.text.find(needle) != std::string::npos) ++n;
    return n;
  }
  bool Contains(const std::string& needle) const { return Count(needle) > 0; }
  std::vector<double> TimesOf(const std::string& needle) const {
    std::vector<double> t;
    for (const auto& l : Lines())
      if (l.text.find(needle) != std::string::npos) t.push_back(l.monotonic);
    return t;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  engine::Debug::Sink previous_;
};

// Polls pred with short real pauses, for at most timeout: bytes over the
// loopback take real time, but nothing here measures it.
inline bool PollUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs a routine on engine frames, without moving the fake clock, until it
// ends; its first step runs as it starts.
// before_frame (when set) runs ahead of each frame after the first.
inline bool RunRoutine(engine::Routine r, const std::function<void()>& before_frame,
                       std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
  engine::RoutineRunner runner("nettest");
  const engine::RoutineHandle h = runner.Start(std::move(r));
  return PollUntil(
      [&] {
        if (!h.running()) return true;
        if (before_frame) before_frame();
        engine::Engine::Get().Step(0.0f);
        return !h.running();
      },
      timeout);
}
inline bool RunRoutine(engine::Routine r, std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
  return RunRoutine(std::move(r), nullptr, timeout);
}

// A server that logs no packets and speaks the shipped session key.
inline devtools::GameServerOptions QuietServer() {
  devtools::GameServerOptions o;
  o.logPackets = false;
  o.sessionKey = test_support::ShippedSessionKey();
  return o;
}

}  // namespace nettest
