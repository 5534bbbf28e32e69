#pragma once
// Requests out to a server that the game is waiting on. Whoever sends one
// holds a ServerWait until the answer (or the failure) is in. While any is
// held, a fixed-step frame loop (--dt) makes each frame last at least its
// step in real time, so that the frames which only wait cost what the wait
// costs in real time (60 a second at 1/60 s), not as many as a fast or a
// loaded machine can step; frames that wait for nothing still run flat out.
#include <atomic>

namespace engine {

class ServerWait {
 public:
  ServerWait() noexcept { Count().fetch_add(1, std::memory_order_relaxed); }
  ~ServerWait() { Release(); }
  ServerWait(ServerWait&& o) noexcept : held_(o.held_) { o.held_ = false; }
  ServerWait& operator=(ServerWait&& o) noexcept {
    if (this != &o) {
      Release();
      held_ = o.held_;
      o.held_ = false;
    }
    return *this;
  }
  ServerWait(const ServerWait&) = delete;
  ServerWait& operator=(const ServerWait&) = delete;

  // Ends the wait before the object goes (the answer is in); once only.
  void Release() noexcept {
    if (held_) Count().fetch_sub(1, std::memory_order_relaxed);
    held_ = false;
  }
  bool held() const noexcept { return held_; }

  // How many waits are held now, from any thread.
  static int Pending() noexcept { return Count().load(std::memory_order_relaxed); }

 private:
  static std::atomic<int>& Count() noexcept {
    static std::atomic<int> n{0};
    return n;
  }
  bool held_ = true;
};

}  // namespace engine
